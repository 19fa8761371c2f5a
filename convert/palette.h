// The palette of one conversion: colours numbered 1, 2, 3... in the order they
// first occur; index 0 is no colour (an empty cell).
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <unordered_map>
#include <utility>
#include <vector>

#include "picture.h"

namespace plinthcast {

struct context;

// red, green, blue, alpha; colours differing in alpha alone are different.
using colour = std::array<std::uint8_t, 4>;
// Keyed by the colour's four bytes packed into one 32-bit value.
using palettemap = std::unordered_map<std::uint32_t, int>;
// Entry k holds the colour of palette index k + 1.
using palettelist = std::vector<colour>;

// Scans every pixel, whatever its alpha, row by row from the top left.
std::pair<palettemap, palettelist> getpalette(const picture::image& imgbufpic);

// The colour of one pixel's channel values; there must be exactly four.
colour tocol(std::span<const std::uint8_t> cnd);

// Palette index (1 to n) of a colour of the scanned picture.
int getcolindex(const context& ctx, const colour& c);

// Alpha of palette index `cid` (0 to n); 0 for index 0.
int geta(const context& ctx, int cid);

// Colour of palette index `cid` (0 to n); 0, 0, 0, 0 for index 0.
colour getrgba(const context& ctx, int cid);

}  // namespace plinthcast
