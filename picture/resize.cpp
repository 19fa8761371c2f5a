/*
 * Scales an RGBA picture by copying whole source pixels, with no blending. The source column and
 * row for each new position are looked up in tables built before the copy starts, so the inner
 * loop needs no division. A new size with a zero side is returned before either check, so even an
 * empty source can be scaled to it.
 */
#include "resize.h"

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace picture {

namespace {

// For each of `dst` positions, the source position under its centre:
// floor((i + 0.5) * src / dst), kept exact as (2i + 1) * src / (2 dst).
std::vector<std::size_t> centre_map(std::size_t src, std::size_t dst) {
    std::vector<std::size_t> map(dst);
    // Shrinking 5 to 2 gives 1 * 5 / 4 = 1 and 3 * 5 / 4 = 3; growing 2 to 4 gives 0, 0, 1, 1.
    for (std::size_t i = 0; i < dst; ++i)
        map[i] = static_cast<std::size_t>((2 * static_cast<std::uint64_t>(i) + 1) * src / (2 * static_cast<std::uint64_t>(dst)));
    return map;
}

}  // namespace

image resize_nearest(const image& src, std::size_t width, std::size_t height) {
    image out;
    out.width = width;
    out.height = height;
    if (width == 0 || height == 0) return out;
    if (src.width == 0 || src.height == 0)
        throw std::invalid_argument("cannot scale an empty picture to " + std::to_string(width) + " x " +
                                    std::to_string(height) + " pixels");
    // Dividing keeps the check itself from overflowing; the early return has ruled out a zero
    // width.
    if (height > max_pixels / width)
        throw std::length_error("cannot scale a picture to " + std::to_string(width) + " x " +
                                std::to_string(height) + " pixels: more than " + std::to_string(max_pixels) +
                                " pixels");
    out.rgba.resize(width * height * 4);
    const std::vector<std::size_t> cols = centre_map(src.width, width);
    const std::vector<std::size_t> rows = centre_map(src.height, height);
    std::uint8_t* dst = out.rgba.data();
    for (std::size_t y = 0; y < height; ++y) {
        // Rows that take the same source row repeat the one before.
        if (y > 0 && rows[y] == rows[y - 1]) {
            std::memcpy(dst, dst - width * 4, width * 4);
        } else {
            const std::uint8_t* row = src.rgba.data() + rows[y] * src.width * 4;
            for (std::size_t x = 0; x < width; ++x) std::memcpy(dst + x * 4, row + cols[x] * 4, 4);
        }
        dst += width * 4;
    }
    return out;
}

}  // namespace picture
