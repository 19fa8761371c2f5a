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

// The binary tree's nodes are numbered: the given cells 0 to n - 1 in key
// order, then the branches, n + k for the one between cells k and k + 1,
// where two groups of cells part at one channel bit. Only branches carry
// this; cells are read from the given ones.
struct branch {
    colour_cell cell;  // sums over the whole subtree
    std::array<std::uint32_t, 2> child{none, none};
    int depth = -1;          // bits the two sides share below the solid-line bit; -1: no branch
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

// Links the tree over n cells whose keys `sorted` ascend (`bits` bits below
// the side bit), filling `parent` (2n - 1 nodes) and `branches` (n - 1).
// Adjacent cells in code order part at a branch as deep as their common code
// prefix; the branches form a Cartesian tree on that depth, built with a
// stack of the rightmost path. Cells on different sides share no branch.
void build_tree(std::vector<std::uint32_t>& parent, std::vector<branch>& branches,
                const std::vector<std::uint64_t>& sorted, int bits) {
    const auto n = static_cast<std::uint32_t>(sorted.size());
    std::vector<std::uint32_t> path;
    for (std::uint32_t k = 0; k + 1 < n; ++k) {
        const std::uint64_t a = sorted[k];
        const std::uint64_t b = sorted[k + 1];
        if ((a >> bits) != (b >> bits)) {
            path.clear();
            continue;
        }
        const std::uint32_t self = n + k;
        branch& br = branches[k];
        br.depth = bits - std::bit_width(a ^ b);
        std::uint32_t left = k;
        while (!path.empty() && branches[path.back() - n].depth > br.depth) {
            left = path.back();
            path.pop_back();
        }
        br.child = {left, k + 1};
        parent[left] = self;
        parent[k + 1] = self;
        if (!path.empty()) {
            branches[path.back() - n].child[1] = self;
            parent[self] = path.back();
        }
        path.push_back(self);
    }
}

// Branches deepest first, so that every child comes before its parent; as
// node numbers (n + k).
std::vector<std::uint32_t> deepest_first(const std::vector<branch>& branches, std::size_t cells,
                                         int bits) {
    // Counting sort on the depth, deepest bucket first.
    std::vector<std::size_t> start(static_cast<std::size_t>(bits) + 1);
    for (const branch& b : branches) {
        if (b.depth >= 0) ++start[static_cast<std::size_t>(bits - b.depth)];
    }
    std::size_t total = 0;
    for (std::size_t& s : start) {
        const std::size_t n = s;
        s = total;
        total += n;
    }
    std::vector<std::uint32_t> order(total);
    for (std::size_t k = 0; k < branches.size(); ++k) {
        if (branches[k].depth >= 0) {
            order[start[static_cast<std::size_t>(bits - branches[k].depth)]++] =
                static_cast<std::uint32_t>(cells + k);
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
    const std::size_t n = cells.size();
    std::vector<std::uint32_t> order(n);  // given index of each cell in key order
    std::vector<std::uint64_t> sorted_keys(n);
    for (std::size_t k = 0; k < n; ++k) {
        order[k] = static_cast<std::uint32_t>(sorted[k] & ((1u << index_bits) - 1));
        sorted_keys[k] = sorted[k] >> index_bits;
    }
    std::vector<std::uint32_t> parent(n == 0 ? 0 : 2 * n - 1, none);
    std::vector<branch> branches(n == 0 ? 0 : n - 1);
    build_tree(parent, branches, sorted_keys, bits);
    const std::vector<std::uint32_t> by_depth = deepest_first(branches, n, bits);
    auto at = [&](std::uint32_t i) -> branch& { return branches[i - n]; };

    std::vector<candidate> queue;  // every branch, least added error first
    queue.reserve(by_depth.size());
    for (std::uint32_t i : by_depth) {
        branch& b = at(i);
        std::uint64_t children_terms = 0;
        for (std::uint32_t c : b.child) {
            const colour_cell& cc = c < n ? cells[order[c]] : at(c).cell;
            b.cell.count += cc.count;
            for (int ch = 0; ch < 4; ++ch) b.cell.sum[ch] += cc.sum[ch];
            children_terms += c < n ? mean_term(cc) : at(c).term;
            b.open_children += c >= n;
        }
        b.term = mean_term(b.cell);
        // Rounding each term down can leave a tiny negative where the true cost is 0.
        const auto added =
            static_cast<std::int64_t>(children_terms) - static_cast<std::int64_t>(b.term);
        b.cost = std::max<std::int64_t>(0, added);
        queue.push_back({b.cost, i});
    }
    // The cheapest branch whose children are one colour each merges next. The
    // queue is read in order; a branch it passed while it was not yet ready
    // waits among the late ones, all cheaper than the rest of the queue.
    std::sort(queue.begin(), queue.end(),
              [](const candidate& a, const candidate& b) { return after{}(b, a); });
    std::vector<std::uint32_t> rank(branches.size());
    for (std::size_t k = 0; k < queue.size(); ++k)
        rank[queue[k].index - n] = static_cast<std::uint32_t>(k);
    std::priority_queue<candidate, std::vector<candidate>, after> late;
    std::size_t next = 0;
    std::size_t colours = n;
    while (colours > static_cast<std::size_t>(max_colors) &&
           (!late.empty() || next < queue.size())) {
        std::uint32_t i;
        if (!late.empty()) {
            i = late.top().index;
            late.pop();
        } else {
            i = queue[next++].index;
            if (at(i).open_children != 0) continue;
        }
        at(i).merged = true;
        colours -= 1;
        const std::uint32_t p = parent[i];
        if (p != none && --at(p).open_children == 0 && rank[p - n] < next) {
            late.push({at(p).cost, p});
        }
    }

    // Each cell takes the colour of its highest merged branch: parents first.
    std::vector<std::uint32_t> head(parent.size(), none);
    auto settle = [&](std::uint32_t i) {
        const std::uint32_t p = parent[i];
        if (p != none && head[p] != none) {
            head[i] = head[p];
        } else if (i >= n && at(i).merged) {
            head[i] = i;
        }
    };
    for (std::size_t k = by_depth.size(); k-- > 0;) settle(by_depth[k]);
    std::vector<std::array<std::uint8_t, 4>> colour(n);
    for (std::uint32_t k = 0; k < n; ++k) {
        settle(k);
        colour[order[k]] = rounded_mean(head[k] == none ? cells[order[k]] : at(head[k]).cell);
    }
    return colour;
}

}  // namespace plinthcast
