// Writes PNG fixtures for tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

struct rgba {
    std::uint8_t r, g, b, a;
};

// Encodes an 8-bit RGBA picture (row-major, top row first) as PNG bytes.
std::vector<std::uint8_t> encode_png(std::size_t width, std::size_t height,
                                     const std::vector<rgba>& pixels);

// Writes bytes to a file, throwing std::runtime_error on failure.
void write_file(const std::string& path, const std::vector<std::uint8_t>& bytes);

// encode_png + write_file.
void write_png(const std::string& path, std::size_t width, std::size_t height,
               const std::vector<rgba>& pixels);

}  // namespace testsupport
