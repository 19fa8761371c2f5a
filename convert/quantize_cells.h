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
// fill. At direct_level and coarser the cells are indexed directly by code.
class cell_table {
public:
    explicit cell_table(std::size_t pixels);

    // Counts the pixels of `rgba` (4 bytes each) into their cells.
    void add(std::span<const std::uint8_t> rgba);

    // Ends the counting; cells() and find() are valid only afterwards.
    void finish();

    int level() const { return level_; }
    const std::vector<colour_cell>& cells() const { return cells_; }

    // The index in cells() of the cell with `code` at level(), which a pixel
    // added before must have.
    std::size_t find(std::uint32_t code) const {
        return level_ <= direct_level ? index_of_code_[code] : index_at(slot(code));
    }

    // At this level and coarser the cells are indexed directly by their code.
    static constexpr int direct_level = 4;

private:
    std::size_t index_at(std::size_t s) const { return (slots_[s] & 0xffffffffu) - 1; }
    std::size_t slot(std::uint32_t code) const;
    colour_cell& hashed(std::uint32_t code, const std::uint8_t* pixel);
    void coarsen();

    std::size_t capacity_;  // cells held before coarsening
    int level_ = 8;
    std::vector<std::uint64_t> slots_;  // code << 32 | index in cells_ + 1; 0 for a free slot
    int slot_bits_ = 0;
    std::vector<colour_cell> cells_;
    std::vector<colour_cell> direct_;  // at direct_level and coarser: indexed by code
    std::vector<std::uint32_t> index_of_code_;
};

}  // namespace plinthcast
