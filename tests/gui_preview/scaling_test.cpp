// The preview's size and the nearest-neighbour scaling, without a window.
#include <cstdint>
#include <set>
#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

#include "preview.h"
#include "resize.h"

namespace {

TEST(preview_size, longer_side_is_400_except_where_the_double_product_falls_short) {
    // For these sides the double 400.0 / side, multiplied back by side, lands just under 400, and
    // truncation turns that into 399. Rounding instead of truncating would make this set empty.
    const std::set<int> short_of_400 = {97, 161, 167, 193, 194, 195, 199};
    for (int side = 1; side <= 255; ++side) {
        SCOPED_TRACE(side);
        int expected = short_of_400.count(side) ? 399 : 400;
        EXPECT_EQ(gui::scaled_size(side, side).sw, expected);
        EXPECT_EQ(gui::scaled_size(side, side).sh, expected);
        // With 1 as the other side, the longer side alone must set the scale, whether it is the
        // width or the height.
        EXPECT_EQ(gui::scaled_size(side, 1).sw, expected);
        EXPECT_EQ(gui::scaled_size(1, side).sh, expected);
    }
}

TEST(preview_size, both_sides_are_truncated_products_of_the_same_scale) {
    // The shorter side can fall short on its own: 145 * 400 / 232 is exactly 250, yet 232 x 145
    // expects 249 beside a full 400. For 1000 x 1 the height is 0.4 and truncates to 0, so a
    // scaled side may be zero.
    struct {
        int width, height, sw, sh;
    } cases[] = {
        {200, 100, 400, 200}, {97, 50, 399, 206}, {255, 1, 400, 1},   {100, 255, 156, 400},
        {1, 1, 400, 400},     {1000, 100, 400, 40}, {194, 97, 399, 199}, {232, 145, 400, 249},
        {289, 10, 399, 13},   {305, 1, 399, 1},   {1000, 1, 400, 0},
    };
    for (auto c : cases) {
        gui::preview_size s = gui::scaled_size(c.width, c.height);
        EXPECT_EQ(s.width, c.width);
        EXPECT_EQ(s.height, c.height);
        EXPECT_EQ(s.sw, c.sw) << c.width << " x " << c.height;
        EXPECT_EQ(s.sh, c.sh) << c.width << " x " << c.height;
    }
}

// A picture whose pixel (x, y) is (x, y, 9, 200 + x).
picture::image numbered(std::size_t width, std::size_t height) {
    // Red and alpha carry the column and green the row, so a swapped axis or channel shows in the
    // result. Values wrap past 255, from x = 56 for alpha; the widest picture here is 7.
    picture::image img{width, height, {}};
    img.rgba.reserve(width * height * 4);  // without it GCC 12 at -O3 warns falsely of an overflow
    for (std::size_t y = 0; y < height; ++y)
        for (std::size_t x = 0; x < width; ++x)
            img.rgba.insert(img.rgba.end(), {std::uint8_t(x), std::uint8_t(y), 9, std::uint8_t(200 + x)});
    return img;
}

// Each new pixel is the source pixel under its centre; a centre exactly on a
// boundary (3 rows -> 1: 1.5) takes the pixel after it.
TEST(resize_nearest, takes_the_source_pixel_under_each_centre) {
    // `cols` and `rows` give the source index expected for each new column and row. For 3 -> 7,
    // column 2 has its centre at 2.5 * 3 / 7 = 1.07 and takes source column 1.
    struct {
        std::size_t src_w, src_h, w, h;
        std::vector<int> cols, rows;
    } cases[] = {
        {3, 1, 7, 1, {0, 0, 1, 1, 1, 2, 2}, {0}},
        {7, 2, 3, 4, {1, 3, 5}, {0, 0, 1, 1}},
        {3, 3, 2, 1, {0, 2}, {1}},
        {4, 1, 4, 3, {0, 1, 2, 3}, {0, 0, 0}},
        {1, 1, 5, 2, {0, 0, 0, 0, 0}, {0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.src_w << " x " << c.src_h << " -> " << c.w << " x " << c.h);
        picture::image out = picture::resize_nearest(numbered(c.src_w, c.src_h), c.w, c.h);
        ASSERT_EQ(out.width, c.w);
        ASSERT_EQ(out.height, c.h);
        // A wrong size must end the test here, because the loops below index the buffer by the
        // requested size.
        ASSERT_EQ(out.rgba.size(), c.w * c.h * 4);
        for (std::size_t y = 0; y < c.h; ++y)
            for (std::size_t x = 0; x < c.w; ++x) {
                const std::uint8_t* px = &out.rgba[(y * c.w + x) * 4];
                std::vector<int> got{px[0], px[1], px[2], px[3]};
                std::vector<int> want{c.cols[x], c.rows[y], 9, 200 + c.cols[x]};
                EXPECT_EQ(got, want) << "at " << x << "," << y;
            }
    }
}

TEST(resize_nearest, empty_sizes) {
    // A zero target side is allowed and leaves the other side as asked.
    picture::image out = picture::resize_nearest(numbered(3, 2), 0, 5);
    EXPECT_EQ(out.width, 0u);
    EXPECT_EQ(out.height, 5u);
    EXPECT_TRUE(out.rgba.empty());
    EXPECT_THROW(picture::resize_nearest(picture::image{}, 2, 2), std::invalid_argument);
    // The source is valid here, so the target alone is refused: 2^40 pixels, or 2^42 bytes.
    EXPECT_THROW(picture::resize_nearest(numbered(1, 1), std::size_t{1} << 20, std::size_t{1} << 20), std::length_error);
}

}  // namespace
