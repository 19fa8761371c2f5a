// Writing the largest model's bytes: to a new file, over an existing model (flushed
// before it takes the old one's place) and over a hard-linked model (rewritten in
// place), each beside a plain write of the same bytes.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <system_error>
#include <vector>

#include "bench.h"
#include "replacefile.h"

namespace bench {
namespace {

constexpr std::uint64_t model_bytes = 1096 + 4 * std::uint64_t{255} * 255 * 256;
constexpr std::size_t piece = std::size_t{4} << 20;  // as the model's writer hands them on
constexpr int runs = 3;

// The bytes in pieces, as the model's writer hands them on.
void handon(const std::vector<std::uint8_t>& bytes, const plinthcast::byteswriter& out) {
    for (std::size_t at = 0; at < bytes.size(); at += piece)
        out(std::span(bytes).subspan(at, std::min(piece, bytes.size() - at)));
}

// Opening for writing (creating or emptying), writing and closing, flushed if asked.
void plainwrite(const std::string& path, const std::vector<std::uint8_t>& bytes, bool flush) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    bool ok = fd >= 0;
    handon(bytes, [&](std::span<const std::uint8_t> data) {
        while (ok && !data.empty()) {
            const ssize_t n = ::write(fd, data.data(), data.size());
            if (n < 0 && errno == EINTR) continue;
            ok = n > 0;
            if (ok) data = data.subspan(static_cast<std::size_t>(n));
        }
    });
    ok = ok && (!flush || ::fsync(fd) == 0);
    if (fd >= 0 && ::close(fd) != 0) ok = false;
    if (!ok) throw std::system_error(errno, std::generic_category(), "cannot write " + path);
}

// An older model of the same size at `path`, on disk, with `links` names in all.
void oldmodel(const std::string& path, const std::vector<std::uint8_t>& bytes, int links) {
    std::filesystem::remove(path);
    for (int i = 1; i < links; ++i) std::filesystem::remove(path + ".link" + std::to_string(i));
    plainwrite(path, bytes, true);
    for (int i = 1; i < links; ++i)
        std::filesystem::create_hard_link(path, path + ".link" + std::to_string(i));
}

// The best of `runs` timings of `write`, each after `setup` (not timed).
double timed(const std::function<void()>& setup, const std::function<void()>& write) {
    double best = 0;
    for (int i = 0; i < runs; ++i) {
        setup();
        const auto start = std::chrono::steady_clock::now();
        write();
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        if (i == 0 || took.count() < best) best = took.count();
    }
    return best;
}

}  // namespace

void writing_figures(const std::string& folder) {
    const std::string path = folder + "/written.vox";
    const std::vector<std::uint8_t> bytes(model_bytes, 0x5a);
    const auto ours = [&] {
        plinthcast::replacefile(path, bytes.size(), [&](const auto& out) { handon(bytes, out); });
    };
    const auto plain = [&](bool flush) { return [&, flush] { plainwrite(path, bytes, flush); }; };
    const auto none = [&] { std::filesystem::remove(path); };
    const auto one = [&] { oldmodel(path, bytes, 1); };
    const auto two = [&] { oldmodel(path, bytes, 2); };

    std::printf("writing the largest model, %llu bytes (best of %d):\n",
                static_cast<unsigned long long>(model_bytes), runs);
    const auto line = [](const char* what, double mine, double base, const char* basename) {
        std::printf("  %-44s %7.3f s   plain write%s %7.3f s   = %.2f x\n", what, mine, basename,
                    base, mine / base);
    };
    line("a new file", timed(none, ours), timed(none, plain(false)), "        ");
    const double replaced = timed(one, ours);
    line("over a model, flushed before the rename", replaced, timed(one, plain(false)),
         "        ");
    line("", replaced, timed(one, plain(true)), " + fsync");
    line("over a hard-linked model, rewritten in place", timed(two, ours),
         timed(two, plain(false)), "        ");
    std::filesystem::remove(path);
    std::filesystem::remove(path + ".link1");
}

}  // namespace bench
