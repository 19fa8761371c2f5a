#include "quantize.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "quantize_tree.h"

namespace plinthcast {
namespace {

// Invisible pixels all take the red, green and blue of the first one in
// reading order, so that together they use up one colour, not many.
void unify_transparent(std::vector<std::uint8_t>& rgba) {
    const std::uint8_t* first = nullptr;
    for (std::size_t i = 0; i < rgba.size(); i += 4) {
        std::uint8_t* p = rgba.data() + i;
        if (p[3] != 0) continue;
        if (first == nullptr) {
            first = p;
            continue;
        }
        p[0] = first[0];
        p[1] = first[1];
        p[2] = first[2];
    }
}

std::uint32_t packed(const std::uint8_t* p) {
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
           std::uint32_t{p[3]} << 24;
}

// Whether the picture holds at most `limit` (at most 256) distinct colours;
// stops reading at the first colour too many.
bool has_at_most(const std::vector<std::uint8_t>& rgba, int limit) {
    constexpr std::size_t slots = 1024;
    std::array<std::uint32_t, slots> key{};
    std::array<bool, slots> used{};
    int distinct = 0;
    bool any = false;
    std::uint32_t last = 0;
    for (std::size_t i = 0; i < rgba.size(); i += 4) {
        const std::uint32_t c = packed(rgba.data() + i);
        if (any && c == last) continue;
        any = true;
        last = c;
        std::size_t s = (c * 0x9E3779B1u) >> 22;
        while (used[s] && key[s] != c) s = (s + 1) % slots;
        if (used[s]) continue;
        if (++distinct > limit) return false;
        used[s] = true;
        key[s] = c;
    }
    return true;
}

// The picture's colours counted into tree cells, as deep in the tree as a
// bounded table allows: exact colours while they are few, and one level
// coarser each time the table fills. Cells are kept in order of first
// appearance; an open-addressing index finds them by code.
class cell_table {
public:
    explicit cell_table(std::size_t pixels) : capacity_(std::min(pixels, max_cells)) {
        std::size_t n = 2;
        while (n < 2 * capacity_) n *= 2;
        slots_.resize(n);
        while ((std::size_t{1} << bits_) < n) ++bits_;
        cells_.reserve(capacity_);
    }

    void add(const std::uint8_t* p) {
        const std::uint32_t code = channel_bits(p) >> (32 - 4 * level_);
        // Neighbouring pixels often share a cell: skip the search then.
        if (cells_.empty() || code != cells_[last_].code) last_ = insert(code, p);
        colour_cell& c = cells_[last_];
        c.count += 1;
        for (int ch = 0; ch < 4; ++ch) c.sum[ch] += p[ch];
    }

    // The index of the cell that holds `code` at the table's level, which must
    // have been added.
    std::size_t find(std::uint32_t code) const { return index_at(slot(code)); }

    int level() const { return level_; }
    const std::vector<colour_cell>& cells() const { return cells_; }

private:
    // Enough for fine detail, small enough to stay in the processor's cache.
    static constexpr std::size_t max_cells = std::size_t{1} << 14;

    std::size_t index_at(std::size_t s) const { return (slots_[s] & 0xffffffffu) - 1; }

    // The cell of `code`, made for pixel `p` when there is none yet.
    std::size_t insert(std::uint32_t code, const std::uint8_t* p) {
        std::size_t s = slot(code);
        if (slots_[s] != 0) return index_at(s);
        if (cells_.size() == capacity_) {
            coarsen();
            return insert(channel_bits(p) >> (32 - 4 * level_), p);
        }
        cells_.push_back(colour_cell{code});
        slots_[s] = std::uint64_t{code} << 32 | cells_.size();
        return cells_.size() - 1;
    }

    // The slot that holds `code`, or the free slot where it belongs.
    std::size_t slot(std::uint32_t code) const {
        std::size_t s = static_cast<std::size_t>((code * 0x9E3779B97F4A7C15u) >> (64 - bits_));
        while (slots_[s] != 0 && (slots_[s] >> 32) != code) s = (s + 1) & (slots_.size() - 1);
        return s;
    }

    // One level up: cells that share a parent become one. Repeated until the
    // table is at most half full, so that it does not fill again at once.
    void coarsen() {
        do {
            std::vector<colour_cell> old;
            old.swap(cells_);
            std::fill(slots_.begin(), slots_.end(), 0);
            --level_;
            for (colour_cell c : old) {
                c.code >>= 4;
                const std::size_t s = slot(c.code);
                if (slots_[s] == 0) {
                    cells_.push_back(c);
                    slots_[s] = std::uint64_t{c.code} << 32 | cells_.size();
                    continue;
                }
                colour_cell& into = cells_[index_at(s)];
                into.count += c.count;
                for (int ch = 0; ch < 4; ++ch) into.sum[ch] += c.sum[ch];
            }
        } while (cells_.size() > capacity_ / 2 && level_ > min_cell_level);
    }

    std::size_t capacity_;  // cells held before coarsening
    std::vector<std::uint64_t> slots_;  // code << 32 | cell index + 1; 0 for a free slot
    int bits_ = 0;
    std::vector<colour_cell> cells_;
    int level_ = 8;
    std::size_t last_ = 0;  // the cell of the pixel added last
};

}  // namespace

void quantize(picture::image& img, int max_colors) {
    if (max_colors < 2 || max_colors > 256) {
        throw std::invalid_argument("colour count " + std::to_string(max_colors) +
                                    " is outside 2 to 256");
    }
    std::vector<std::uint8_t>& rgba = img.rgba;
    if (rgba.size() / 4 != img.width * img.height || rgba.size() % 4 != 0) {
        throw std::invalid_argument("picture of " + std::to_string(img.width) + " x " +
                                    std::to_string(img.height) + " pixels holds " +
                                    std::to_string(rgba.size()) + " bytes");
    }
    // The error sums in the tree are exact below this many pixels.
    if (rgba.size() / 4 >= (std::size_t{1} << 32)) {
        throw std::invalid_argument("picture of " + std::to_string(rgba.size() / 4) +
                                    " pixels is too large to reduce its colours");
    }
    unify_transparent(rgba);
    if (has_at_most(rgba, max_colors)) return;

    cell_table table(rgba.size() / 4);
    for (std::size_t i = 0; i < rgba.size(); i += 4) table.add(rgba.data() + i);

    const std::vector<std::array<std::uint8_t, 4>> colour =
        merge_cells(table.cells(), table.level(), max_colors);

    const int shift = 32 - 4 * table.level();
    std::uint32_t last_code = 0;
    std::array<std::uint8_t, 4> last_colour{};
    for (std::size_t i = 0; i < rgba.size(); i += 4) {
        std::uint8_t* p = rgba.data() + i;
        const std::uint32_t code = channel_bits(p) >> shift;
        if (i == 0 || code != last_code) {
            last_code = code;
            last_colour = colour[table.find(code)];
        }
        for (int ch = 0; ch < 4; ++ch) p[ch] = last_colour[ch];
    }
}

}  // namespace plinthcast
