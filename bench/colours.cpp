// Colour reduction of a photo-like picture: the project's quantizer, a plain
// fixed-cube octree and Pillow's fast octree on the same pixels, each timed
// (best of several runs) and measured by its mean squared error over all
// four channels of the result against the input.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench.h"
#include "child.h"
#include "fixed_octree.h"
#include "png_write.h"
#include "quantize.h"

namespace bench {
namespace {

constexpr std::size_t width = 4096;
constexpr std::size_t height = 255;
constexpr std::size_t large_side = 4096;
constexpr int runs = 25;

// 0 up to 255 and back down over `period` steps.
int wave(std::size_t v, std::size_t period) {
    const std::size_t t = v % period;
    const std::size_t half = period / 2;
    return static_cast<int>(255 * (t < half ? t : period - t) / half);
}

std::uint8_t clamp8(int v) { return static_cast<std::uint8_t>(std::clamp(v, 0, 255)); }

// Pseudo-random noise from a fixed seed: -2^(bits - 1) to 2^(bits - 1) - 1.
struct noise_source {
    std::uint32_t state;
    int next(int bits) {
        state = state * 1664525u + 1013904223u;
        return static_cast<int>(state >> (32 - bits)) - (1 << (bits - 1));
    }
};

// Smooth gradients with noise; alpha ramps up at the left edge and waves in
// a band of rows, as soft edges and translucent parts of a photo cut-out.
picture::image photo_like(std::size_t width, std::size_t height) {
    picture::image img{width, height, {}};
    img.rgba.reserve(width * height * 4);
    noise_source source{2024};
    auto noise = [&] { return source.next(5); };
    for (std::size_t y = 0; y < height; ++y) {
        for (std::size_t x = 0; x < width; ++x) {
            const int r = (3 * wave(x, 1500) + wave(y, 200)) / 4 + noise() / 2;
            const int g = (wave(x + 2 * y, 900) + wave(x / 3 + y, 300)) / 2 + noise() / 2;
            const int b = (wave(x * y / 64 + x, 2600) + 2 * wave(y + x / 8, 400)) / 3 + noise() / 2;
            int a = 255;
            if (x < 512) a = static_cast<int>(x / 2);
            if (y % 255 >= 100 && y % 255 < 140) a = std::min(a, wave(x, 96)) + noise() / 4;
            img.rgba.insert(img.rgba.end(), {clamp8(r), clamp8(g), clamp8(b), clamp8(a)});
        }
    }
    return img;
}

// An opaque scene as a camera takes it: a sky shading into haze, hills with
// a coarse texture, two shaded balls with hard edges and a soft shadow, and
// sensor noise of a few levels on every channel. Nearly every pixel is a
// colour of its own, as in a real photo.
picture::image camera_like(std::size_t width, std::size_t height) {
    picture::image img{width, height, {}};
    img.rgba.reserve(width * height * 4);
    noise_source source{7};
    auto noise = [&] { return source.next(4); };
    // A fixed value for each 5 x 5 patch and channel: the grain of grass,
    // flowers and stones.
    auto patch = [](std::size_t x, std::size_t y, std::uint32_t channel) {
        std::uint32_t h = static_cast<std::uint32_t>((x / 5) * 73856093u ^ (y / 5) * 19349663u ^
                                                     channel * 83492791u);
        h = (h ^ (h >> 13)) * 0x5bd1e995u;
        return static_cast<int>((h >> 24) % 81) - 40;
    };
    const int w = static_cast<int>(width);
    const int h = static_cast<int>(height);
    struct ball {
        int cx, cy, r, red, green, blue;
    };
    const ball balls[] = {{w / 3, h * 3 / 5, h / 5, 200, 60, 40},
                          {w * 3 / 4, h / 2, h / 7, 70, 90, 210}};
    for (int y = 0; y < h; ++y) {
        const int horizon =
            h / 2 + static_cast<int>(h / 12 * wave(static_cast<std::size_t>(y + 3 * w), 700) / 255);
        for (int x = 0; x < w; ++x) {
            int r, g, b;
            const int hill =
                horizon - wave(static_cast<std::size_t>(x), static_cast<std::size_t>(w)) / 6;
            if (y < hill) {
                r = 90 + 140 * y / h;
                g = 140 + 90 * y / h;
                b = 235 - 20 * y / h;
            } else {
                const auto px = static_cast<std::size_t>(x);
                const auto py = static_cast<std::size_t>(y);
                const int t = patch(px, py, 0);
                const int depth = 255 * (y - hill) / std::max(1, h - hill);
                r = 70 + depth / 4 + t + patch(px, py, 1) / 2;
                g = 110 + depth / 6 + t;
                b = 50 + depth / 10 + t / 2 + patch(px, py, 2) / 2;
            }
            for (const ball& o : balls) {
                const int dx = x - o.cx;
                const int dy = y - o.cy;
                const int d2 = dx * dx + dy * dy;
                const int sx = dx - o.r / 3;
                const int sy = dy - o.r;
                if (d2 < o.r * o.r) {
                    // Lit from the upper left: bright there, dark at the far rim.
                    const int lx = dx + o.r / 2;
                    const int ly = dy + o.r / 2;
                    const int shade =
                        255 - std::min(255, 255 * (lx * lx + ly * ly) / (4 * o.r * o.r));
                    r = o.red * shade / 255 + 20;
                    g = o.green * shade / 255 + 20;
                    b = o.blue * shade / 255 + 20;
                } else if (sx * sx + 4 * sy * sy < o.r * o.r && y >= hill) {
                    r = r * 2 / 3;
                    g = g * 2 / 3;
                    b = b * 2 / 3;
                }
            }
            img.rgba.insert(img.rgba.end(),
                            {clamp8(r + noise()), clamp8(g + noise()), clamp8(b + noise()), 255});
        }
    }
    return img;
}

double mean_squared_error(const picture::image& out, const picture::image& in) {
    std::uint64_t total = 0;
    for (std::size_t i = 0; i < in.rgba.size(); ++i) {
        const int d = int{out.rgba[i]} - int{in.rgba[i]};
        total += static_cast<std::uint64_t>(d * d);
    }
    return static_cast<double>(total) / static_cast<double>(in.rgba.size());
}

std::size_t distinct_colours(const picture::image& img) {
    std::vector<std::uint32_t> c(img.rgba.size() / 4);
    for (std::size_t i = 0; i < c.size(); ++i) {
        const std::uint8_t* p = &img.rgba[4 * i];
        c[i] =
            std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
    }
    std::sort(c.begin(), c.end());
    return static_cast<std::size_t>(std::unique(c.begin(), c.end()) - c.begin());
}

template <class F>
void report(const char* name, const picture::image& in, F&& reduce) {
    picture::image out;
    double seconds = 0;
    for (int i = 0; i < runs; ++i) {
        out = in;
        const double took = best_seconds(1, [&] { reduce(out); });
        if (i == 0 || took < seconds) seconds = took;
    }
    std::printf("  %-34s %7.4f s   MSE %7.2f   %zu colours\n", name, seconds,
                mean_squared_error(out, in), distinct_colours(out));
}

// The Python that has Pillow: Debian's python3-pil belongs to /usr/bin/python3,
// which may not be the first python3 on the path.
std::string python_with_pillow() {
    for (const char* python : {"/usr/bin/python3", "python3"}) {
        const std::string check = std::string(python) + " -c 'import PIL' >/dev/null 2>&1";
        if (std::system(check.c_str()) == 0) return python;
    }
    return "";
}

void report_pillow(const std::string& folder, const picture::image& in) {
    const std::string python = python_with_pillow();
    if (python.empty()) {
        std::printf(
            "  Pillow: skipped, python3 -c \"import PIL\" fails (install python3-pil to "
            "compare)\n");
        return;
    }
    std::vector<testsupport::rgba> px(in.rgba.size() / 4);
    for (std::size_t i = 0; i < px.size(); ++i) {
        px[i] = {in.rgba[4 * i], in.rgba[4 * i + 1], in.rgba[4 * i + 2], in.rgba[4 * i + 3]};
    }
    const std::string png = folder + "/photo.png";
    testsupport::write_png(png, in.width, in.height, px);
    const std::string command = python + " '" PLINTHCAST_BENCH_DIR "/pillow_quantize.py' '" + png +
                                "' " + std::to_string(runs) + " 2>&1";
    std::fflush(nullptr);
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
    if (!pipe) {
        std::printf("  Pillow: skipped, cannot run %s\n", command.c_str());
        return;
    }
    char line[512] = {};
    double seconds = 0;
    double mse = 0;
    std::size_t colours = 0;
    if (std::fgets(line, sizeof line, pipe.get()) == nullptr ||
        std::sscanf(line, "%lf %lf %zu", &seconds, &mse, &colours) != 3) {
        std::printf("  Pillow: no figures, the script said: %s\n", line);
        return;
    }
    std::printf("  %-34s %7.4f s   MSE %7.2f   %zu colours\n", "Pillow quantize(255, method=2)",
                seconds, mse, colours);
}

// A photo as big as a camera's: the reduction runs before any size limit.
void report_large() {
    picture::image img = photo_like(large_side, large_side);
    const child_report r = in_child([&] { plinthcast::quantize(img, 255); });
    if (!r.error.empty()) {
        std::printf("  the same kind of picture at %zu x %zu: the reduction failed: %s\n",
                    large_side, large_side, r.error.c_str());
        return;
    }
    std::printf(
        "  the same kind of picture at %zu x %zu (%.0f MB of pixels): plinthcast::quantize %.3f s,"
        " peak memory beyond the picture %.1f MB\n",
        large_side, large_side, static_cast<double>(img.rgba.size()) / 1e6, r.seconds,
        r.peak_bytes / 1e6);
}

// Ours, the fixed cube and Pillow on one picture.
void compare(const std::string& folder, const std::string& title, const picture::image& in) {
    std::printf("colour reduction: %s, %zu x %zu, %zu colours, to 255 colours\n", title.c_str(),
                in.width, in.height, distinct_colours(in));
    report("plinthcast::quantize", in, [](picture::image& img) { plinthcast::quantize(img, 255); });
    report("fixed-cube octree (reference)", in,
           [](picture::image& img) { fixed_octree_quantize(img, 255); });
    report_pillow(folder, in);
}

}  // namespace

void colour_figures(const std::string& folder, const std::string& picture_path) {
    std::printf(
        "(MSE: mean squared error over all four channels of the result against the picture;"
        " times: best of %d)\n",
        runs);
    compare(folder, "photo-like cut-out with soft alpha", photo_like(width, height));
    report_large();
    compare(folder, "camera-like opaque scene", camera_like(720, 480));
    if (!picture_path.empty()) compare(folder, picture_path, picture::load(picture_path));
    std::printf(
        "  targets: our MSE below Pillow's and the fixed cube's, our time no more than either\n");
}

}  // namespace bench
