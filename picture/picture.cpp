#include "picture.h"

#include <stdexcept>

namespace picture {

std::vector<std::uint8_t> read_file(const std::string& path) {
    throw std::runtime_error("cannot read picture '" + path + "': not implemented yet");
}

image decode(std::span<const std::uint8_t>, const std::string& name) {
    throw std::runtime_error("'" + name + "' is not a picture this program can read");
}

image load(const std::string& path) { return decode(read_file(path), path); }

}  // namespace picture
