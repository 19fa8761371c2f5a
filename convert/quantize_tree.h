// The colour tree: the 16-way tree on the channel bits (one bit of each of red,
// green, blue and alpha per level), below a first split on the solid line.
// Its nodes' splits are taken one channel bit at a time, so that every merge
// removes one colour: the tree is binary over the interleaved bits, and only
// the branches where cells part are kept. Cells with their pixel sums are
// merged along it, cheapest added squared error first, until few enough remain.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace plinthcast {

// A cell of the tree at one level with the pixels that fall into it.
struct colour_cell {
    std::uint32_t code = 0;              // the top 4 * level channel bits (see channel_bits)
    std::uint32_t count = 0;             // pictures hold fewer than 2^32 pixels
    std::array<std::uint64_t, 4> sum{};  // red, green, blue, alpha
};

// Cells at `level` 3 to 8 hold alpha's top three bits, and so lie wholly on one
// side of the solid line (alpha above 31).
inline constexpr int min_cell_level = 3;

// Groups `cells` (distinct codes, all at `level`) into at most `max_colors`
// clusters, never one with cells from both sides of the solid line, and
// returns for each cell, in the order given, the rounded pixel-weighted mean
// colour of its cluster. Deterministic: integer arithmetic only, every tie
// broken by position in the tree.
std::vector<std::array<std::uint8_t, 4>> merge_cells(const std::vector<colour_cell>& cells,
                                                     int level, int max_colors);

}  // namespace plinthcast
