#include "fixtures.h"
#include "picture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

class PictureFile : public ::testing::Test {
protected:
    fs::path dir = fs::path(::testing::TempDir()) / ("picture_read_" + std::to_string(::getpid()));
    void SetUp() override { fs::create_directories(dir); }
    void TearDown() override { fs::remove_all(dir); }
    std::string path(const std::string& name) { return (dir / name).string(); }
};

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
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    EXPECT_EQ(error_of([&] { picture::load(pipe); }), "'" + pipe + "' is not a picture this program can read");
    // Sparse: refused by its size, without reading it.
    {
        std::ofstream(path("huge.png")).put('x');
    }
    fs::resize_file(path("huge.png"), (std::uintmax_t{1} << 31) + 1);
    EXPECT_EQ(error_of([&] { picture::load(path("huge.png")); }),
              "cannot read picture '" + path("huge.png") +
                  "': the file is too large to be a picture (over 2 GiB)");
}

TEST_F(PictureFile, ContentThatIsNoPictureIsNamed) {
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
        std::string p = path("x.png");
        testsupport::write_file(p, content);
        EXPECT_EQ(error_of([&] { picture::load(p); }),
                  "'" + p + "' is not a picture this program can read");
    }
}

}  // namespace
