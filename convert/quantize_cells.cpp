#include "quantize_cells.h"

#include <algorithm>

namespace plinthcast {
namespace {

// Enough for fine detail; small enough that merging them stays quick.
constexpr std::size_t max_cells = std::size_t{1} << 13;

void count_into(colour_cell& c, const std::uint8_t* pixel) {
    c.count += 1;
    for (int ch = 0; ch < 4; ++ch) c.sum[ch] += pixel[ch];
}

void add_into(colour_cell& into, const colour_cell& c) {
    into.count += c.count;
    for (int ch = 0; ch < 4; ++ch) into.sum[ch] += c.sum[ch];
}

}  // namespace

cell_table::cell_table(std::size_t pixels) : capacity_(std::min(pixels, max_cells)) {
    std::size_t n = 2;
    while (n < 2 * capacity_) n *= 2;
    slots_.resize(n);
    while ((std::size_t{1} << slot_bits_) < n) ++slot_bits_;
    cells_.reserve(capacity_);
}

void cell_table::add(std::span<const std::uint8_t> rgba) {
    std::size_t i = 0;
    colour_cell* cell = nullptr;
    for (; i < rgba.size() && level_ > direct_level; i += 4) {
        const std::uint8_t* p = rgba.data() + i;
        // A run of one colour needs one search (the cell stays in place
        // until the next search).
        if (cell == nullptr || !std::equal(p, p + 4, p - 4)) {
            cell = &hashed(channel_bits(p) >> (32 - 4 * level_), p);
        }
        count_into(*cell, p);
    }
    // The loop that most pixels of a photo take, kept to locals: stores into
    // the cells cannot then be taken to change the table itself.
    colour_cell* const cells = direct_.data();
    const int shift = 32 - 4 * level_;
    for (; i < rgba.size(); i += 4) {
        const std::uint8_t r = rgba[i];
        const std::uint8_t g = rgba[i + 1];
        const std::uint8_t b = rgba[i + 2];
        const std::uint8_t a = rgba[i + 3];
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

std::size_t cell_table::slot(std::uint32_t code) const {
    std::size_t s = static_cast<std::size_t>((code * 0x9E3779B97F4A7C15u) >> (64 - slot_bits_));
    while (slots_[s] != 0 && (slots_[s] >> 32) != code) s = (s + 1) & (slots_.size() - 1);
    return s;
}

colour_cell& cell_table::hashed(std::uint32_t code, const std::uint8_t* pixel) {
    const std::size_t s = slot(code);
    if (slots_[s] != 0) return cells_[index_at(s)];
    if (cells_.size() == capacity_) {
        coarsen();
        const std::uint32_t coarser = channel_bits(pixel) >> (32 - 4 * level_);
        return level_ <= direct_level ? direct_[coarser] : hashed(coarser, pixel);
    }
    cells_.push_back(colour_cell{code});
    slots_[s] = std::uint64_t{code} << 32 | cells_.size();
    return cells_.back();
}

// One level up: cells that share a parent become one. Repeated until the
// table is at most half full, so that it does not fill again at once; at
// direct_level the cells move to the directly indexed table.
void cell_table::coarsen() {
    do {
        std::vector<colour_cell> old;
        old.swap(cells_);
        cells_.reserve(capacity_);
        std::fill(slots_.begin(), slots_.end(), 0);
        --level_;
        if (level_ <= direct_level) {
            direct_.assign(std::size_t{1} << (4 * level_), colour_cell{});
            for (const colour_cell& c : old) add_into(direct_[c.code >> 4], c);
            slots_ = {};
            return;
        }
        for (colour_cell c : old) {
            c.code >>= 4;
            const std::size_t s = slot(c.code);
            if (slots_[s] != 0) {
                add_into(cells_[index_at(s)], c);
                continue;
            }
            cells_.push_back(c);
            slots_[s] = std::uint64_t{c.code} << 32 | cells_.size();
        }
    } while (cells_.size() > capacity_ / 2);
}

void cell_table::finish() {
    if (level_ > direct_level) return;
    const auto used = static_cast<std::size_t>(std::count_if(
        direct_.begin(), direct_.end(), [](const colour_cell& c) { return c.count != 0; }));
    if (used > capacity_ && level_ > min_cell_level) {
        std::vector<colour_cell> coarser(direct_.size() / 16);
        for (std::size_t code = 0; code < direct_.size(); ++code)
            add_into(coarser[code >> 4], direct_[code]);
        direct_.swap(coarser);
        --level_;
    }
    index_of_code_.assign(direct_.size(), 0);
    for (std::size_t code = 0; code < direct_.size(); ++code) {
        if (direct_[code].count == 0) continue;
        index_of_code_[code] = static_cast<std::uint32_t>(cells_.size());
        cells_.push_back(direct_[code]);
        cells_.back().code = static_cast<std::uint32_t>(code);
    }
    direct_ = {};
}

}  // namespace plinthcast
