#include "quantize.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using colour = std::array<std::uint8_t, 4>;

picture::image make(std::size_t width, std::size_t height, const std::vector<colour>& pixels) {
    picture::image img{width, height, {}};
    for (const colour& c : pixels) img.rgba.insert(img.rgba.end(), c.begin(), c.end());
    return img;
}

colour at(const picture::image& img, std::size_t i) {
    return {img.rgba[4 * i], img.rgba[4 * i + 1], img.rgba[4 * i + 2], img.rgba[4 * i + 3]};
}

std::size_t pixel_count(const picture::image& img) { return img.rgba.size() / 4; }

std::set<colour> colours_of(const picture::image& img) {
    std::set<colour> s;
    for (std::size_t i = 0; i < pixel_count(img); ++i) s.insert(at(img, i));
    return s;
}

// Smooth gradients with noise over all four channels, alpha across its whole
// range (so that both sides of the solid line are crowded), from a fixed seed.
picture::image noisy(std::size_t width, std::size_t height, int noise) {
    std::uint32_t state = 12345;
    auto next = [&] {
        state = state * 1664525u + 1013904223u;
        return static_cast<int>(state >> 24);
    };
    std::vector<colour> px;
    for (std::size_t y = 0; y < height; ++y) {
        for (std::size_t x = 0; x < width; ++x) {
            auto ch = [&](int v) {
                v += next() % (2 * noise + 1) - noise;
                return static_cast<std::uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
            };
            px.push_back(
                {ch(static_cast<int>(255 * x / width)), ch(static_cast<int>(255 * y / height)),
                 ch(static_cast<int>((x + y) % 256)), ch(static_cast<int>((x * 7) % 256))});
        }
    }
    return make(width, height, px);
}

TEST(QuantizeTransparent, AlphaZeroPixelsTakeTheColourOfTheFirstOne) {
    picture::image img = make(
        5, 1, {{10, 20, 30, 255}, {1, 2, 3, 0}, {4, 5, 6, 0}, {7, 8, 9, 1}, {200, 100, 50, 0}});
    plinthcast::quantize(img);
    EXPECT_EQ(
        img.rgba,
        make(5, 1, {{10, 20, 30, 255}, {1, 2, 3, 0}, {1, 2, 3, 0}, {7, 8, 9, 1}, {1, 2, 3, 0}})
            .rgba);
}

TEST(QuantizeExact, PicturesWithFewColoursKeepEveryPixel) {
    std::vector<colour> greys;
    std::vector<colour> alphas;
    for (int v = 0; v < 255; ++v)
        greys.push_back({std::uint8_t(v), std::uint8_t(v), std::uint8_t(v), 255});
    for (int a = 1; a < 256; ++a) alphas.push_back({9, 9, 9, std::uint8_t(a)});
    // The 255 greys again, mixed with repeats, so that runs and revisits both occur.
    std::vector<colour> mixed;
    for (int i = 0; i < 2000; ++i) mixed.push_back(greys[(i * 37) % 255]);
    struct example {
        std::string name;
        picture::image img;
        int max_colors;
    };
    const std::vector<example> examples = {
        {"empty", make(0, 0, {}), 255},
        {"one pixel", make(1, 1, {{1, 2, 3, 4}}), 255},
        {"255 greys", make(255, 1, greys), 255},
        {"255 colours differing in alpha only", make(15, 17, alphas), 255},
        {"255 greys repeated", make(40, 50, mixed), 255},
        {"two colours, limit two", make(2, 1, {{0, 0, 0, 255}, {255, 255, 255, 255}}), 2},
    };
    for (const example& e : examples) {
        SCOPED_TRACE(e.name);
        picture::image img = e.img;
        plinthcast::quantize(img, e.max_colors);
        EXPECT_EQ(img.rgba, e.img.rgba);
    }
}

struct reduction_case {
    std::string name;
    picture::image img;
    int max_colors;
};

