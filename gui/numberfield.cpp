#include "numberfield.h"

#include <stdexcept>

namespace gui {

int field_integer(const std::string& text) {
    throw std::invalid_argument("not an integer: '" + text + "'");
}

}  // namespace gui
