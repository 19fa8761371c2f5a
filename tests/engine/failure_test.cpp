// How a conversion fails: which error comes first, what it says, and that an
// existing model file survives every failure.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "fixtures.h"
#include "plinthcast.h"
#include "voxread.h"

using namespace enginetest;
using testsupport::rgba;

namespace {

// Opaque, so each pixel of this colour counts as solid.
constexpr rgba A{200, 10, 10, 255};
// Alpha 31 is the highest value that still does not count as solid.
constexpr rgba faint{9, 9, 9, 31};

// The temporary stream is closed at the end of the statement, so the file is complete when this
// returns. Existing content is replaced.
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
        // Caught ahead of the general handler so that the kind of error is not lost. The flag is
        // only ever set, so the caller must start it at false.
        if (wasoversize) *wasoversize = true;
        return e.what();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

// Several cases carry two faults at once to pin down which is reported: an unreadable picture or
// an oversize one comes before a bad depth, and a depth below 1 comes before a picture without
// solid pixels. A depth above 256 is reported only after that: faint pixels with depth 300 give
// the pixel error.
TEST(Failure, ErrorsInOrderAndNothingWritten) {
    struct failcase {
        const char* name;
        std::function<void(const scratch&)> make;  // writes "p.png" (or not)
        // Passed on to mainfunc. A w1 above 0 keeps only that many columns from the left, as the
        // "first 2 columns" case shows.
        int w1, d1;
        // Compared as a prefix, so a case may leave out the end of a message, as "damaged PNG"
        // does with the decoder's reason.
        std::string message;  // "{}" stands for the picture's path
        bool oversize = false;
    };
    const auto png = [](std::size_t w, std::size_t h, std::vector<rgba> px) {
        // Captures by copy, because the returned function runs long after the arguments of png are
        // gone.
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
             // The signature survives the cut, so the file is still recognised as PNG and the
             // error comes from the decoder.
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
        // Written before the names are recorded, so that the older model belongs to the expected
        // state.
        writetext(vox, "an older model");
        const auto before = s.names();
        bool oversize = false;
        std::string msg =
            errorof([&] { plinthcast::mainfunc(pic, vox, c.w1, c.d1, false); }, &oversize);
        // Checked in both directions: an ordinary error must not arrive as oversize either.
        EXPECT_EQ(oversize, c.oversize);
        if (!c.oversize) {
            std::string want = c.message;
            if (const auto at = want.find("{}"); at != std::string::npos) want.replace(at, 2, pic);
            EXPECT_EQ(msg.substr(0, want.size()), want) << msg;
            // An empty expected text would match anything; this still catches a call that returned
            // without an error.
            EXPECT_FALSE(msg.empty());
        }
        EXPECT_EQ(textof(vox), "an older model");
        // A temporary file left behind by the failed conversion would show up here.
        EXPECT_EQ(s.names(), before);
    }
}

// The size refusal is decided from the header: pictures whose pixel data is
// damaged are refused for their size all the same, so no pixel was decoded.
TEST(Refusal, SizeComesFromTheHeaderBeforeAnyPixelIsDecoded) {
    using fixtures::bytes;
    const auto png = [](std::size_t w, std::size_t h) {
        return testsupport::encode_png(w, h, filled(w * h, A));
    };
    const auto cut = [](bytes b, std::size_t n) {
        b.resize(n);
        return b;
    };
    const auto damaged_icon = [](std::uint32_t w, std::uint32_t h) {
        bytes bmp = fixtures::bitmap(w, h, 32, filled(std::size_t{w} * h, A));
        // For 300 x 2 this leaves 40 + 1200 bytes where two rows need 2400, so decoding must fail
        // while the header stays readable.
        bmp.resize(40 + 4 * w);  // one pixel row of h
        // A directory byte cannot hold 300, so the refusal has to rest on the size in the bitmap's
        // own header.
        return fixtures::ico({{0, 0, 32, bmp}});
    };
    // The three ways a case can end: a model is written, the picture is refused as oversize, or
    // the reader reports damage because the size was acceptable and decoding began.
    enum class ends { in_a_model, refused, in_the_readers_error };
    const std::string wide = "pixels wide, over 255", tall = "pixels tall, over 255";
    struct refusalcase {
        const char* name;
        bytes file;
        int w1;
        ends end;
        // Must be filled in for each refused case, since a search for an empty text succeeds in
        // any message.
        std::string refusal = "";  // part of the oversize message
    };
    // The same damaged files appear with and without a w1 that brings them inside the limit: cut
    // to 10 columns, the 300-pixel pictures pass the size check and their damage comes to light.
    // The 13377 x 13377 header has 178944129 pixels, just under picture::max_pixels, so the reader
    // accepts it and the width limit refuses it. A picture both too wide and too tall is refused
    // for its width.
    const refusalcase cases[] = {
        {"too tall", png(2, 256), 0, ends::refused, tall},
        {"too wide", png(256, 2), 0, ends::refused, wide},
        {"too wide, brought inside by w1", png(300, 2), 255, ends::in_a_model},
        {"too wide and too tall", png(256, 256), 0, ends::refused, "256 " + wide},
        {"damaged PNG, too wide", cut(png(300, 2), 60), 0, ends::refused, wide},
        {"PNG header alone, too tall", fixtures::png_header_only(3, 400), 0, ends::refused, tall},
        {"PNG header alone, 13377 x 13377", fixtures::png_header_only(13377, 13377), 0, ends::refused, wide},
        {"damaged icon, too wide", damaged_icon(300, 2), 0, ends::refused, wide},
        {"damaged icon, too tall", damaged_icon(2, 300), 0, ends::refused, tall},
        {"damaged PNG in an icon, too wide", fixtures::ico({{0, 1, 32, fixtures::png_header_only(300, 1)}}), 0,
         ends::refused, wide},
        {"damaged PNG inside the limits", cut(png(20, 2), 60), 0, ends::in_the_readers_error},
        {"damaged PNG brought inside by w1", cut(png(300, 2), 60), 10, ends::in_the_readers_error},
        {"damaged icon brought inside by w1", damaged_icon(300, 2), 10, ends::in_the_readers_error},
    };
    for (const refusalcase& c : cases) {
        SCOPED_TRACE(c.name);
        scratch s;
        const std::string pic = s.path("p.png"), vox = s.path("p.vox");
        // Icons are written under the .png name too; the reader goes by content.
        testsupport::write_file(pic, c.file);
        bool oversize = false;
        std::string msg = errorof([&] { plinthcast::mainfunc(pic, vox, c.w1, 3, false); }, &oversize);
        EXPECT_EQ(oversize, c.end == ends::refused) << msg;
        switch (c.end) {
            case ends::in_a_model:
                EXPECT_EQ(msg, "");
                // The 300-pixel picture was cut to w1 = 255 columns, the widest a model may be.
                EXPECT_EQ(readvox(vox).sizex, 255u);
                break;
            case ends::refused:
                EXPECT_NE(msg.find(c.refusal), std::string::npos) << msg;
                EXPECT_EQ(s.names(), std::vector<std::string>{"p.png"});
                break;
            case ends::in_the_readers_error:
                // Finding the text at position 0 makes this a test of how the message begins; the
                // reason after it is left open.
                EXPECT_EQ(msg.rfind("cannot read picture '" + pic + "'", 0), 0u) << msg;
                EXPECT_EQ(s.names(), std::vector<std::string>{"p.png"});
                break;
        }
    }
}

TEST(Refusal, ALargeFileThatIsNoPictureIsRefusedFromItsFirstBytes) {
    scratch s;
    const std::string pic = s.path("p.png");
    writetext(pic, "no picture");
    // 1900000000 bytes is below the reader's 2 GiB limit, so the refusal cannot come from the
    // file's size. It has to come from the missing signature.
    std::filesystem::resize_file(pic, 1900000000);  // sparse: no disk used
    EXPECT_EQ(errorof([&] { plinthcast::mainfunc(pic, s.path("p.vox"), 0, 3, false); }),
              "'" + pic + "' is not a picture this program can read");
    EXPECT_EQ(s.names(), std::vector<std::string>{"p.png"});
}

// A folder of its own for a picture and its model, with an older model in place.
struct written {
    // Declared before pic, whose initialiser uses it; members are initialised in order of
    // declaration.
    scratch s;
    std::string pic = s.path("p.png");
    written() { testsupport::write_png(pic, 2, 2, filled(4, A)); }
};

// Converts twice onto the same model, first by its own path and then through a symbolic link.
TEST(Writing, ReplacesAnExistingModelWhole) {
    namespace fs = std::filesystem;
    written w;
    const std::string vox = w.s.path("p.vox"), link = w.s.path("link.vox");
    // Longer than the new model, so any old bytes left at the end would show in the size check
    // below.
    writetext(vox, std::string(5000, 'x'));
    fs::permissions(vox, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    // The target is relative and is resolved from the folder that holds the link.
    fs::create_symlink("p.vox", link);
    for (const std::string& path : {vox, link}) {
        SCOPED_TRACE(path);
        // The path comes back as given: for the link, the link's own path and not its target's.
        ASSERT_EQ(plinthcast::mainfunc(w.pic, path, 0, 1, false), path);
        // Read through vox in both rounds, which shows that writing to the link reached the file
        // behind it.
        EXPECT_EQ(readvox(vox).voxels.size(), 4u);
        // The 16 bytes are the four voxels, 4 bytes each: 2 x 2 solid pixels at depth 1.
        EXPECT_EQ(readbytes(vox).size(), 1096u + 16);
        // Rewritten in place: same permissions, the link still a link to it.
        EXPECT_EQ(fs::status(vox).permissions(),
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
        EXPECT_TRUE(fs::is_symlink(link));
        EXPECT_EQ(w.s.names(), (std::vector<std::string>{"link.vox", "p.png", "p.vox"}));
    }
}

// The picture is good in each case, so the error can only come from the output path.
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
        // Also shows that the absent folder "missing" was not created on the way.
        EXPECT_EQ(w.s.names(), (std::vector<std::string>{"folder", "p.png", "plain"}));
        EXPECT_EQ(textof(w.s.path("folder/inside")), "kept");
        EXPECT_EQ(textof(w.s.path("plain")), "a file, not a folder");
    }
}

TEST(Writing, FullDiskKeepsTheOlderModel) {
    written w;
    // Declared after w and so destroyed before it, while the folder around the mount is still
    // there.
    smallfs fs(w.s.path("small"), "size=64k");
    if (!fs.mounted) GTEST_SKIP() << "cannot mount a tmpfs here";
    const std::string vox = fs.dir + "/p.vox";
    // Small enough to fit, so that only the new model can run out of space.
    writetext(vox, "an older model");
    // 100 x 100 pixels at depth 10 make a 400 kB model, more than the disk holds.
    testsupport::write_png(w.pic, 100, 100, filled(10000, A));
    const std::string msg = errorof([&] { plinthcast::mainfunc(w.pic, vox, 0, 10, false); });
    EXPECT_EQ(msg, "cannot write '" + vox + "': No space left on device");
    // The lack of space must not cost the old content, even though a successful conversion
    // rewrites the file in place.
    EXPECT_EQ(textof(vox), "an older model");
    // Counts the entries on the small disk: the older model alone, with no partial file beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(fs.dir), {}), 1);
}

// The two conversions differ in picture, depth and hide flag, so that state shared between them
// would be likely to change the bytes of one model.
TEST(Concurrency, TwoConversionsOnTwoThreadsStayApart) {
    scratch s;
    const rgba B{10, 200, 10, 255}, T{0, 0, 0, 0};
    testsupport::write_png(s.path("a.png"), 3, 3, {T, A, A, A, A, A, A, A, A});
    testsupport::write_png(s.path("b.png"), 4, 4, {B, A, B, A, A, B, A, B, B, A, B, A, A, B, A, B});
    const auto run = [&](const char* name, bool hide, int d1) {
        // The names differ, a.vox and bh.vox, so the threads never write to the same file.
        const std::string vox = s.path(std::string(name) + (hide ? "h" : "") + ".vox");
        plinthcast::mainfunc(s.path(std::string(name) + ".png"), vox, 0, d1, hide);
        return readbytes(vox);
    };
    // Run one after the other, these give the reference that each round is compared with.
    const auto a = run("a", false, 5), b = run("b", true, 7);
    std::vector<std::uint8_t> ta, tb;
    // Repeated because the threads interleave differently from round to round.
    for (int round = 0; round < 20; ++round) {
        // Each thread fills its own vector, and both are joined before the comparison, so the test
        // itself has no data race. An exception from mainfunc in a thread would end the whole test
        // program.
        std::thread t1([&] { ta = run("a", false, 5); });
        std::thread t2([&] { tb = run("b", true, 7); });
        t1.join();
        t2.join();
        ASSERT_EQ(ta, a);
        ASSERT_EQ(tb, b);
    }
}

}  // namespace
