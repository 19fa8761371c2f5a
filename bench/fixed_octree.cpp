/*
 * Reduces a picture's colours by summing its pixels in 65,536 cells, folding cells into parent
 * nodes until few enough remain, and rewriting each pixel with the mean of the node its cell ended
 * in. A cell number is a path through a 16-way tree with one hex digit per level, so shifting it
 * right by 4 bits gives the parent. The used cells are listed in ascending order, and the merge
 * relies on this to find the children of a node side by side.
 */
#include "fixed_octree.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace bench {
namespace {

constexpr int levels = 4;
constexpr std::uint32_t cells = 1u << (4 * levels);

// The cell's place in the 16-way tree: one nibble per level, bit 7 of
// red, green, blue and alpha first.
std::uint32_t cell_of(const std::uint8_t* p) {
    std::uint32_t c = 0;
    // Pure opaque red (255, 0, 0, 255) yields the nibble 1001 at all four levels, so its cell is
    // 0x9999. The low four bits of each channel play no part.
    for (int b = 7; b > 7 - levels; --b) {
        c = c << 4 | ((p[0] >> b) & 1u) << 3 | ((p[1] >> b) & 1u) << 2 | ((p[2] >> b) & 1u) << 1 |
            ((p[3] >> b) & 1u);
    }
    return c;
}

struct sums {
    std::uint64_t count = 0;
    std::array<std::uint64_t, 4> sum{};
};

}  // namespace

void fixed_octree_quantize(picture::image& img, int max_colors) {
    std::vector<sums> cube(cells);
    std::uint8_t* const data = img.rgba.data();
    const std::size_t bytes = img.rgba.size();
    for (std::size_t i = 0; i < bytes; i += 4) {
        sums& s = cube[cell_of(data + i)];
        s.count += 1;
        for (int ch = 0; ch < 4; ++ch) s.sum[ch] += data[i + ch];
    }
    std::vector<std::uint32_t> used;
    for (std::uint32_t c = 0; c < cells; ++c) {
        if (cube[c].count != 0) used.push_back(c);
    }

    // Every cell's colour comes from its node at this level (levels: the cell itself).
    std::vector<int> level_of(cells, levels);
    std::size_t leaves = used.size();
    // A level is entered only when every node of the level below it was merged, so each child
    // counted here is exactly one leaf.
    for (int level = levels - 1; level >= 0 && leaves > static_cast<std::size_t>(max_colors);
         --level) {
        const int shift = 4 * (levels - level);
        struct node {
            std::uint64_t count;
            std::uint32_t code;
            std::uint32_t children;
        };
        std::vector<node> nodes;
        // Matches no real child, as cell numbers stay below 65,536.
        std::uint32_t last_child = ~0u;
        for (std::uint32_t c : used) {
            const std::uint32_t code = c >> shift;
            if (nodes.empty() || nodes.back().code != code) nodes.push_back({0, code, 0});
            nodes.back().count += cube[c].count;
            // Cells 0x1230, 0x1231 and 0x1245 at level 2 (shift 8) share node 0x12 but have two
            // children, 0x123 and 0x124. Comparing with the previous child is enough because
            // `used` is sorted.
            if ((c >> (shift - 4)) != last_child) nodes.back().children += 1;
            last_child = c >> (shift - 4);
        }
        std::sort(nodes.begin(), nodes.end(), [](const node& a, const node& b) {
            // Equal counts are ordered by code, so the result does not depend on how the sort
            // treats ties.
            return a.count != b.count ? a.count < b.count : a.code < b.code;
        });
        std::vector<bool> merged(std::size_t{1} << (4 * level));
        std::size_t done = 0;
        for (const node& n : nodes) {
            if (leaves <= static_cast<std::size_t>(max_colors)) break;
            merged[n.code] = true;
            // One leaf replaces all the children: five children free four places, a single child
            // frees none.
            leaves -= n.children - 1;
            ++done;
        }
        for (std::uint32_t c : used) {
            if (merged[c >> shift]) level_of[c] = level;
        }
        if (done < nodes.size()) break;
    }

    // Sums per node, then each cell's colour.
    auto node_index = [&](std::uint32_t c) {
        // Nodes of different levels may share a code: keep them apart by level.
        const int shift = 4 * (levels - level_of[c]);
        return std::pair<int, std::uint32_t>{level_of[c], c >> shift};
    };
    std::vector<std::vector<sums>> per_level(levels + 1);
    for (int l = 0; l <= levels; ++l) per_level[l].resize(std::size_t{1} << (4 * l));
    for (std::uint32_t c : used) {
        const auto [l, code] = node_index(c);
        sums& s = per_level[l][code];
        s.count += cube[c].count;
        for (int ch = 0; ch < 4; ++ch) s.sum[ch] += cube[c].sum[ch];
    }
    std::vector<std::array<std::uint8_t, 4>> colour(cells);
    for (std::uint32_t c : used) {
        const auto [l, code] = node_index(c);
        const sums& s = per_level[l][code];
        for (int ch = 0; ch < 4; ++ch) {
            // Adding half the count rounds to nearest: a sum of 7 over 2 pixels gives (7 + 1) / 2
            // = 4. The count is not zero, since only nodes of used cells are visited.
            colour[c][ch] = static_cast<std::uint8_t>((s.sum[ch] + s.count / 2) / s.count);
        }
    }
    for (std::size_t i = 0; i < bytes; i += 4) {
        // The cell is found before the pixel is overwritten, so it is the same one the pixel was
        // counted in.
        const std::array<std::uint8_t, 4>& c = colour[cell_of(data + i)];
        for (int ch = 0; ch < 4; ++ch) data[i + ch] = c[ch];
    }
}

}  // namespace bench
