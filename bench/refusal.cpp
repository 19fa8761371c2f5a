// What pictures that are refused cost: a 13,377 x 13,377 one-bit grey PNG of
// some 22 kB (716 MB once decoded), the same inside an icon, and a 1.9 GB
// sparse file that is no picture, each handed to mainfunc in forked children.
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "bench.h"
#include "child.h"
#include "fixtures.h"
#include "plinthcast.h"
#include "png_write.h"

namespace bench {
namespace {

constexpr std::uint32_t bomb_side = 13377;
constexpr std::uintmax_t sparse_bytes = 1900000000;
constexpr int runs = 5;

fixtures::bytes bomb_png() {
    const std::size_t row_bytes = (bomb_side + 7) / 8;
    return fixtures::png({bomb_side, bomb_side, 0, 1, false, fixtures::bytes(row_bytes * bomb_side)});
}

// Best time and largest peak of `runs` refusals of `picpath`; prints how it ended.
void refuse(const std::string& what, const std::string& picpath, const std::string& voxpath) {
    double best = 0, peak_bytes = 0;
    std::string ending;
    for (int i = 0; i < runs; ++i) {
        const child_report r = in_child([&] {
            try {
                plinthcast::mainfunc(picpath, voxpath, 0, 3, false);
            } catch (const plinthcast::oversize&) {
                throw std::runtime_error("refused for its size (exit status 1)");
            }
        });
        if (i == 0 || r.seconds < best) best = r.seconds;
        peak_bytes = std::max(peak_bytes, r.peak_bytes);
        ending = r.error.empty() ? "converted, not refused" : r.error;
    }
    if (const auto at = ending.find(picpath); at != std::string::npos)
        ending.replace(at, picpath.size(), std::filesystem::path(picpath).filename().string());
    std::printf("  %-44s %7.3f ms   peak memory %6.2f MB   %s\n", what.c_str(), best * 1e3,
                peak_bytes / 1e6, ending.c_str());
}

}  // namespace

void refusal_figures(const std::string& folder) {
    const std::string voxpath = folder + "/refused.vox";
    const std::string bomb = folder + "/bomb.png", icon = folder + "/bomb.ico";
    const std::string sparse = folder + "/sparse.png";
    {
        const fixtures::bytes png = bomb_png();
        testsupport::write_file(bomb, png);
        testsupport::write_file(icon, fixtures::ico({{0, 0, 1, png}}));
        std::printf("refusals: pictures that are refused, handed to mainfunc\n");
        std::printf("  (the PNG: %u x %u one-bit grey, %zu bytes)\n", bomb_side, bomb_side, png.size());
    }
    testsupport::write_file(sparse, {'n', 'o', ' ', 'p', 'i', 'c', 't', 'u', 'r', 'e'});
    std::filesystem::resize_file(sparse, sparse_bytes);

    refuse("13,377 x 13,377 PNG", bomb, voxpath);
    refuse("13,377 x 13,377 PNG inside an icon", icon, voxpath);
    refuse("1.9 GB sparse file that is no picture", sparse, voxpath);
    std::filesystem::remove(sparse);
    std::printf(
        "  targets: each under 10 ms and 10 MB\n"
        "  (peak memory: VmHWM of a forked child after the call, less its resident memory before;"
        " times: best of %d)\n",
        runs);
}

}  // namespace bench
