// A picture's colours counted into cells of the colour tree, as deep in the
// tree as a bounded number of cells allows.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "quantize_tree.h"

namespace plinthcast {

// Spreads the 8 bits of a byte to every fourth bit of a 32-bit word.
inline constexpr std::array<std::uint32_t, 256> spread_bits = [] {
    std::array<std::uint32_t, 256> t{};
    for (unsigned v = 0; v < 256; ++v) {
        for (unsigned b = 0; b < 8; ++b) {
            if ((v >> b) & 1u) t[v] |= 1u << (4 * b);
        }
    }
    return t;
}();

// The channel bits of a colour interleaved, most significant first: bit 7 of
// red, green, blue and alpha, then bit 6 of each, and so on. Each nibble picks
// one of 16 children in the 16-way colour tree; the top 4 * level bits are the
// code of the colour's cell at that level.
inline std::uint32_t channel_bits(const std::uint8_t* pixel) {
    return spread_bits[pixel[0]] << 3 | spread_bits[pixel[1]] << 2 | spread_bits[pixel[2]] << 1 |
           spread_bits[pixel[3]];
}

// Exact colours while they are few, one level coarser each time the cells
// fill. Fine levels are found by hashing; at blocked_level a cell is found
// through its parent's block of 16 children, and at direct_level and coarser
// the cells are indexed directly by code: the levels a photo ends at need no
// search.
class cell_table {
public:
    explicit cell_table(std::size_t pixels);

    // Counts the pixels of `rgba` (4 bytes each) into their cells.
    void add(std::span<const std::uint8_t> rgba);

    // Ends the counting; cells() and paint() are valid only afterwards.
    void finish();

    int level() const { return level_; }
    const std::vector<colour_cell>& cells() const { return cells_; }

    // Gives every pixel of `rgba`, all added before, the colour of its cell:
    // `colour` holds one for each of cells(), in that order.
    void paint(std::span<std::uint8_t> rgba,
               const std::vector<std::array<std::uint8_t, 4>>& colour) const;

    static constexpr int direct_level = 4;
    static constexpr int blocked_level = 5;

private:
    std::size_t slot(std::uint32_t code) const;
    std::uint32_t index_of(std::uint32_t code) const;
    void set_index(std::uint32_t code, std::uint32_t index);
    colour_cell& cell(std::uint32_t code, const std::uint8_t* pixel);
    void index_cells();
    void coarsen();

    std::size_t capacity_;  // cells held before coarsening
    int level_ = 8;
    std::vector<colour_cell> cells_;
    // Indices into cells_ are kept plus 1, so that 0 marks a free place.
    // Above blocked_level: open addressing on the code.
    std::vector<std::uint32_t> slot_code_;
    std::vector<std::uint32_t> slot_index_;
    int slot_bits_ = 0;
    // At blocked_level: the parent's code picks a block of 16 (block 0, all
    // zeros, while the parent has none), the last nibble a place in it.
    std::vector<std::uint16_t> top_;
    std::vector<std::uint16_t> blocks_;
    // At direct_level and coarser: indexed by code.
    std::vector<colour_cell> direct_;
};

}  // namespace plinthcast
