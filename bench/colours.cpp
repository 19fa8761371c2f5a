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
constexpr int runs = 5;

// 0 up to 255 and back down over `period` steps.
int wave(std::size_t v, std::size_t period) {
    const std::size_t t = v % period;
    const std::size_t half = period / 2;
    return static_cast<int>(255 * (t < half ? t : period - t) / half);
}

std::uint8_t clamp8(int v) { return static_cast<std::uint8_t>(std::clamp(v, 0, 255)); }

// Smooth gradients with noise; alpha ramps up at the left edge and waves in
// a band of rows, as soft edges and translucent parts of a photo cut-out.
picture::image photo_like(std::size_t width, std::size_t height) {
    picture::image img{width, height, {}};
    img.rgba.reserve(width * height * 4);
    std::uint32_t state = 2024;
    auto noise = [&] {
        state = state * 1664525u + 1013904223u;
        return static_cast<int>(state >> 27) - 16;  // -16 to 15
    };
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

}  // namespace

void colour_figures(const std::string& folder) {
    const picture::image in = photo_like(width, height);
    std::printf(
        "colour reduction: %zu x %zu photo-like picture, %zu colours, to 255 colours\n"
        "  (MSE: mean squared error over all four channels of the result against the picture;"
        " times: best of %d)\n",
        width, height, distinct_colours(in), runs);
    report("plinthcast::quantize", in, [](picture::image& img) { plinthcast::quantize(img, 255); });
    report("fixed-cube octree (reference)", in,
           [](picture::image& img) { fixed_octree_quantize(img, 255); });
    report_pillow(folder, in);
    report_large();
    std::printf(
        "  targets: our MSE below Pillow's and the fixed cube's, our time no more than either\n");
}

}  // namespace bench
