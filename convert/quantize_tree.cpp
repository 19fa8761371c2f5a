#include "quantize_tree.h"

#include <algorithm>
#include <bit>
#include <limits>
#include <queue>
#include <stdexcept>
#include <string>

namespace plinthcast {
namespace {

constexpr std::uint32_t none = std::numeric_limits<std::uint32_t>::max();

// A node of the binary tree: a given cell, or the branch where two groups of
// cells part at one channel bit.
struct node {
    colour_cell cell;  // sums over the whole subtree; the code only for cells
    std::uint32_t parent = none;
    std::array<std::uint32_t, 2> child{none, none};
    int depth = -1;          // branches: bits the two sides share below the solid-line bit
    int open_children = 0;   // branch children that are not yet one colour
    std::uint64_t term = 0;  // mean_term of the cell
    std::int64_t cost = 0;   // squared error added by making the branch one colour
    bool merged = false;
};

// floor(s * s / n) without overflow for n below 2^32 and s up to 255 * n.
std::uint64_t square_over(std::uint64_t s, std::uint64_t n) {
    if (s < (std::uint64_t{1} << 32)) return s * s / n;  // one division where it fits
    const std::uint64_t q = s / n;
    const std::uint64_t r = s % n;
    return q * q * n + 2 * q * r + r * r / n;
}

// The part of a cluster's squared error that depends on its mean:
// error = sum of squares - sum^2 / count, per channel; the sums of squares
// cancel out of every merge cost, so they are never needed.
std::uint64_t mean_term(const colour_cell& c) {
    std::uint64_t t = 0;
    for (std::uint64_t s : c.sum) t += square_over(s, c.count);
    return t;
}

struct candidate {
    std::int64_t cost;
    std::uint32_t index;
};

// Least added error first; ties go by position in the tree.
struct after {
    bool operator()(const candidate& a, const candidate& b) const {
        return a.cost != b.cost ? a.cost > b.cost : a.index > b.index;
    }
};

std::array<std::uint8_t, 4> rounded_mean(const colour_cell& c) {
    std::array<std::uint8_t, 4> m{};
    for (int ch = 0; ch < 4; ++ch) {
        m[ch] = static_cast<std::uint8_t>((c.sum[ch] + c.count / 2) / c.count);
    }
    return m;
}

// Links the tree over the cells in `nodes` 0 to n - 1, whose keys `sorted`
// ascend (`bits` bits below the side bit); the branch between cells k and
// k + 1 is node n + k. Adjacent cells in code order part at a branch as deep as their
// common code prefix; the branches form a Cartesian tree on that depth, built
// with a stack of the rightmost path. Cells on different sides share no branch.
void build_tree(std::vector<node>& nodes, const std::vector<std::uint64_t>& sorted, int bits) {
    const std::size_t n = sorted.size();
    std::vector<std::uint32_t> path;
    for (std::uint32_t k = 0; k + 1 < n; ++k) {
        const std::uint64_t a = sorted[k];
        const std::uint64_t b = sorted[k + 1];
        if ((a >> bits) != (b >> bits)) {
            path.clear();
            continue;
        }
        const std::uint32_t self = static_cast<std::uint32_t>(n) + k;
        node& branch = nodes[self];
        branch.depth = bits - std::bit_width(a ^ b);
        std::uint32_t left = k;
        while (!path.empty() && nodes[path.back()].depth > branch.depth) {
            left = path.back();
            path.pop_back();
        }
        branch.child = {left, k + 1};
        nodes[left].parent = self;
        nodes[k + 1].parent = self;
        if (!path.empty()) {
            nodes[path.back()].child[1] = self;
            branch.parent = path.back();
        }
        path.push_back(self);
    }
}

// Branches deepest first, so that every child comes before its parent.
std::vector<std::uint32_t> deepest_first(const std::vector<node>& nodes, std::size_t cells,
                                         int bits) {
    // Counting sort on the depth, deepest bucket first.
    std::vector<std::size_t> start(static_cast<std::size_t>(bits) + 1);
    for (std::size_t i = cells; i < nodes.size(); ++i) {
        if (nodes[i].depth >= 0) ++start[static_cast<std::size_t>(bits - nodes[i].depth)];
    }
    std::size_t total = 0;
    for (std::size_t& s : start) {
        const std::size_t n = s;
        s = total;
        total += n;
    }
    std::vector<std::uint32_t> order(total);
    for (std::size_t i = cells; i < nodes.size(); ++i) {
        if (nodes[i].depth >= 0) {
            order[start[static_cast<std::size_t>(bits - nodes[i].depth)]++] =
                static_cast<std::uint32_t>(i);
        }
    }
    return order;
}

}  // namespace

std::vector<std::array<std::uint8_t, 4>> merge_cells(const std::vector<colour_cell>& cells,
                                                     int level, int max_colors) {
    if (level < min_cell_level || level > 8) {
        throw std::invalid_argument("colour cells at level " + std::to_string(level) +
                                    " may lie across the solid line");
    }
    // Keys with the cell's index below them, so that a plain sort orders both.
    constexpr int index_bits = 20;
    if (cells.size() >= (std::size_t{1} << index_bits)) {
        throw std::invalid_argument(std::to_string(cells.size()) + " colour cells are too many");
    }
    // Above the cells, the tree first parts the two sides of the solid line,
    // then follows the channel bits: the side becomes the key's top bit.
    const int bits = 4 * level;
    auto key = [&](const colour_cell& c) {
        const std::uint64_t alpha_top =
            (c.code >> (bits - 4) & 1) | (c.code >> (bits - 8) & 1) | (c.code >> (bits - 12) & 1);
        return alpha_top << bits | c.code;
    };
    std::vector<std::uint64_t> sorted(cells.size());
    for (std::size_t k = 0; k < cells.size(); ++k) sorted[k] = key(cells[k]) << index_bits | k;
    std::sort(sorted.begin(), sorted.end());
    std::vector<std::uint32_t> order(cells.size());
    std::vector<std::uint64_t> sorted_keys(cells.size());
    std::vector<node> nodes(cells.empty() ? 0 : 2 * cells.size() - 1);
    for (std::size_t k = 0; k < sorted.size(); ++k) {
        order[k] = static_cast<std::uint32_t>(sorted[k] & ((1u << index_bits) - 1));
        sorted_keys[k] = sorted[k] >> index_bits;
        nodes[k].cell = cells[order[k]];
        nodes[k].term = mean_term(nodes[k].cell);
    }
    build_tree(nodes, sorted_keys, bits);
    const std::vector<std::uint32_t> branches = deepest_first(nodes, cells.size(), bits);

    std::priority_queue<candidate, std::vector<candidate>, after> ready;
    for (std::uint32_t i : branches) {
        node& b = nodes[i];
        const node& l = nodes[b.child[0]];
        const node& r = nodes[b.child[1]];
        b.cell.count = l.cell.count + r.cell.count;
        for (int ch = 0; ch < 4; ++ch) b.cell.sum[ch] = l.cell.sum[ch] + r.cell.sum[ch];
        b.open_children = (l.depth >= 0) + (r.depth >= 0);
        b.term = mean_term(b.cell);
        // Rounding each term down can leave a tiny negative where the true cost is 0.
        const auto added =
            static_cast<std::int64_t>(l.term + r.term) - static_cast<std::int64_t>(b.term);
        b.cost = std::max<std::int64_t>(0, added);
        if (b.open_children == 0) ready.push({b.cost, i});
    }
    std::size_t colours = cells.size();
    while (colours > static_cast<std::size_t>(max_colors) && !ready.empty()) {
        const std::uint32_t i = ready.top().index;
        ready.pop();
        nodes[i].merged = true;
        colours -= 1;
        const std::uint32_t p = nodes[i].parent;
        if (p != none && --nodes[p].open_children == 0) ready.push({nodes[p].cost, p});
    }

    // Each cell takes the colour of its highest merged branch: parents first.
    std::vector<std::uint32_t> head(nodes.size(), none);
    auto settle = [&](std::uint32_t i) {
        const std::uint32_t p = nodes[i].parent;
        if (p != none && head[p] != none) {
            head[i] = head[p];
        } else if (nodes[i].merged) {
            head[i] = i;
        }
    };
    for (std::size_t k = branches.size(); k-- > 0;) settle(branches[k]);
    std::vector<std::array<std::uint8_t, 4>> colour(cells.size());
    for (std::uint32_t k = 0; k < order.size(); ++k) {
        settle(k);
        colour[order[k]] = rounded_mean(nodes[head[k] == none ? k : head[k]].cell);
    }
    return colour;
}

}  // namespace plinthcast
