#include "quantize.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "quantize_cells.h"
#include "quantize_tree.h"

namespace plinthcast {
namespace {

// Invisible pixels all take the red, green and blue of the first one in
// reading order, so that together they use up one colour, not many.
void unify_transparent(std::vector<std::uint8_t>& rgba) {
    // Most pictures have long stretches without an invisible pixel: look for
    // one a group of whole words at a time, in a loop the compiler can widen.
    constexpr std::size_t group = 16;
    constexpr std::uint32_t alpha =
        std::endian::native == std::endian::little ? 0xff000000u : 0xffu;
    std::uint8_t* const data = rgba.data();
    const std::size_t size = rgba.size();
    const std::uint8_t* first = nullptr;
    for (std::size_t start = 0; start < size; start += 4 * group) {
        const std::size_t end = std::min(size, start + 4 * group);
        if (end - start == 4 * group) {
            std::uint32_t words[group];
            std::memcpy(words, data + start, sizeof words);
            bool any = false;
            for (std::uint32_t w : words) any |= (w & alpha) == 0;
            if (!any) continue;
        }
        for (std::size_t i = start; i < end; i += 4) {
            std::uint8_t* p = data + i;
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

    cell_table table(rgba.size() / 4, first_level(rgba));
    table.add(rgba);
    table.finish();

    const std::vector<std::array<std::uint8_t, 4>> colour =
        merge_cells(table.cells(), table.level(), max_colors);

    table.paint(rgba, colour);
}

}  // namespace plinthcast
