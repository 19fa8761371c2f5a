// The largest model: a 255 x 255 opaque picture at depth 256, converted by
// mainfunc in forked children (so that each peak memory is the call's own),
// beside a plain write of the same number of bytes in the same folder.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "bench.h"
#include "child.h"
#include "plinthcast.h"
#include "png_write.h"

namespace bench {
namespace {

constexpr std::size_t side = 255;
constexpr int depth = 256;
constexpr std::uint64_t voxels = std::uint64_t{side} * side * depth;
// Four bytes a voxel on top of a fixed 1096: 255 x 255 x 256 = 16,646,400 voxels make 66,586,696
// bytes. The plain write uses this size, and both ratios printed below are taken against it.
constexpr std::uint64_t file_bytes = 1096 + 4 * voxels;
constexpr int runs = 3;

[[noreturn]] void fail(const std::string& what) {
    throw std::system_error(errno, std::generic_category(), what);
}

// A comma goes before a digit when the digits left, that one included, are a multiple of three:
// 1234567 gets one at i = 1 (6 left) and at i = 4 (3 left), giving 1,234,567. The test i > 0 keeps
// 123456 from starting with a comma.
std::string grouped(std::uint64_t n) {
    const std::string digits = std::to_string(n);
    std::string s;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) s += ',';
        s += digits[i];
    }
    return s;
}

// write may take fewer bytes than asked, so the loop goes on from `done` until the whole buffer is
// out. No sync is requested: the time covers handing the bytes to the kernel, not their arrival on
// the disk.
void write_plain(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) fail("cannot open '" + path + "'");
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ::close(fd);
            fail("cannot write '" + path + "'");
        }
        done += static_cast<std::size_t>(n);
    }
    // Checked because some file systems report a failed write only at close.
    if (::close(fd) != 0) fail("cannot close '" + path + "'");
}

// 255 colours, each on a diagonal stripe, every pixel opaque.
std::vector<testsupport::rgba> opaque_stripes() {
    std::vector<testsupport::rgba> px;
    for (std::size_t y = 0; y < side; ++y) {
        for (std::size_t x = 0; x < side; ++x) {
            // Within a row x takes 255 successive values, so the remainder takes each of 0 to 254
            // once. Red alone tells the colours apart, while green wraps: i = 40 gives red 40,
            // green 280 - 256 = 24 and blue 215.
            const auto i = static_cast<std::uint8_t>((x + 3 * y) % 255);
            px.push_back(
                {i, static_cast<std::uint8_t>(i * 7), static_cast<std::uint8_t>(255 - i), 255});
        }
    }
    return px;
}

}  // namespace

void conversion_figures(const std::string& folder) {
    const std::string picpath = folder + "/stripes.png";
    const std::string voxpath = folder + "/stripes.vox";
    const std::string plainpath = folder + "/plain.bin";
    testsupport::write_png(picpath, side, side, opaque_stripes());

    std::printf(
        "conversion: %zu x %zu opaque picture, 255 colours, depth %d: %s voxels, a %s-byte file\n",
        side, side, depth, grouped(voxels).c_str(), grouped(file_bytes).c_str());
    double plain = 0;
    {
        // Built before the timing starts, and scoped so that these 66 MB are freed before a child
        // is forked.
        const std::vector<std::uint8_t> bytes(file_bytes, 0x5a);
        plain = best_seconds(runs, [&] {
            // Makes each run create a new file instead of truncating the last one; the removal is
            // inside the timed call.
            std::filesystem::remove(plainpath);
            write_plain(plainpath, bytes);
        });
        std::filesystem::remove(plainpath);
    }
    const std::string plain_name = "plain write of " + grouped(file_bytes) + " bytes";
    std::printf("  %-34s %7.3f s\n", plain_name.c_str(), plain);

    for (const bool removehide : {false, true}) {
        double best = 0;
        double peak_bytes = 0;
        std::string error;
        // The first failure ends the runs, and the figures gathered so far are then not printed.
        for (int i = 0; i < runs && error.empty(); ++i) {
            std::filesystem::remove(voxpath);
            const child_report r =
                in_child([&] { plinthcast::mainfunc(picpath, voxpath, 0, depth, removehide); });
            error = r.error;
            if (i == 0 || r.seconds < best) best = r.seconds;
            // Time keeps the fastest run but memory keeps the highest, so the peak printed is the
            // worst one seen.
            peak_bytes = std::max(peak_bytes, r.peak_bytes);
        }
        const char* name = removehide ? "mainfunc, removehide on" : "mainfunc, removehide off";
        if (!error.empty()) {
            std::printf("  %-34s no figures, the conversion failed: %s\n", name, error.c_str());
            continue;
        }
        // Both ratios keep the full-size file as their base even with removehide on, so the two
        // lines can be compared; the size of the file really written, left by the last run, is
        // printed beside them.
        std::printf(
            "  %-34s %7.3f s = %.2f x the write   peak memory %5.1f MB = %.2f x the largest file"
            "   (this file: %s bytes)\n",
            name, best, best / plain, peak_bytes / 1e6,
            peak_bytes / static_cast<double>(file_bytes),
            grouped(std::filesystem::file_size(voxpath)).c_str());
    }
    std::printf(
        "  targets: conversion within 2 x the plain write, peak memory under 3 x the output\n"
        "  (peak memory: VmHWM of a forked child after the call, less its resident memory before;"
        " times: best of %d)\n",
        runs);
}

}  // namespace bench
