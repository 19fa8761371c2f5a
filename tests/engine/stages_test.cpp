// The stages on pictures held in memory: encoders, lookups, and the layer grid
// and voxel walk against a plain walk over every cell of a full grid.
#include <gtest/gtest.h>

#include <random>

#include "context.h"
#include "layers.h"
#include "palette.h"
#include "voxfile.h"

using namespace plinthcast;

namespace {

// 'I' packs into four bytes and 'B' into one. Values just inside and just outside each range show
// that a number too large or negative throws instead of being cut to fit.
TEST(Encoders, PackLittleEndianWithinRange) {
    struct enc {
        char t;
        std::int64_t n;
        bytes want;  // empty: out of range
    } cases[] = {
        {'I', 0, {0, 0, 0, 0}},
        {'I', 150, {150, 0, 0, 0}},
        {'I', 0x12345678, {0x78, 0x56, 0x34, 0x12}},
        {'I', 4294967295, {255, 255, 255, 255}},
        {'I', 4294967296, {}},
        {'I', -1, {}},
        {'I', -99999998, {}},  // the width of a model without voxels
        {'B', 0, {0}},
        {'B', 255, {255}},
        {'B', 256, {}},
        {'B', -1, {}},
    };
    for (const enc& c : cases) {
        SCOPED_TRACE(std::string(1, c.t) + " " + std::to_string(c.n));
        // A packed value has at least one byte, so an empty list is free to mark the cases that
        // throw.
        if (c.want.empty())
            EXPECT_THROW(bytes16(c.t, c.n), std::out_of_range);
        else
            EXPECT_EQ(bytes16(c.t, c.n), c.want);
    }
    // 1024 is 0x400, hence 0, 4, 0, 0 after the name; the last four bytes are the children size,
    // zero.
    EXPECT_EQ(tobary2(1024, 'R', 'G', 'B', 'A'),
              (bytes{'R', 'G', 'B', 'A', 0, 4, 0, 0, 0, 0, 0, 0}));
}

// `rgba` must hold w * h * 4 bytes, row by row from the top.
picture::image image(std::size_t w, std::size_t h, std::vector<std::uint8_t> rgba) {
    return {w, h, std::move(rgba)};
}

TEST(Palette, LookupsAndTheirBounds) {
    context ctx;
    // Row 0: red, then red at half alpha; row 1: green. Alpha-only differences count.
    std::tie(ctx.col, ctx.colindex) =
        getpalette(image(2, 2, {255, 0, 0, 255, 255, 0, 0, 128, 0, 255, 0, 255, 255, 0, 0, 255}));
    // Four pixels but three colours: the last pixel repeats the first.
    ASSERT_EQ(ctx.colindex.size(), 3u);
    EXPECT_EQ(getcolindex(ctx, {255, 0, 0, 128}), 2);
    EXPECT_EQ(getcolindex(ctx, {0, 255, 0, 255}), 3);
    // Index 0 stands for an empty cell. It has alpha 0 and an all-zero colour, so lookups accept
    // it although no palette colour is numbered 0.
    EXPECT_EQ(geta(ctx, 0), 0);
    EXPECT_EQ(geta(ctx, 2), 128);
    EXPECT_EQ(getrgba(ctx, 0), (colour{0, 0, 0, 0}));
    EXPECT_EQ(getrgba(ctx, 3), (colour{0, 255, 0, 255}));
    // With three colours, 3 is the last valid index.
    EXPECT_THROW(geta(ctx, 4), std::out_of_range);
    EXPECT_THROW(getrgba(ctx, -1), std::out_of_range);
    EXPECT_THROW(getcolindex(ctx, {1, 2, 3, 4}), std::out_of_range);
    const std::uint8_t three[] = {1, 2, 3};
    EXPECT_THROW(tocol(three), std::invalid_argument);
}

TEST(Layers, EmptyGridsAndPictures) {
    context ctx;
    const picture::image faint = image(1, 1, {9, 9, 9, 31});
    std::tie(ctx.col, ctx.colindex) = getpalette(faint);

    const grid none = img3df(ctx, faint, 1, 1, 0);
    EXPECT_EQ(gridzlen(none), 0);
    // A grid without layers has none to take a row count from, so asking for it throws, while the
    // layer count is simply 0.
    EXPECT_THROW(gridylen(none), std::out_of_range);

    // No solid cell: no walk, whatever the depth, and the box keeps its start values.
    const voxlist v = voxmake(ctx, img3df(ctx, faint, 1, 1, 1000000000), 1, 1, 1000000000);
    EXPECT_EQ(v.size(), 0u);
    // Minima above maxima mark a box that no voxel has touched. A width worked out from it is 0 -
    // 99999999 + 1 = -99999998, the value that the encoder test expects to be refused.
    EXPECT_EQ(std::tie(v.minx, v.miny, v.minz), std::make_tuple(99999999, 99999999, 99999999));
    EXPECT_EQ(std::tie(v.maxx, v.maxy, v.maxz), std::make_tuple(0, 0, 0));
}

// What plainwalk finds. The box starts from the same values as voxmake's, so a picture without a
// solid pixel compares equal as well.
struct walked {
    std::vector<voxrec> vtx;
    int minx = 99999999, miny = 99999999, minz = 99999999, maxx = 0, maxy = 0, maxz = 0;
};

// The voxel walk spelled out over a full grid of zlen layers, cell by cell.
walked plainwalk(const context& ctx, const picture::image& img, int zlen) {
    const int xlen = static_cast<int>(img.width), ylen = static_cast<int>(img.height);
    std::vector<int> cells;  // z, y, x
    for (int z = 0; z < zlen; ++z)
        for (int y = 0; y < ylen; ++y)
            for (int x = 0; x < xlen; ++x) {
                // Columns are mirrored while the cells are filled: x 0 reads the last column of
                // the picture.
                const std::uint8_t* px =
                    &img.rgba[(static_cast<std::size_t>(y) * img.width + (xlen - 1 - x)) * 4];
                // Faint pixels become 0 whatever their colour, although the palette has an entry
                // for them too.
                cells.push_back(px[3] > ctx.limitalpha ? getcolindex(ctx, tocol({px, 4})) : 0);
            }
    const auto cell = [&](int z, int y, int x) {
        return cells[(static_cast<std::size_t>(z) * ylen + y) * xlen + x];
    };
    const auto solid = [&](int z, int y, int x) {
        return geta(ctx, cell(z, y, x)) > ctx.limitalpha;
    };
    walked out;
    for (int z = 0; z < zlen; ++z)
        for (int y = 0; y < ylen; ++y)
            for (int x = 0; x < xlen; ++x) {
                if (!solid(z, y, x)) continue;
                bool add = true;
                // Cells on the outer faces are kept without looking at neighbours, which also
                // keeps the six lookups below inside the grid.
                if (ctx.removehide && x > 0 && y > 0 && z > 0 && x < xlen - 1 && y < ylen - 1 &&
                    z < zlen - 1)
                    add = !(solid(z - 1, y, x) && solid(z + 1, y, x) && solid(z, y - 1, x) &&
                            solid(z, y + 1, x) && solid(z, y, x - 1) && solid(z, y, x + 1));
                if (!add) continue;
                // Layer 0 gets the highest y and the top row the highest z, so the records come
                // out with y falling, then z falling, then x rising. x needs no change, as the
                // cells are mirrored already.
                const int x1 = x, y1 = zlen - 1 - z, z1 = ylen - 1 - y;
                // Only voxels that are kept widen the box. Dropped ones have a neighbour on each
                // side, so leaving them out does not shrink it.
                out.minx = std::min(out.minx, x1);
                out.miny = std::min(out.miny, y1);
                out.minz = std::min(out.minz, z1);
                out.maxx = std::max(out.maxx, x1);
                out.maxy = std::max(out.maxy, y1);
                out.maxz = std::max(out.maxz, z1);
                out.vtx.push_back({static_cast<std::uint8_t>(x1), static_cast<std::uint8_t>(y1),
                                   static_cast<std::uint8_t>(z1),
                                   static_cast<std::uint8_t>(cell(z, y, x))});
            }
    return out;
}

TEST(Layers, WalkMatchesAPlainWalkOverEveryCell) {
    // The fixed seed gives the same pictures on every run, so a failing round can be repeated from
    // the number in its trace.
    std::mt19937 rng(7);
    for (int round = 0; round < 300; ++round) {
        const int w = 1 + static_cast<int>(rng() % 7), h = 1 + static_cast<int>(rng() % 7);
        const int d1 = 1 + static_cast<int>(rng() % 6);
        std::vector<std::uint8_t> px;
        // Few colours and alphas around the threshold, so that holes, rings and
        // runs of solid pixels all occur.
        const std::uint8_t alphas[] = {0, 31, 32, 255, 255, 255};
        // Three reds and four different alphas make at most 12 colours, far below what the palette
        // can hold.
        for (int i = 0; i < w * h; ++i)
            px.insert(px.end(),
                      {static_cast<std::uint8_t>(rng() % 3 * 100), 7, 7, alphas[rng() % 6]});
        const picture::image img =
            image(static_cast<std::size_t>(w), static_cast<std::size_t>(h), px);
        for (const bool hide : {false, true}) {
            SCOPED_TRACE("round " + std::to_string(round) + (hide ? ", removehide" : ""));
            // A new context for each pass, so that nothing from the run without removehide carries
            // over.
            context ctx;
            ctx.removehide = hide;
            std::tie(ctx.col, ctx.colindex) = getpalette(img);
            const grid ck3d = img3df(ctx, img, w, h, d1);
            ASSERT_EQ(std::make_tuple(gridzlen(ck3d), gridylen(ck3d), gridxlen(ck3d)),
                      std::make_tuple(d1, h, w));
            const voxlist got = voxmake(ctx, ck3d, w, h, d1);
            const walked want = plainwalk(ctx, img, d1);
            // Compares the order as well as the contents, since both walks list voxels as they
            // meet them.
            ASSERT_EQ(got.records(), want.vtx);
            ASSERT_EQ(std::tie(got.minx, got.miny, got.minz, got.maxx, got.maxy, got.maxz),
                      std::tie(want.minx, want.miny, want.minz, want.maxx, want.maxy, want.maxz));
        }
    }
}

}  // namespace
