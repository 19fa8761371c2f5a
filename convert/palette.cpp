/*
 * Numbers a picture's distinct colours and looks them up in both directions. getpalette fills a
 * map from packed colour to index and a list from index to colour together, so the two agree. The
 * lookups read both from the context, where the caller must have stored them first.
 */
#include "palette.h"

#include <stdexcept>
#include <string>

#include "context.h"

namespace plinthcast {

namespace {

// Each byte is widened before its shift, as a promoted int could not hold 128 or more shifted by
// 24. Colour 1, 2, 3, 4 packs to 0x01020304.
std::uint32_t pack(const colour& c) {
    return std::uint32_t{c[0]} << 24 | std::uint32_t{c[1]} << 16 | std::uint32_t{c[2]} << 8 | c[3];
}

const colour& entry(const context& ctx, int cid) {
    // Index 0 has no entry, so geta and getrgba answer it themselves before calling here.
    if (cid < 1 || static_cast<std::size_t>(cid) > ctx.colindex.size())
        throw std::out_of_range("palette index " + std::to_string(cid) + " is outside 0 to " +
                                std::to_string(ctx.colindex.size()));
    return ctx.colindex[static_cast<std::size_t>(cid) - 1];
}

}  // namespace

std::pair<palettemap, palettelist> getpalette(const picture::image& imgbufpic) {
    palettemap col;
    palettelist colindex;
    const std::uint8_t* px = imgbufpic.rgba.data();
    const std::size_t pixels = imgbufpic.width * imgbufpic.height;
    for (std::size_t i = 0; i < pixels; ++i, px += 4) {
        const colour c = tocol({px, 4});
        // A repeated colour keeps its first number: pixels A, B, A give A 1 and B 2, and the list
        // stays at two entries.
        const auto [it, added] = col.try_emplace(pack(c), static_cast<int>(colindex.size()) + 1);
        if (added) colindex.push_back(c);
    }
    return {std::move(col), std::move(colindex)};
}

colour tocol(std::span<const std::uint8_t> cnd) {
    if (cnd.size() != 4)
        throw std::invalid_argument("a pixel has 4 channel values, not " +
                                    std::to_string(cnd.size()));
    return {cnd[0], cnd[1], cnd[2], cnd[3]};
}

int getcolindex(const context& ctx, const colour& c) {
    const auto it = ctx.col.find(pack(c));
    if (it == ctx.col.end())
        throw std::out_of_range("colour " + std::to_string(c[0]) + ", " + std::to_string(c[1]) +
                                ", " + std::to_string(c[2]) + ", " + std::to_string(c[3]) +
                                " is not in the palette");
    return it->second;
}

int geta(const context& ctx, int cid) { return cid == 0 ? 0 : entry(ctx, cid)[3]; }

colour getrgba(const context& ctx, int cid) {
    return cid == 0 ? colour{0, 0, 0, 0} : entry(ctx, cid);
}

}  // namespace plinthcast
