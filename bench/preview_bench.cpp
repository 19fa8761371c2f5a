// Prints how long a preview rebuild takes in the real window: reload1 alone,
// with the redraw that follows it, and setwidth1 with its marker, on a
// 255 x 255 picture; and reload1 refusing a decompression bomb.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

#include <tcl.h>

#include "fixtures.h"
#include "picture.h"
#include "png_write.h"
#include "preview.h"
#include "resize.h"
#include "startup.h"

namespace {

constexpr int runs = 200;

// Mean and worst of `runs` calls of `f`, in milliseconds, after one call
// that warms caches up.
void report(const char* what, const std::function<void()>& f) {
    f();
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        f();
        const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
        ms.push_back(took.count());
    }
    double mean = 0;
    for (double m : ms) mean += m;
    mean /= ms.size();
    std::printf("  %-40s mean %6.2f ms   worst %6.2f ms\n", what, mean, *std::max_element(ms.begin(), ms.end()));
}

// A 255 x 255 picture with many colours and some transparency.
std::vector<testsupport::rgba> photo_like() {
    std::vector<testsupport::rgba> px;
    for (int y = 0; y < 255; ++y)
        for (int x = 0; x < 255; ++x)
            px.push_back({std::uint8_t(x), std::uint8_t(y), std::uint8_t((x * y) % 251), std::uint8_t(x < 20 ? 0 : 255)});
    return px;
}

}  // namespace

int main(int, char** argv) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) {
        std::printf("preview_bench: skipped, no display (set DISPLAY, e.g. to an Xvfb server)\n");
        return 0;
    }
    const std::string path =
        (std::filesystem::temp_directory_path() / ("preview-bench-" + std::to_string(::getpid()) + ".png")).string();
    try {
        Tcl_FindExecutable(argv[0]);
        tk::interp ip;
        std::unique_ptr<gui::window> w = gui::build_window(ip.get());
        testsupport::write_png(path, 255, 255, photo_like());
        gui::settext(w->txtbox1, path);
        tk::eval(ip.get(), {"update"});

        std::printf("preview rebuild of a 255 x 255 picture (400 x 400 preview), %d runs each\n", runs);
        report("reload1", [&] { gui::reload1(*w); });
        std::printf("of which:\n");
        picture::image img = picture::load(path);
        report("picture::load", [&] { img = picture::load(path); });
        picture::image scaled;
        report("resize_nearest to 400 x 400", [&] { scaled = picture::resize_nearest(img, 400, 400); });
        report("make_photo", [&] { tk::make_photo(ip.get(), scaled); });
        std::printf("and with the redraw:\n");
        report("reload1, then the redraw (update)", [&] {
            gui::reload1(*w);
            tk::eval(ip.get(), {"update"});
        });
        gui::settext(w->txtbox1w1, "128");
        report("setwidth1 with 128 typed, then update", [&] {
            gui::setwidth1(*w, {});
            tk::eval(ip.get(), {"update"});
        });
        // A 22 kB PNG of 13,377 x 13,377 one-bit grey pixels, refused as too wide;
        // the information box is made a no-op so that nothing waits for a click.
        testsupport::write_file(path, fixtures::png({13377, 13377, 0, 1, false, fixtures::bytes(13377 * 1673)}));
        tk::eval_script(ip.get(), "proc tk_messageBox args {}");
        gui::settext(w->txtbox1w1, "");
        std::printf("refusal of a 13,377 x 13,377 one-bit grey PNG (width message):\n");
        report("reload1", [&] { gui::reload1(*w); });
        w.reset();
        tk::eval(ip.get(), {"destroy", "."});
    } catch (const gui::startup_error& e) {
        std::fprintf(stderr, "preview_bench: %s\n%s\n", e.what(), e.trace.c_str());
        std::filesystem::remove(path);
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "preview_bench: %s\n", e.what());
        std::filesystem::remove(path);
        return 1;
    }
    std::filesystem::remove(path);
    return 0;
}
