#include "preview.h"

namespace gui {

std::optional<preview_size> reload1(window&) { return std::nullopt; }

void reloadfunc1(window&, const event&) {}

void setwidth1(window&, const event&) {}

}  // namespace gui
