/*
 * Checks picture::load and picture::read_file on real paths: ordinary files, directories, named
 * pipes, sparse files and a device. Each test works in a directory that the fixture creates before
 * it and removes after it. Most expectations compare whole messages, which error_of turns from a
 * thrown std::runtime_error into a string. Two tests need more than a file: the pipe test feeds
 * the reader from a second thread, and the memory test runs the load in a child process under an
 * address-space limit.
 */
#include "fixtures.h"
#include "picture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <thread>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

class PictureFile : public ::testing::Test {
protected:
    // The process id keeps test processes that run at the same time out of each other's files.
    fs::path dir = fs::path(::testing::TempDir()) / ("picture_read_" + std::to_string(::getpid()));
    void SetUp() override { fs::create_directories(dir); }
    void TearDown() override { fs::remove_all(dir); }
    std::string path(const std::string& name) { return (dir / name).string(); }
};

// Returns the message of a std::runtime_error, or "no error" when f returns, so that a missing
// failure shows up as a plain text mismatch. Other exceptions pass through: a bare std::bad_alloc
// does not count as a reported error.
std::string error_of(const std::function<void()>& f) {
    try {
        f();
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "no error";
}

TEST_F(PictureFile, LoadsByContentWhateverTheName) {
    // A UTF-8 name, and an extension that names another format.
    std::string p = path("bild-ä.jpg");
    testsupport::write_png(p, 2, 1, {{1, 2, 3, 4}, {5, 6, 7, 8}});
    picture::image img = picture::load(p);
    EXPECT_EQ(img.width, 2u);
    EXPECT_EQ(img.height, 1u);
    EXPECT_EQ(img.rgba, (fixtures::bytes{1, 2, 3, 4, 5, 6, 7, 8}));
    // Compares with a second encoding of the same pixels, so encode_png has to give the same bytes
    // each time.
    EXPECT_EQ(picture::read_file(p), testsupport::encode_png(2, 1, {{1, 2, 3, 4}, {5, 6, 7, 8}}));
}

TEST_F(PictureFile, UnreadablePathsSayWhyWithThePath) {
    EXPECT_EQ(error_of([&] { picture::load(path("missing.png")); }),
              "cannot read picture '" + path("missing.png") + "': No such file or directory");
    EXPECT_EQ(error_of([&] { picture::load(dir.string()); }),
              "cannot read picture '" + dir.string() + "': Is a directory");
    EXPECT_EQ(error_of([&] { picture::load(path("missing") + "/x.png"); }),
              "cannot read picture '" + path("missing") + "/x.png': No such file or directory");
    // A pipe nobody writes to reads as empty instead of waiting for a writer.
    const std::string pipe = path("pipe.png");
    // Fatal on failure, because without the pipe the load would report a missing file instead.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    EXPECT_EQ(error_of([&] { picture::load(pipe); }), "'" + pipe + "' is not a picture this program can read");
}

// Sparse files, which cost no disk: a picture's first bytes and then zeros.
TEST_F(PictureFile, LargeFilesAreRefusedFromTheirFirstBytesAndTheirSize) {
    const std::string not_a_picture = "is not a picture this program can read";
    const std::string too_large = "the file is too large to be a picture (over 2 GiB)";
    const fixtures::bytes png_signature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // The order of the checks shows in the cases: one byte over 2 GiB, a file starting with 'x' is
    // still refused as no picture, while a PNG signature or an icon header gets as far as the size
    // check.
    const struct {
        fixtures::bytes start;
        std::uintmax_t size;
        std::string error;
    } cases[] = {
        {{'x'}, 1900000000, not_a_picture},
        {{'x'}, (std::uintmax_t{1} << 31) + 1, not_a_picture},
        {png_signature, (std::uintmax_t{1} << 31) + 1, too_large},
        {{0, 0, 1, 0, 1, 0}, (std::uintmax_t{1} << 31) + 1, too_large},
    };
    for (const auto& c : cases) {
        // Cast to int so that the byte is printed as a number and not as a raw character.
        SCOPED_TRACE(::testing::Message() << c.size << " bytes starting with " << int(c.start[0]));
        std::string p = path("huge.png");
        testsupport::write_file(p, c.start);
        // Growing the file fills it with zeros, so the start bytes written before stay in place.
        fs::resize_file(p, c.size);
        EXPECT_NE(error_of([&] { picture::read_file(p); }).find(c.error), std::string::npos);
    }
    // A device without end that is no picture is refused at once too.
    EXPECT_EQ(error_of([] { picture::read_file("/dev/zero"); }),
              "'/dev/zero' is not a picture this program can read");
}

// A pipe is read in blocks of growing size, joined in order at the end.
TEST_F(PictureFile, PipesAreReadWholeWhateverTheirLength) {
    for (std::size_t length : {std::size_t{8}, std::size_t{65535}, std::size_t{65536}, std::size_t{1} << 20,
                               std::size_t{5000001}}) {
        SCOPED_TRACE(length);
        fixtures::bytes content(length);
        // The product is formed first, then shifted and cut to its low byte: index 8 gives 222.
        // The varied pattern lets a lost, repeated or swapped block show in the comparison.
        for (std::size_t i = 0; i < length; ++i) content[i] = static_cast<std::uint8_t>(i * 2654435761u >> 13);
        // Without a known signature the reader would refuse the content before reading the rest.
        std::copy_n(fixtures::bytes{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'}.begin(), 8, content.begin());
        std::string p = path("pipe.png");
        // The same name serves every length, and mkfifo fails if the name already exists.
        fs::remove(p);
        ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0);
        // Opened for writing before the reader comes, which would otherwise find
        // the pipe without a writer and read it as empty.
        const int fd = ::open(p.c_str(), O_RDWR | O_CLOEXEC);
        // On Linux, O_RDWR opens a pipe at once; O_WRONLY would wait here for a reader that only
        // comes further down.
        ASSERT_GE(fd, 0);
        // Writing needs its own thread: once the pipe is full, usually at 65536 bytes on Linux,
        // write blocks until the reader takes some out. Closing the descriptor at the end gives
        // the reader its end of file, without which it would wait for more.
        std::thread writer([&] {
            for (std::size_t done = 0; done < length;) {
                ssize_t n = ::write(fd, content.data() + done, length - done);
                if (n <= 0) break;
                // A write may take fewer bytes than offered, so the next one continues from where
                // it stopped.
                done += static_cast<std::size_t>(n);
            }
            ::close(fd);
        });
        std::vector<std::uint8_t> got;
        // An error is caught here so that control still reaches join; destroying a thread that is
        // still joinable ends the whole program.
        try {
            got = picture::read_file(p);
        } catch (const std::runtime_error& e) {
            ADD_FAILURE() << e.what();
        }
        writer.join();
        EXPECT_TRUE(got == content);
    }
}

#if defined(__SANITIZE_ADDRESS__)
// GCC announces AddressSanitizer with this macro, Clang through __has_feature. The latter is used
// only in a branch where it is known to exist.
constexpr bool sanitized = true;
#elif defined(__has_feature)
constexpr bool sanitized = __has_feature(address_sanitizer);
#else
constexpr bool sanitized = false;
#endif

// Under an address-space limit the reader's and the decoder's allocations
// fail; the message names the picture instead of the bare "std::bad_alloc".
TEST_F(PictureFile, RunningOutOfMemoryNamesThePicture) {
    if (sanitized)
        GTEST_SKIP() << "AddressSanitizer reserves terabytes of address space, so no address-space limit can be set";
    std::string sparse = path("sparse.png");
    testsupport::write_file(sparse, {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'});
    // 1 GiB is below the 2 GiB limit, so the size check lets it through, yet it is four times the
    // memory allowed below.
    fs::resize_file(sparse, std::uintmax_t{1} << 30);
    // 13377 x 13377 one-bit grey pixels: some 22 kB that decode to 716 MB.
    std::string bomb = path("bomb.png");
    // A row of 13377 one-bit pixels takes 1673 bytes, 1672.125 rounded up. The square stays just
    // inside the pixel limit, so memory is what runs out, not the size check.
    testsupport::write_file(bomb, fixtures::png({13377, 13377, 0, 1, false, fixtures::bytes(13377 * 1673)}));
    for (const std::string& p : {sparse, bomb}) {
        SCOPED_TRACE(p);
        // Meant for the child process of EXPECT_EXIT only: it lowers the hard limit as well, which
        // an ordinary process cannot raise again, and it ends the process.
        const auto load_in_256_mib = [&] {
            const rlim_t bytes = rlim_t{256} << 20;
            struct rlimit limit = {bytes, bytes};
            ::setrlimit(RLIMIT_AS, &limit);
            // EXPECT_EXIT matches its pattern against what the child writes to stderr, so the
            // message has to go there.
            std::fputs(error_of([&] { picture::load(p); }).c_str(), stderr);
            // Leaves at once, without destructors or exit handlers, which would otherwise run in
            // the child under the tight limit.
            std::_Exit(0);
        };
        EXPECT_EXIT(load_in_256_mib(), ::testing::ExitedWithCode(0),
                    "not enough memory to read picture '" + p + "'");
    }
}

TEST_F(PictureFile, ContentThatIsNoPictureIsNamed) {
    // The near misses differ from a picture by little: the PNG signature lacks its eighth byte,
    // the icon directory has an image count of 0, and the cursor has type 2 where an icon has 1.
    const std::pair<const char*, fixtures::bytes> cases[] = {
        {"empty", {}},
        {"text", {'h', 'e', 'l', 'l', 'o'}},
        {"signature cut short", {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a}},
        {"BMP", {'B', 'M', 0x3e, 0, 0, 0, 0, 0, 0, 0, 0x36, 0, 0, 0}},
        {"icon directory without images", {0, 0, 1, 0, 0, 0}},
        {"cursor", {0, 0, 2, 0, 1, 0}},
    };
    for (const auto& [what, content] : cases) {
        SCOPED_TRACE(what);
        // The .png extension must not help: the content alone decides.
        std::string p = path("x.png");
        testsupport::write_file(p, content);
        EXPECT_EQ(error_of([&] { picture::load(p); }),
                  "'" + p + "' is not a picture this program can read");
    }
}

}  // namespace
