#include "quantize_cells.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>
#include <type_traits>

namespace plinthcast {
namespace {

// Enough for fine detail; small enough that merging them stays quick.
constexpr std::size_t max_cells = std::size_t{1} << 13;

// Pixels counted into tallies before they are added to the cells: below
// 2^32 / 255, so that no sum can overflow.
constexpr std::size_t tally_limit = std::size_t{1} << 24;

template <class Cell>
void count_into(Cell& c, const std::uint8_t* pixel) {
    c.count += 1;
    for (int ch = 0; ch < 4; ++ch) c.sum[ch] += pixel[ch];
}

void add_into(colour_cell& into, const colour_cell& c) {
    into.count += c.count;
    for (int ch = 0; ch < 4; ++ch) into.sum[ch] += c.sum[ch];
}

// The four bytes of a colour as one word, to store as a pixel.
std::uint32_t as_word(const std::array<std::uint8_t, 4>& c) {
    std::uint32_t w;
    std::memcpy(&w, c.data(), 4);
    return w;
}

// Calls `f` with `below`, as a constant at 1, where a photo's cells lie, so
// that the walk through the blocks is straight there.
template <class F>
void with_below(int below, F&& f) {
    if (below == 1) {
        f(std::integral_constant<int, 1>{});
    } else {
        f(below);
    }
}

}  // namespace

int first_level(std::span<const std::uint8_t> rgba) {
    constexpr std::size_t samples = 4096;
    const std::size_t pixels = rgba.size() / 4;
    if (pixels < 16 * samples) return 8;
    std::vector<std::uint32_t> codes(samples);
    for (std::size_t k = 0; k < samples; ++k)
        codes[k] = channel_bits(&rgba[4 * (k * pixels / samples)]);
    std::sort(codes.begin(), codes.end());
    for (int level = 8; level > 5; --level) {
        const int shift = 32 - 4 * level;
        std::size_t distinct = 1;
        for (std::size_t k = 1; k < samples; ++k)
            distinct += (codes[k] >> shift) != (codes[k - 1] >> shift);
        if (distinct < samples / 2) return level;
    }
    return 5;
}

cell_table::cell_table(std::size_t pixels, int level)
    : pixels_(pixels), capacity_(std::min(pixels, max_cells)), level_(level) {
    if (level <= direct_level || level > 8) {
        throw std::invalid_argument("cells start at level " + std::to_string(level) +
                                    ", not 5 to 8");
    }
    cells_.reserve(capacity_);
    tallies_.reserve(capacity_);
    // At most one block per cell and level below direct_level, and block 0:
    // the blocks never move.
    blocks_.reserve(16 * (1 + (8 - direct_level) * (capacity_ + 1)));
    index_cells();
}

void cell_table::add(std::span<const std::uint8_t> rgba) {
    const std::uint8_t* const data = rgba.data();
    const std::size_t size = rgba.size();
    const std::size_t before = added_;
    std::size_t i = 0;
    while (i < size && level_ > direct_level) {
        if (tallied_ == tally_limit) add_tallies();
        // Pixels whose cells exist, with the table in locals; a new cell
        // may move the blocks or coarsen the table.
        const std::uint16_t* const top = top_.data();
        const std::uint16_t* const blocks = blocks_.data();
        tally* const tallies = tallies_.data();
        const int shift = 32 - 4 * level_;
        const std::size_t start = i;
        const std::size_t end = std::min(size, i + 4 * (tally_limit - tallied_));
        const auto count = [&](auto below) {
            for (; i < end; i += 4) {
                const std::uint32_t e =
                    block_entry(top, blocks, channel_bits(data + i) >> shift, below);
                if (e == 0) break;
                count_into(tallies[e - 1], data + i);
            }
        };
        with_below(level_ - direct_level, count);
        tallied_ += (i - start) / 4;
        if (i == end) continue;
        added_ = before + i / 4;
        count_new(channel_bits(data + i) >> shift, data + i);
        i += 4;
    }
    added_ = before + size / 4;
    // Coarse cells, kept to locals: stores into the cells cannot then be
    // taken to change the table itself.
    colour_cell* const cells = direct_.data();
    const int shift = 32 - 4 * level_;
    for (; i < size; i += 4) {
        const std::uint8_t r = data[i];
        const std::uint8_t g = data[i + 1];
        const std::uint8_t b = data[i + 2];
        const std::uint8_t a = data[i + 3];
        colour_cell& c = cells[(spread_bits[r] << 3 | spread_bits[g] << 2 | spread_bits[b] << 1 |
                                spread_bits[a]) >>
                               shift];
        c.count += 1;
        c.sum[0] += r;
        c.sum[1] += g;
        c.sum[2] += b;
        c.sum[3] += a;
    }
}

void cell_table::add_tallies() {
    for (std::size_t k = 0; k < cells_.size(); ++k) {
        colour_cell& c = cells_[k];
        tally& t = tallies_[k];
        c.count += t.count;
        for (int ch = 0; ch < 4; ++ch) c.sum[ch] += t.sum[ch];
        t = tally{};
    }
    tallied_ = 0;
}

// The index of the cell with `code` in cells_, plus 1; 0 while it has none.
std::uint32_t cell_table::index_of(std::uint32_t code) const {
    return block_entry(top_.data(), blocks_.data(), code, level_ - direct_level);
}

std::uint16_t cell_table::new_block() {
    const auto b = static_cast<std::uint16_t>(blocks_.size() / 16);
    blocks_.resize(blocks_.size() + 16);
    return b;
}

void cell_table::set_index(std::uint32_t code, std::uint32_t index) {
    const int below = level_ - direct_level;
    std::uint16_t& first = top_[code >> (4 * below)];
    if (first == 0) first = new_block();
    std::size_t block = first;
    for (int shift = 4 * (below - 1); shift > 0; shift -= 4) {
        const std::size_t at = 16 * block + ((code >> shift) & 15);
        if (blocks_[at] == 0) {
            const std::uint16_t b = new_block();
            blocks_[at] = b;
        }
        block = blocks_[at];
    }
    blocks_[16 * block + (code & 15)] = static_cast<std::uint16_t>(index);
}

// Counts `pixel`, whose code at level() is `code`, into its cell, which may
// be new; the cells coarsen first when a new one would not fit.
void cell_table::count_new(std::uint32_t code, const std::uint8_t* pixel) {
    const std::uint32_t e = index_of(code);
    if (e == 0 && cells_.size() == capacity_) {
        coarsen();
        const std::uint32_t coarser = channel_bits(pixel) >> (32 - 4 * level_);
        if (level_ <= direct_level) {
            count_into(direct_[coarser], pixel);
        } else {
            count_new(coarser, pixel);
        }
        return;
    }
    if (e == 0) {
        cells_.push_back(colour_cell{code});
        tallies_.push_back(tally{});
        set_index(code, static_cast<std::uint32_t>(cells_.size()));
    }
    count_into(tallies_[e == 0 ? cells_.size() - 1 : e - 1], pixel);
    tallied_ += 1;
}

// Indexes the cells anew at level(), adding up those that now share a code
// (in place: the first of them keeps the place).
void cell_table::index_cells() {
    top_.assign(std::size_t{1} << (4 * direct_level), 0);
    blocks_.assign(16, 0);  // block 0: no cell below
    std::size_t kept = 0;
    for (std::size_t k = 0; k < cells_.size(); ++k) {
        const colour_cell c = cells_[k];
        const std::uint32_t e = index_of(c.code);
        if (e != 0) {
            add_into(cells_[e - 1], c);
            continue;
        }
        cells_[kept++] = c;
        set_index(c.code, static_cast<std::uint32_t>(kept));
    }
    cells_.resize(kept);
    tallies_.assign(kept, tally{});
}

// One level up: cells that share a parent become one. Repeated until the
// table is at most half full, so that it does not fill again at once; a
// quarter when it filled within the first sixteenth of the pixels, as a
// photo's do, whose colours would fill it again soon. At direct_level the
// cells move to the directly indexed table.
void cell_table::coarsen() {
    add_tallies();
    const std::size_t room = added_ < pixels_ / 16 ? capacity_ / 4 : capacity_ / 2;
    do {
        --level_;
        for (colour_cell& c : cells_) c.code >>= 4;
        if (level_ <= direct_level) {
            direct_.assign(std::size_t{1} << (4 * level_), colour_cell{});
            for (const colour_cell& c : cells_) add_into(direct_[c.code], c);
            cells_.clear();
            tallies_ = {};
            top_ = {};
            blocks_ = {};
            return;
        }
        index_cells();
    } while (cells_.size() > room);
}

void cell_table::finish() {
    if (level_ > direct_level) {
        add_tallies();
        return;
    }
    const auto used = static_cast<std::size_t>(std::count_if(
        direct_.begin(), direct_.end(), [](const colour_cell& c) { return c.count != 0; }));
    if (used > capacity_ && level_ > min_cell_level) {
        std::vector<colour_cell> coarser(direct_.size() / 16);
        for (std::size_t code = 0; code < direct_.size(); ++code)
            add_into(coarser[code >> 4], direct_[code]);
        direct_.swap(coarser);
        --level_;
    }
    for (std::size_t code = 0; code < direct_.size(); ++code) {
        if (direct_[code].count == 0) continue;
        cells_.push_back(direct_[code]);
        cells_.back().code = static_cast<std::uint32_t>(code);
    }
    direct_ = {};
}

void cell_table::paint(std::span<std::uint8_t> rgba,
                       const std::vector<std::array<std::uint8_t, 4>>& colour) const {
    std::uint8_t* const data = rgba.data();
    const std::size_t size = rgba.size();
    const int shift = 32 - 4 * level_;
    if (level_ > direct_level) {
        // Colours by index plus 1, as the blocks hold it.
        std::vector<std::uint32_t> by_entry(colour.size() + 1);
        for (std::size_t k = 0; k < colour.size(); ++k) by_entry[k + 1] = as_word(colour[k]);
        const std::uint16_t* const top = top_.data();
        const std::uint16_t* const blocks = blocks_.data();
        with_below(level_ - direct_level, [&](auto below) {
            for (std::size_t i = 0; i < size; i += 4) {
                const std::uint32_t e =
                    block_entry(top, blocks, channel_bits(data + i) >> shift, below);
                std::memcpy(data + i, &by_entry[e], 4);
            }
        });
        return;
    }
    std::vector<std::uint32_t> by_code(std::size_t{1} << (4 * level_));
    for (std::size_t k = 0; k < colour.size(); ++k) by_code[cells_[k].code] = as_word(colour[k]);
    for (std::size_t i = 0; i < size; i += 4) {
        std::memcpy(data + i, &by_code[channel_bits(data + i) >> shift], 4);
    }
}

}  // namespace plinthcast
