/*
 * Checks icon decoding by building icons with the fixtures, decoding them and comparing the RGBA
 * bytes with the pixels that went in. Valid icons cover the bitmap depths, embedded PNGs, a
 * left-out mask and the choice among several images. Damaged ones are made by overwriting or
 * cutting bytes of a good file, and the error text must name the file and the reason. `measure` is
 * held to `decode`: it gives the size of the image that would be decoded and fails with the same
 * message when the header is at fault.
 */
#include "fixtures.h"
#include "picture.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using fixtures::bytes;
using fixtures::rgba;

// Works on its own copy, so one good file can serve many cases. The length stays the same, and the
// replaced range must lie inside the data.
bytes patched(bytes b, std::size_t at, std::initializer_list<std::uint8_t> with) {
    std::copy(with.begin(), with.end(), b.begin() + static_cast<long>(at));
    return b;
}

// Gives the order decoded pictures are compared in: top row first, R, G, B, A.
bytes flatten(const std::vector<rgba>& pixels) {
    bytes out;
    for (const rgba& p : pixels) out.insert(out.end(), {p.r, p.g, p.b, p.a});
    return out;
}

// 3 x 2, top row first: the bottom-up storage and the row padding both show.
const std::vector<rgba> opaque_or_clear = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 0},
                                           {9, 8, 7, 255},   {0, 0, 255, 255}, {255, 0, 0, 0}};
// The zero alphas have no effect, since `bitmap` matches and stores only the three colours.
const std::vector<rgba> palette = {{255, 0, 0, 0}, {0, 255, 0, 0}, {0, 0, 255, 0}, {9, 8, 7, 0}};

struct bitmap_case {
    const char* what;
    unsigned bits;
    std::vector<rgba> pixels;
    std::vector<rgba> palette;
    bool mask_only;
};

TEST(IcoDecode, BitmapsOfEveryDepthGiveTheirPixelsAndOpacity) {
    // Alphas 128 and 1 can survive only through the 32-bit alpha bytes. The mask knows just clear
    // or opaque, so the other cases use 0 and 255.
    const std::vector<rgba> translucent = {{255, 0, 0, 255}, {0, 255, 0, 128}, {0, 0, 255, 0},
                                           {9, 8, 7, 1},     {0, 0, 255, 255}, {255, 0, 0, 0}};
    const bitmap_case cases[] = {
        {"32-bit with alpha", 32, translucent, {}, false},
        {"32-bit, alpha all 0, mask decides", 32, opaque_or_clear, {}, true},
        {"24-bit with mask", 24, opaque_or_clear, {}, false},
        {"24-bit with an unused colour table", 24, opaque_or_clear, palette, false},
        {"8-bit", 8, opaque_or_clear, palette, false},
        {"4-bit", 4, opaque_or_clear, palette, false},
        {"1-bit", 1, {{255, 0, 0, 255}, {0, 0, 0, 0}, {0, 0, 0, 255}, {0, 0, 0, 255}, {255, 0, 0, 0}, {255, 0, 0, 255}},
         {{0, 0, 0, 0}, {255, 0, 0, 0}}, false},
    };
    for (const bitmap_case& c : cases) {
        SCOPED_TRACE(c.what);
        bytes file = fixtures::ico({{3, 2, static_cast<std::uint16_t>(c.bits),
                                     fixtures::bitmap(3, 2, c.bits, c.pixels, c.palette, c.mask_only)}});
        picture::image img = picture::decode(file, "icon.ico");
        EXPECT_EQ(img.width, 3u);
        EXPECT_EQ(img.height, 2u);
        // Colours are compared for clear pixels too, so decoding must keep them: a clear blue
        // comes back as 0, 0, 255, 0.
        EXPECT_EQ(img.rgba, flatten(c.pixels));
    }
}

// The window's own icon: 255 x 256, 32-bit, no row padding, an all-zero mask.
TEST(IcoDecode, WindowIconForm) {
    std::vector<rgba> pixels(255 * 256);
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i / 255),
                     static_cast<std::uint8_t>(i * 3), 255};
    bytes file = fixtures::ico({{255, 0, 32, fixtures::bitmap(255, 256, 32, pixels)}});
    // 22 bytes of directory, 40 of header, 255 * 4 * 256 = 261120 of colour and 32 * 256 = 8192 of
    // mask.
    ASSERT_EQ(file.size(), 269374u);
    picture::image img = picture::decode(file, "icon");
    EXPECT_EQ(img.width, 255u);
    EXPECT_EQ(img.height, 256u);
    EXPECT_EQ(img.rgba, flatten(pixels));
}

TEST(IcoDecode, PngImageInsideAnIcon) {
    // The entry's data is a whole PNG file, with no bitmap header or mask; opacity comes from the
    // PNG's own alpha.
    bytes png = testsupport::encode_png(2, 1, {{1, 2, 3, 4}, {5, 6, 7, 8}});
    picture::image img = picture::decode(fixtures::ico({{2, 1, 32, png}}), "icon.ico");
    EXPECT_EQ(img.width, 2u);
    EXPECT_EQ(picture::measure(fixtures::ico({{2, 1, 32, png}}), "icon.ico"), (picture::dimensions{2, 1}));
    EXPECT_EQ(img.rgba, (bytes{1, 2, 3, 4, 5, 6, 7, 8}));
}

