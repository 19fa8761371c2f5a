// The picture reader shared by the engine and the window: whole-file read,
// format recognised from content (PNG, or ICO with bitmap or PNG images),
// every picture decoded to 8-bit RGBA with its pixels as stored. The size can
// be had from the header alone, so that a picture that will be refused for its
// size costs no decoding.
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

struct dimensions {
    std::size_t width = 0;
    std::size_t height = 0;
    bool operator==(const dimensions&) const = default;
};

// Reads a whole file whose first bytes are those of a picture format read here;
// any other file is refused from those bytes alone, whatever its size. Files
// over 2 GiB, or devices and pipes that give more, are refused too. Throws
// std::runtime_error naming the path and the reason.
std::vector<std::uint8_t> read_file(const std::string& path);

// The size of the picture in `bytes` as its header gives it (for an icon, that
// of the image decode would take), found without decoding a pixel. Throws what
// decode throws for content that is no picture, a damaged header and pictures
// over max_pixels; damage in the pixel data shows only when they are decoded.
dimensions measure(std::span<const std::uint8_t> bytes, const std::string& name);

// Decodes a picture held in memory; `name` only appears in error messages.
// Throws std::runtime_error for content that is no picture, damaged data, and
// pictures over max_pixels (refused before their pixels are allocated).
image decode(std::span<const std::uint8_t> bytes, const std::string& name);

// read_file + decode. Running out of memory in any of these three is reported
// as "not enough memory to read picture '<path>'".
image load(const std::string& path);

}  // namespace picture
