// The picture reader shared by the engine and the window: whole-file read,
// format recognised from content (PNG, or ICO with bitmap or PNG images),
// every picture decoded to 8-bit RGBA with its pixels as stored.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace picture {

// Pictures above this many pixels are refused before their pixels are allocated.
inline constexpr std::size_t max_pixels = 178956970;

struct image {
    std::size_t width = 0;
    std::size_t height = 0;
    // Row-major, top row first, 4 bytes per pixel: red, green, blue, alpha.
    std::vector<std::uint8_t> rgba;
};

// Reads a whole file; throws std::runtime_error naming the path and the reason.
std::vector<std::uint8_t> read_file(const std::string& path);

// Decodes a picture held in memory; `name` only appears in error messages.
// Throws std::runtime_error for content that is no picture, damaged data, and
// pictures over max_pixels (refused before their pixels are allocated).
image decode(std::span<const std::uint8_t> bytes, const std::string& name);

// read_file + decode.
image load(const std::string& path);

}  // namespace picture
