// How a conversion fails: which error comes first, what it says, and that an
// existing model file survives every failure.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "plinthcast.h"
#include "voxread.h"

using namespace enginetest;
using testsupport::rgba;

namespace {

constexpr rgba A{200, 10, 10, 255};
constexpr rgba faint{9, 9, 9, 31};

void writetext(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

std::string textof(const std::string& path) {
    const std::vector<std::uint8_t> b = readbytes(path);
    return {b.begin(), b.end()};
}

// Runs mainfunc and returns what it threw ("" when it returned).
std::string errorof(const std::function<void()>& call, bool* wasoversize = nullptr) {
    try {
        call();
    } catch (const plinthcast::oversize& e) {
        if (wasoversize) *wasoversize = true;
        return e.what();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

TEST(Failure, ErrorsInOrderAndNothingWritten) {
    struct failcase {
        const char* name;
        std::function<void(const scratch&)> make;  // writes "p.png" (or not)
        int w1, d1;
        std::string message;  // "{}" stands for the picture's path
        bool oversize = false;
    };
    const auto png = [](std::size_t w, std::size_t h, std::vector<rgba> px) {
        return [=](const scratch& s) { testsupport::write_png(s.path("p.png"), w, h, px); };
    };
    const failcase cases[] = {
        {"missing picture", [](const scratch&) {}, 0, 3,
         "cannot read picture '{}': No such file or directory"},
        {"missing picture before a bad depth", [](const scratch&) {}, 0, 0,
         "cannot read picture '{}': No such file or directory"},
        {"a folder", [](const scratch& s) { std::filesystem::create_directory(s.path("p.png")); },
         0, 3, "cannot read picture '{}': Is a directory"},
        {"not a picture", [](const scratch& s) { writetext(s.path("p.png"), "hello, not a PNG"); },
         0, 3, "'{}' is not a picture this program can read"},
        {"damaged PNG",
         [](const scratch& s) {
             std::vector<std::uint8_t> b = testsupport::encode_png(4, 4, filled(16, A));
             b.resize(b.size() / 2);
             testsupport::write_file(s.path("p.png"), b);
         },
         0, 3, "cannot read picture '{}'"},
        {"too wide before a bad depth", png(256, 1, filled(256, A)), 0, 0, "", true},
        {"too tall before a bad depth", png(1, 256, filled(256, A)), 0, 0, "", true},
        {"depth 0", png(1, 1, {A}), 0, 0, "depth 0 is outside 1 to 256"},
        {"depth -1", png(1, 1, {A}), 0, -1, "depth -1 is outside 1 to 256"},
        {"depth 257", png(1, 1, {A}), 0, 257, "depth 257 is outside 1 to 256"},
        {"depth 1000000000", png(2, 2, filled(4, A)), 0, 1000000000,
         "depth 1000000000 is outside 1 to 256"},
        {"no solid pixel", png(2, 1, {faint, {0, 0, 0, 0}}), 0, 3,
         "the picture '{}' has no pixel with alpha above 31"},
        {"no solid pixel in the front part", png(3, 1, {faint, faint, A}), 2, 3,
         "the picture '{}' has no pixel with alpha above 31 in its first 2 columns"},
        {"bad depth before no solid pixel", png(1, 1, {faint}), 0, 0,
         "depth 0 is outside 1 to 256"},
        {"no solid pixel before a depth above 256", png(1, 1, {faint}), 0, 300,
         "the picture '{}' has no pixel with alpha above 31"},
    };
    for (const failcase& c : cases) {
        SCOPED_TRACE(c.name);
        scratch s;
        const std::string pic = s.path("p.png"), vox = s.path("p.vox");
        c.make(s);
        writetext(vox, "an older model");
        const auto before = s.names();
        bool oversize = false;
        std::string msg =
            errorof([&] { plinthcast::mainfunc(pic, vox, c.w1, c.d1, false); }, &oversize);
        EXPECT_EQ(oversize, c.oversize);
        if (!c.oversize) {
            std::string want = c.message;
            if (const auto at = want.find("{}"); at != std::string::npos) want.replace(at, 2, pic);
            EXPECT_EQ(msg.substr(0, want.size()), want) << msg;
            EXPECT_FALSE(msg.empty());
        }
        EXPECT_EQ(textof(vox), "an older model");
        EXPECT_EQ(s.names(), before);
    }
}

// A folder of its own for a picture and its model, with an older model in place.
struct written {
    scratch s;
    std::string pic = s.path("p.png");
    written() { testsupport::write_png(pic, 2, 2, filled(4, A)); }
};

TEST(Writing, ReplacesAnExistingModelWhole) {
    namespace fs = std::filesystem;
    written w;
    const std::string vox = w.s.path("p.vox"), link = w.s.path("link.vox");
    writetext(vox, std::string(5000, 'x'));
    fs::permissions(vox, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    fs::create_symlink("p.vox", link);
    for (const std::string& path : {vox, link}) {
        SCOPED_TRACE(path);
        ASSERT_EQ(plinthcast::mainfunc(w.pic, path, 0, 1, false), path);
        EXPECT_EQ(readvox(vox).voxels.size(), 4u);
        EXPECT_EQ(readbytes(vox).size(), 1096u + 16);
        // Rewritten in place: same permissions, the link still a link to it.
        EXPECT_EQ(fs::status(vox).permissions(),
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
        EXPECT_TRUE(fs::is_symlink(link));
        EXPECT_EQ(w.s.names(), (std::vector<std::string>{"link.vox", "p.png", "p.vox"}));
    }
}

TEST(Writing, UnwritablePathsLeaveEverythingAsItWas) {
    written w;
    std::filesystem::create_directory(w.s.path("folder"));
    writetext(w.s.path("folder/inside"), "kept");
    writetext(w.s.path("plain"), "a file, not a folder");
    struct writecase {
        std::string voxpath, reason;
    } cases[] = {
        {w.s.path("missing/p.vox"), "No such file or directory"},
        {w.s.path("folder"), "Is a directory"},
        {w.s.path("plain/p.vox"), "Not a directory"},
        {"", "No such file or directory"},
    };
    for (const writecase& c : cases) {
        SCOPED_TRACE(c.voxpath);
        const std::string msg =
            errorof([&] { plinthcast::mainfunc(w.pic, c.voxpath, 0, 3, false); });
        EXPECT_EQ(msg, "cannot write '" + c.voxpath + "': " + c.reason);
        EXPECT_EQ(w.s.names(), (std::vector<std::string>{"folder", "p.png", "plain"}));
        EXPECT_EQ(textof(w.s.path("folder/inside")), "kept");
        EXPECT_EQ(textof(w.s.path("plain")), "a file, not a folder");
    }
}

TEST(Writing, FullDiskKeepsTheOlderModel) {
    written w;
    smallfs fs(w.s.path("small"), "size=64k");
    if (!fs.mounted) GTEST_SKIP() << "cannot mount a tmpfs here";
    const std::string vox = fs.dir + "/p.vox";
    writetext(vox, "an older model");
    // 100 x 100 pixels at depth 10 make a 400 kB model, more than the disk holds.
    testsupport::write_png(w.pic, 100, 100, filled(10000, A));
    const std::string msg = errorof([&] { plinthcast::mainfunc(w.pic, vox, 0, 10, false); });
    EXPECT_EQ(msg, "cannot write '" + vox + "': No space left on device");
    EXPECT_EQ(textof(vox), "an older model");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(fs.dir), {}), 1);
}

TEST(Concurrency, TwoConversionsOnTwoThreadsStayApart) {
    scratch s;
    const rgba B{10, 200, 10, 255}, T{0, 0, 0, 0};
    testsupport::write_png(s.path("a.png"), 3, 3, {T, A, A, A, A, A, A, A, A});
    testsupport::write_png(s.path("b.png"), 4, 4, {B, A, B, A, A, B, A, B, B, A, B, A, A, B, A, B});
    const auto run = [&](const char* name, bool hide, int d1) {
        const std::string vox = s.path(std::string(name) + (hide ? "h" : "") + ".vox");
        plinthcast::mainfunc(s.path(std::string(name) + ".png"), vox, 0, d1, hide);
        return readbytes(vox);
    };
    const auto a = run("a", false, 5), b = run("b", true, 7);
    std::vector<std::uint8_t> ta, tb;
    for (int round = 0; round < 20; ++round) {
        std::thread t1([&] { ta = run("a", false, 5); });
        std::thread t2([&] { tb = run("b", true, 7); });
        t1.join();
        t2.join();
        ASSERT_EQ(ta, a);
        ASSERT_EQ(tb, b);
    }
}

}  // namespace
