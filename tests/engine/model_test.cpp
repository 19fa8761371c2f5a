// What mainfunc writes: the file's bytes, voxel order, mirroring, the move to the
// origin, enclosed voxels, the palette and the crop.
#include <gtest/gtest.h>

#include <algorithm>

#include "plinthcast.h"
#include "voxread.h"

using namespace enginetest;
using testsupport::rgba;

namespace {

constexpr rgba A{200, 10, 10, 255}, B{10, 200, 10, 255}, C{10, 10, 200, 255}, D{90, 90, 90, 255};
constexpr rgba T{1, 2, 3, 0};  // fully transparent

// Keeps the folder alive as long as the result read from it. As scratch cannot be copied, convert
// fills an object passed by reference; it also has to return void for ASSERT_EQ to compile in it.
struct converted {
    scratch s;
    model m;
    std::size_t filesize = 0;
};

// Writes the picture as PNG, converts it and reads the model back.
void convert(converted& out, std::size_t w, std::size_t h, const std::vector<rgba>& px, int w1,
             int d1, bool removehide) {
    const std::string pic = out.s.path("p.png"), vox = out.s.path("p.vox");
    testsupport::write_png(pic, w, h, px);
    // A failure here leaves only convert, not the calling test, which then goes on with an empty
    // model.
    ASSERT_EQ(plinthcast::mainfunc(pic, vox, w1, d1, removehide), vox);
    out.filesize = readbytes(vox).size();
    out.m = readvox(vox);
}

bool same(const rgba& a, const rgba& b) {
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

void expect_palette(const model& m, const std::vector<rgba>& entries) {
    // All 256 entries are checked: those past the end of `entries` must be zero, so a stray extra
    // colour fails too.
    for (std::size_t k = 0; k < 256; ++k) {
        const rgba want = k < entries.size() ? entries[k] : rgba{0, 0, 0, 0};
        EXPECT_TRUE(same(m.palette[k], want)) << "palette entry " << k;
    }
}

TEST(ModelFile, OnePixelByteForByte) {
    scratch s;
    const std::string pic = s.path("one.png"), vox = s.path("one.vox");
    testsupport::write_png(pic, 1, 1, {{12, 34, 56, 255}});
    ASSERT_EQ(plinthcast::mainfunc(pic, vox, 0, 1, false), vox);

    std::vector<std::uint8_t> want;
    const auto id = [&](const char* s4) { want.insert(want.end(), s4, s4 + 4); };
    const auto u32 = [&](std::uint32_t v) {
        // Lowest byte first: 1080 is 0x438 and becomes 0x38, 0x04, 0, 0.
        for (int i = 0; i < 4; ++i) want.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    id("VOX "), u32(150);
    // The children take 24 bytes for SIZE, 20 for XYZI and 1036 for RGBA, each with its 12-byte
    // header: 1080 in all. With 8 bytes before MAIN and its own 12, the file has 1100.
    id("MAIN"), u32(0), u32(1080);
    id("SIZE"), u32(12), u32(0), u32(1), u32(1), u32(1);
    // The content is a 4-byte voxel count and 4 bytes for the one voxel.
    id("XYZI"), u32(8), u32(0), u32(1);
    // Position 0, 0, 0 and colour index 1: indices count from 1, so this one means the first
    // palette entry.
    want.insert(want.end(), {0, 0, 0, 1});
    id("RGBA"), u32(1024), u32(0);
    want.insert(want.end(), {12, 34, 56, 255});
    // 80 bytes are in place by now; the 1020 zeros added are the other 255 palette entries.
    want.resize(1100, 0);
    EXPECT_EQ(readbytes(vox), want);
}

// One picture with its settings and the size and records expected, in file order: y falls, within
// it z falls, and within that x rises. In the 2x2 case the first record, {0, 0, 1, 2}, is B: the
// top row has z 1, the right column has x 0, and B is the second colour seen.
struct ordercase {
    const char* name;
    std::size_t w, h;
    std::vector<rgba> px;
    int d1;
    bool removehide;
    std::uint32_t sizex, sizey, sizez;
    std::vector<rec> voxels;
};

// Palette indices follow first occurrence: in these pictures A, B, C, D, T are
// numbered in the order they first appear, row by row.
// clang-format off
const ordercase ordercases[] = {
    {"one pixel, depth 3", 1, 1, {A}, 3, false, 1, 3, 1,
     {{0, 2, 0, 1}, {0, 1, 0, 1}, {0, 0, 0, 1}}},
    {"one pixel, depth 3, removehide", 1, 1, {A}, 3, true, 1, 3, 1,
     {{0, 2, 0, 1}, {0, 1, 0, 1}, {0, 0, 0, 1}}},
    {"2x2: rows top down, columns mirrored", 2, 2, {A, B, C, D}, 1, false, 2, 1, 2,
     {{0, 0, 1, 2}, {1, 0, 1, 1}, {0, 0, 0, 4}, {1, 0, 0, 3}}},
    {"gap in a row", 3, 1, {A, T, B}, 1, false, 3, 1, 1,
     {{0, 0, 0, 3}, {2, 0, 0, 1}}},
    {"only the top-left pixel solid", 2, 2, {A, T, T, T}, 1, false, 1, 1, 1,
     {{0, 0, 0, 1}}},
    {"transparent border, moved to the origin", 5, 4,
     {T, T, T, T, T,
      T, A, T, T, T,
      T, T, T, B, T,
      T, T, T, T, T},
     2, false, 3, 2, 2,
     {{2, 1, 1, 2}, {0, 1, 0, 3}, {2, 0, 1, 2}, {0, 0, 0, 3}}},
    {"alpha 31 is empty, 32 solid", 2, 1, {{5, 5, 5, 31}, {6, 6, 6, 32}}, 1, false, 1, 1, 1,
     {{0, 0, 0, 2}}},
};
// clang-format on

TEST(ModelFile, VoxelOrderAndPlacement) {
    for (const ordercase& c : ordercases) {
        SCOPED_TRACE(c.name);
        converted out;
        convert(out, c.w, c.h, c.px, 0, c.d1, c.removehide);
        // A model without voxels has 1096 bytes, and each voxel adds four.
        EXPECT_EQ(out.filesize, 1096 + 4 * c.voxels.size());
        EXPECT_EQ(out.m.sizex, c.sizex);
        EXPECT_EQ(out.m.sizey, c.sizey);
        EXPECT_EQ(out.m.sizez, c.sizez);
        EXPECT_EQ(out.m.voxels, c.voxels);
    }
}

std::vector<rgba> ring3x3() { return {A, A, A, A, T, A, A, A, A}; }

// A voxel is dropped only when all six neighbours are solid, so a full block loses its inside: 5x5
// at depth 3 loses 3 * 3 * 1 = 9 of 75. Depth 2 has no inner layer, and in the ring the hole
// leaves no voxel with six solid neighbours, so both keep everything.
TEST(ModelFile, RemoveHideKeepsTheShell) {
    struct hidecase {
        const char* name;
        std::size_t w, h;
        std::vector<rgba> px;
        int d1;
        std::size_t all, kept;
    } cases[] = {
        {"3x3, depth 3", 3, 3, filled(9, A), 3, 27, 26},
        {"5x5, depth 3", 5, 5, filled(25, A), 3, 75, 66},
        {"4x5, depth 4", 4, 5, filled(20, A), 4, 80, 80 - 2 * 3 * 2},
        {"ring, depth 3", 3, 3, ring3x3(), 3, 24, 24},
        {"3x3, depth 2", 3, 3, filled(9, A), 2, 18, 18},
    };
    for (const hidecase& c : cases) {
        SCOPED_TRACE(c.name);
        converted all, kept;
        convert(all, c.w, c.h, c.px, 0, c.d1, false);
        convert(kept, c.w, c.h, c.px, 0, c.d1, true);
        EXPECT_EQ(all.m.voxels.size(), c.all);
        EXPECT_EQ(kept.m.voxels.size(), c.kept);
        // Dropping keeps the order of the rest and never changes the model's size.
        std::vector<rec> rest = all.m.voxels;
        // Removes from the full list whatever the shorter one lacks. The two then match only if
        // the order is unchanged and the shorter list holds no record of its own.
        std::erase_if(rest, [&](const rec& r) {
            return std::find(kept.m.voxels.begin(), kept.m.voxels.end(), r) == kept.m.voxels.end();
        });
        EXPECT_EQ(rest, kept.m.voxels);
        EXPECT_EQ(std::tie(all.m.sizex, all.m.sizey, all.m.sizez),
                  std::tie(kept.m.sizex, kept.m.sizey, kept.m.sizez));
    }
    converted cube;
    convert(cube, 3, 3, filled(9, A), 0, 3, true);
    // The one voxel missing from the 3x3x3 cube has to be its centre.
    EXPECT_EQ(std::count(cube.m.voxels.begin(), cube.m.voxels.end(), rec{1, 1, 1, 1}), 0);
}

TEST(ModelFile, PaletteInFirstSeenOrder) {
    {
        SCOPED_TRACE("transparent top-left pixel takes the first entry");
        converted out;
        convert(out, 2, 2, {T, A, A, A}, 0, 2, false);
        expect_palette(out.m, {T, A});
        // A is in entry 1 of the palette, counted from 0, and so has index 2 in the records.
        for (const rec& r : out.m.voxels) EXPECT_EQ(r.cid, 2);
    }
    {
        SCOPED_TRACE("colours differing in alpha alone");
        converted out;
        convert(out, 2, 1, {{10, 20, 30, 255}, {10, 20, 30, 128}}, 0, 1, false);
        expect_palette(out.m, {{10, 20, 30, 255}, {10, 20, 30, 128}});
        // Mirroring puts the left pixel, index 1, at x 1, so the right one comes first.
        EXPECT_EQ(out.m.voxels, (std::vector<rec>{{0, 0, 0, 2}, {1, 0, 0, 1}}));
    }
    {
        SCOPED_TRACE("255 colours fill entries 0 to 254");
        std::vector<rgba> px;
        // The most colours that a one-byte index counting from 1 can number. Red differs in each,
        // so none are merged.
        for (int i = 0; i < 255; ++i)
            px.push_back(
                {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i), 7, 255});
        converted out;
        convert(out, 255, 1, px, 0, 1, false);
        expect_palette(out.m, px);
        ASSERT_EQ(out.m.voxels.size(), 255u);
        EXPECT_EQ(out.m.voxels.front(), (rec{0, 0, 0, 255}));  // the rightmost pixel
    }
}

// A picture whose column c has its own colour, so the palette shows which columns were used.
std::vector<rgba> columns(std::size_t w, std::size_t h) {
    // Colours repeat from column 200 on, so a picture 255 wide has just 200 of them and stays
    // within the palette.
    std::vector<rgba> px;
    for (std::size_t y = 0; y < h; ++y)
        for (std::size_t x = 0; x < w; ++x)
            px.push_back({static_cast<std::uint8_t>(x % 200), 1, 2, 255});
    return px;
}

// A front width of 0, below 0 or above the picture's width means the whole width. The limit of 255
// applies to the columns in use, so a picture 256 wide converts with w1 255 but not with 0, 256 or
// 1000. The height is never cut, and 256 rows are always too many.
TEST(ModelFile, FrontWidthAndSizeLimits) {
    struct limitcase {
        std::size_t w, h;
        int w1;
        bool converts;
        std::uint32_t sizex;
    } cases[] = {
        {10, 2, 3, true, 3},       {10, 2, 0, true, 10},       {10, 2, -5, true, 10},
        {100, 1, 300, true, 100},  {256, 100, 255, true, 255}, {256, 100, 0, false, 0},
        {256, 100, 256, false, 0}, {256, 100, 1000, false, 0}, {255, 255, 0, true, 255},
        {255, 256, 0, false, 0},
    };
    for (const limitcase& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h) + ", w1 " +
                     std::to_string(c.w1));
        const std::vector<rgba> px = columns(c.w, c.h);
        if (c.converts) {
            converted out;
            convert(out, c.w, c.h, px, c.w1, 1, false);
            EXPECT_EQ(out.m.sizex, c.sizex);
            EXPECT_EQ(out.m.sizez, c.h);
            // Only the used columns' colours take palette entries.
            const std::size_t used = std::min<std::size_t>(c.sizex, 200);
            // The first row starts with each colour in the order seen, so its first `used` pixels
            // are the expected palette.
            expect_palette(out.m, std::vector<rgba>(px.begin(), px.begin() + used));
        } else {
            scratch s;
            const std::string pic = s.path("p.png"), vox = s.path("p.vox");
            testsupport::write_png(pic, c.w, c.h, px);
            EXPECT_THROW(plinthcast::mainfunc(pic, vox, c.w1, 1, false), plinthcast::oversize);
            EXPECT_EQ(s.names(), std::vector<std::string>{"p.png"});  // nothing written
        }
    }
}