std::vector<reduction_case> reduction_cases() {
    std::vector<colour> ramp;
    for (int v = 0; v < 256; ++v)
        ramp.push_back({std::uint8_t(v), std::uint8_t(v), std::uint8_t(v), 255});
    // Alpha 31 and 32 side by side with the same red, green and blue: the
    // closest pairs of the picture, which must still not be merged.
    std::vector<colour> line;
    for (int i = 0; i < 400; ++i) {
        line.push_back({std::uint8_t(i % 200), 7, 7, std::uint8_t(i < 200 ? 31 : 32)});
    }
    // Colours close together, too many to count exactly: the cells coarsen
    // while they are still searched by code.
    std::uint32_t state = 99;
    std::vector<colour> narrow;
    for (int i = 0; i < 200 * 200; ++i) {
        state = state * 1664525u + 1013904223u;
        narrow.push_back({std::uint8_t(100 + (state >> 8) % 40),
                          std::uint8_t(100 + (state >> 16) % 40),
                          std::uint8_t(100 + (state >> 24) % 40), 255});
    }
    // An opaque photo's smooth shading with slight noise, large enough to be
    // sampled: its colours start and stay in the finer cells.
    std::vector<colour> shading;
    for (int y = 0; y < 240; ++y) {
        for (int x = 0; x < 320; ++x) {
            state = state * 1664525u + 1013904223u;
            const int n = static_cast<int>(state >> 29);  // 0 to 7
            shading.push_back({std::uint8_t(x * 250 / 320 + n), std::uint8_t(y * 250 / 240 + 7 - n),
                               std::uint8_t(128 + n), 255});
        }
    }
    // Each pixel three times over: runs of one colour.
    const picture::image base = noisy(97, 61, 12);
    picture::image runs{3 * base.width, base.height, {}};
    for (std::size_t i = 0; i < pixel_count(base); ++i) {
        for (int k = 0; k < 3; ++k)
            runs.rgba.insert(runs.rgba.end(), &base.rgba[4 * i], &base.rgba[4 * i + 4]);
    }
    return {
        {"noisy", noisy(97, 61, 12), 255},
        {"runs of one colour", runs, 255},
        {"narrow range, coarsened", make(200, 200, narrow), 255},
        {"noisy, 16 colours", noisy(97, 61, 12), 16},
        {"grey ramp", make(16, 16, ramp), 255},
        {"either side of the solid line", make(20, 20, line), 255},
        {"many colours, coarse cells", noisy(700, 500, 30), 255},
        {"smooth shading, fine cells", make(320, 240, shading), 255},
    };
}

TEST(QuantizeReduce, AtMostTheLimitAndTheSameEachTime) {
    for (const reduction_case& c : reduction_cases()) {
        SCOPED_TRACE(c.name);
        picture::image once = c.img;
        picture::image twice = c.img;
        plinthcast::quantize(once, c.max_colors);
        plinthcast::quantize(twice, c.max_colors);
        EXPECT_LE(colours_of(once).size(), static_cast<std::size_t>(c.max_colors));
        EXPECT_EQ(once.rgba, twice.rgba);
    }
}

// The picture as the reduction sees it: alpha-0 pixels with the red, green
// and blue of the first of them.
picture::image with_invisible_unified(picture::image img) {
    bool seen = false;
    colour first{};
    for (std::size_t i = 0; i < pixel_count(img); ++i) {
        std::uint8_t* p = &img.rgba[4 * i];
        if (p[3] != 0) continue;
        if (!seen) first = at(img, i);
        seen = true;
        std::copy(first.begin(), first.begin() + 3, p);
    }
    return img;
}

// Every output colour is the rounded mean of the pixels that took it, those
// pixels all lie on one side of the solid line, and the invisible pixels all
// took one colour.
TEST(QuantizeReduce, EachColourIsTheRoundedMeanOfOneSideOnly) {
    for (const reduction_case& c : reduction_cases()) {
        SCOPED_TRACE(c.name);
        const picture::image unified = with_invisible_unified(c.img);
        picture::image out = c.img;
        plinthcast::quantize(out, c.max_colors);
        struct sums {
            std::uint64_t count = 0;
            std::array<std::uint64_t, 4> sum{};
            std::set<bool> sides;
        };
        std::map<colour, sums> groups;
        std::set<colour> of_invisible;
        for (std::size_t i = 0; i < pixel_count(out); ++i) {
            const colour in = at(unified, i);
            sums& g = groups[at(out, i)];
            g.count += 1;
            for (int ch = 0; ch < 4; ++ch) g.sum[ch] += in[ch];
            g.sides.insert(in[3] > 31);
            if (in[3] == 0) of_invisible.insert(at(out, i));
        }
        for (const auto& [col, g] : groups) {
            EXPECT_EQ(g.sides.size(), 1u);
            for (int ch = 0; ch < 4; ++ch) {
                EXPECT_EQ(col[ch], (g.sum[ch] + g.count / 2) / g.count) << "channel " << ch;
            }
        }
        EXPECT_LE(of_invisible.size(), 1u);
    }
}

// The merges follow the error they add: a ramp of 256 greys loses one grey,
// not the fine steps a fixed cube would drop.
TEST(QuantizeReduce, GreyRampLosesOnlyOneStep) {
    std::vector<colour> ramp;
    for (int v = 0; v < 256; ++v)
        ramp.push_back({std::uint8_t(v), std::uint8_t(v), std::uint8_t(v), 255});
    picture::image img = make(256, 1, ramp);
    plinthcast::quantize(img);
    EXPECT_EQ(colours_of(img).size(), 255u);
    int changed = 0;
    for (std::size_t i = 0; i < 256; ++i) changed += at(img, i) != ramp[i];
    EXPECT_EQ(changed, 1);
}

TEST(QuantizeErrors, RefusesABadLimitOrAMismatchedPicture) {
    picture::image img = make(1, 1, {{1, 2, 3, 4}});
    EXPECT_THROW(plinthcast::quantize(img, 1), std::invalid_argument);
    EXPECT_THROW(plinthcast::quantize(img, 257), std::invalid_argument);
    picture::image short_of_bytes{2, 2, std::vector<std::uint8_t>(12)};
    EXPECT_THROW(plinthcast::quantize(short_of_bytes), std::invalid_argument);
}

}  // namespace
