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

// The entry for `code`, a cell's code `below` nibbles under the top's level,
// in a tree of 16-way blocks: the top's code picks a block, each further
// nibble a place in it, which holds the next block's number or, at the last
// nibble, the cell's index plus 1. Block 0 is all zeros, so a code with no
// cell finds 0.
inline std::uint32_t block_entry(const std::uint16_t* top, const std::uint16_t* blocks,
                                 std::uint32_t code, int below) {
    int shift = 4 * below;  // below is at least 1
    std::uint32_t e = top[code >> shift];
    do {
        shift -= 4;
        e = blocks[16 * e + ((code >> shift) & 15)];
    } while (shift != 0);
    return e;
}

// The level to start counting at: 8 (exact colours), unless evenly spread
// samples of the picture are mostly distinct there, as a photo's are; then
// the finest level where fewer than half are, and at least 5. Cells that
// would soon fill the table only cost their counting twice.
int first_level(std::span<const std::uint8_t> rgba);

// Colours counted from `level` on, one level coarser each time the cells
// fill. Above direct_level a cell is found through a tree of 16-way blocks
// below the direct_level code; at direct_level and coarser the cells are
// indexed directly by code.
class cell_table {
public:
    // `pixels`: the picture's; `level`: 5 to 8.
    cell_table(std::size_t pixels, int level);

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

private:
    std::uint32_t index_of(std::uint32_t code) const;
    void set_index(std::uint32_t code, std::uint32_t index);
    std::uint16_t new_block();
    void count_new(std::uint32_t code, const std::uint8_t* pixel);
    void add_tallies();
    void index_cells();
    void coarsen();

    std::size_t pixels_;     // in the whole picture
    std::size_t added_ = 0;  // pixels counted before the current one
    std::size_t capacity_;   // cells held before coarsening
    int level_;
    std::vector<colour_cell> cells_;
    // Above direct_level the pixels are counted here first, one for each of
    // cells_, smaller to keep in cache; added to cells_ from time to time.
    struct tally {
        std::uint32_t count = 0;
        std::array<std::uint32_t, 4> sum{};
    };
    std::vector<tally> tallies_;
    std::size_t tallied_ = 0;  // pixels in the tallies
    // Above direct_level (see block_entry): indices into cells_ plus 1.
    std::vector<std::uint16_t> top_;
    std::vector<std::uint16_t> blocks_;
    // At direct_level and coarser: indexed by code.
    std::vector<colour_cell> direct_;
};

}  // namespace plinthcast