// Some writers leave the AND mask out.
TEST(IcoDecode, BitmapWithoutMaskIsOpaque) {
    bytes bmp = fixtures::bitmap(3, 2, 24, opaque_or_clear);
    // Cuts the two mask rows of 4 bytes each. The header still stores the doubled height of 4, so
    // the decoder must notice the absence from the data's length.
    bmp.resize(bmp.size() - 2 * 4);
    picture::image img = picture::decode(fixtures::ico({{3, 2, 24, bmp}}), "icon.ico");
    std::vector<rgba> opaque = opaque_or_clear;
    for (rgba& p : opaque) p.a = 255;
    EXPECT_EQ(img.rgba, flatten(opaque));
}

TEST(IcoDecode, TheLargestImageIsUsedThenTheDeepest) {
    // A single grey pixel whose value tells which entry was decoded; depths up to 8 need it in a
    // colour table.
    auto one = [](std::uint8_t v, unsigned bits) {
        std::vector<rgba> pal = {{v, v, v, 0}};
        return fixtures::bitmap(1, 1, bits, {{v, v, v, 255}}, bits <= 8 ? pal : std::vector<rgba>{});
    };
    // The directory's sizes choose (0 means 256); the bitmap's own give the size.
    bytes file = fixtures::ico({{16, 16, 32, one(1, 32)}, {0, 0, 8, one(2, 8)},
                                {0, 0, 32, one(3, 32)}, {0, 0, 32, one(4, 32)}, {255, 255, 32, one(5, 32)}});
    picture::image img = picture::decode(file, "icon.ico");
    EXPECT_EQ(img.width, 1u);
    // Entry 3 wins: 2 is as large but shallower, 4 ties and comes later, and 5 is 255 wide against
    // the 256 that 0 stands for.
    EXPECT_EQ(img.rgba, (bytes{3, 3, 3, 255}));
    // The header measured is that of the image decoded, not the directory's.
    bytes wide = fixtures::bitmap(300, 2, 32, std::vector<rgba>(600, {3, 3, 3, 255}));
    // Only the 40 header bytes are kept, so measuring must work without pixel data. A width of 300
    // could not come from the directory, whose size fields are one byte.
    file = fixtures::ico({{16, 16, 32, one(1, 32)}, {0, 0, 32, bytes(wide.begin(), wide.begin() + 40)}});
    EXPECT_EQ(picture::measure(file, "icon.ico"), (picture::dimensions{300, 2}));
}

TEST(IcoDecode, DamagedIconsFailWithTheFileName) {
    bytes bmp = fixtures::bitmap(3, 2, 32, opaque_or_clear);
    auto with_bitmap = [](const bytes& data, std::uint16_t bits) {
        return fixtures::ico({{3, 2, bits, data}});
    };
    bytes good = with_bitmap(bmp, 32);
    // 8-bit with one colour; "colours used" 0 then claims all 256.
    bytes eight_bit = fixtures::bitmap(1, 1, 8, {{1, 1, 1, 255}}, {{1, 1, 1, 0}});
    struct damaged_case {
        const char* what;
        bytes file;
        const char* reason;
        bool header_sound = false;  // the damage is in the pixel data; measure passes
    };
    // Offsets in `good`: image count at 4, data size at 14, data offset at 18, and the bitmap from
    // 22, with its width at 26, height at 30, depth at 36 and compression at 38. The data is 40 +
    // 24 + 8 = 72 bytes. Height is reported as stored, so a width of -3 reads "-3 x 4". The colour
    // table case patches the bare bitmap instead, where "colours used" is at 32.
    const damaged_case cases[] = {
        {"offset past the end", patched(good, 18, {0xff, 0xff, 0, 0}), "offset 65535 with 72 bytes runs past the end"},
        {"size past the end", patched(good, 14, {0xff, 0xff, 0, 0}), "65535 bytes runs past the end"},
        {"more entries than the directory holds", patched(good, 4, {9, 0}), "directory of 9 images"},
        {"bitmap header cut off", patched(good, 14, {20, 0, 0, 0}), "header is cut off"},
        {"pixel rows cut off", with_bitmap(bytes(bmp.begin(), bmp.begin() + 40 + 20), 32), "pixel rows are cut off", true},
        {"negative width", patched(good, 26, {0xfd, 0xff, 0xff, 0xff}), "-3 x 4"},
        {"zero height", patched(good, 30, {0, 0, 0, 0}), "3 x 0"},
        {"header size past the data", patched(good, 22, {0xff, 0, 0, 0}), "header size 255"},
        {"16 bits per pixel", patched(good, 36, {16, 0}), "16 bits per pixel are not supported"},
        {"compressed", patched(good, 38, {3, 0, 0, 0}), "compression 3"},
        {"oversize", patched(good, 26, {0, 0, 0, 0x40}), "more than the 178956970 pixels"},
        {"colour table cut off", with_bitmap(patched(eight_bit, 32, {0, 0, 0, 0}), 8), "colour table is cut off", true},
    };
    // The names bind by position and must follow the member order of `damaged_case`.
    for (const auto& [what, file, reason, header_sound] : cases) {
        SCOPED_TRACE(what);
        std::string decoded, measured;
        try {
            picture::decode(file, "bad.ico");
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& e) {
            decoded = e.what();
            // `rfind` with position 0 can match only at the start, so this tests for the prefix.
            EXPECT_EQ(decoded.rfind("cannot read picture 'bad.ico': ", 0), 0u) << decoded;
            EXPECT_NE(decoded.find(reason), std::string::npos) << decoded;
        }
        // Not throwing is no failure yet: `measured` then stays empty, and the comparison below
        // decides.
        try {
            picture::measure(file, "bad.ico");
        } catch (const std::runtime_error& e) {
            measured = e.what();
        }
        // A sound header must measure without error even though decoding failed; otherwise both
        // calls must give the identical message.
        EXPECT_EQ(measured, header_sound ? "" : decoded);
    }
}

}  // namespace
