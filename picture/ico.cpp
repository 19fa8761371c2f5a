#include "formats.h"

namespace picture {

bool is_ico(std::span<const std::uint8_t>) { return false; }

image decode_ico(std::span<const std::uint8_t>, const std::string& name) {
    fail(name, "ICO pictures are not supported yet");
}

}  // namespace picture