TEST(ModelFile, LargeModelWholeAndInOrder) {
    // 1.3 million voxels: more than the writer hands on at once.
    const std::vector<rgba> px = columns(255, 255);
    converted out;
    convert(out, 255, 255, px, 0, 20, false);
    // ASSERT, because the loop below indexes this many records without a check of its own.
    ASSERT_EQ(out.m.voxels.size(), 255u * 255 * 20);
    std::size_t i = 0;
    for (int y = 19; y >= 0; --y)
        for (int z = 254; z >= 0; --z)
            for (int x = 0; x < 255; ++x, ++i) {
                // At x 0 this is column 254, whose colour is that of column 54, so the index is
                // 55.
                const int cid = (254 - x) % 200 + 1;  // picture column 254 - x
                ASSERT_EQ(out.m.voxels[i], (rec{x, y, z, cid})) << "record " << i;
            }
}

// 256 is the greatest depth allowed: y then runs from 255 down to 0, which just fits the one byte
// a record has for it, while the size field is 32 bits wide.
TEST(ModelFile, DepthLimit) {
    converted out;
    convert(out, 1, 1, {A}, 0, 256, false);
    EXPECT_EQ(out.m.sizey, 256u);
    ASSERT_EQ(out.m.voxels.size(), 256u);
    EXPECT_EQ(out.m.voxels.front().y, 255);
    EXPECT_EQ(out.m.voxels.back().y, 0);
}

}  // namespace
