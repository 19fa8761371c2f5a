/*
 * Reads a .vox file whole into memory and checks it against one fixed layout: header, MAIN, then
 * SIZE, XYZI and RGBA. readvox settles the length first and derives the voxel count from it, so
 * the cursor can then walk the chunks without running past the end. A wrong field fails the test,
 * but parsing goes on. The rest provides folders and small mounts that last as long as their
 * scope.
 */
#include "voxread.h"

#include <gtest/gtest.h>
#include <sys/mount.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace enginetest {

std::vector<std::uint8_t> readbytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot open " + path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

namespace {

struct cursor {
    const std::vector<std::uint8_t>& b;
    std::size_t at = 0;
    std::uint32_t u32() {
        std::uint32_t v = 0;
        // Lowest byte first: the bytes 150, 0, 0, 0 give 150.
        for (int i = 0; i < 4; ++i) v |= std::uint32_t{b.at(at++)} << (8 * i);
        return v;
    }
    std::string id() {
        std::string s(b.begin() + static_cast<std::ptrdiff_t>(at),
                      b.begin() + static_cast<std::ptrdiff_t>(at + 4));
        at += 4;
        return s;
    }
    // Consumes the 12-byte chunk header and leaves `at` on the content.
    void chunk(const std::string& name, std::uint32_t content) {
        EXPECT_EQ(id(), name);
        EXPECT_EQ(u32(), content) << name << " content size";
        EXPECT_EQ(u32(), 0u) << name << " children size";
    }
};

}  // namespace

model readvox(const std::string& path) {
    const std::vector<std::uint8_t> b = readbytes(path);
    model m;
    // 1096 is everything but the voxels: 8 for the header, 12 for MAIN, 24 for SIZE, 16 for XYZI
    // with its count, and 1036 for RGBA. Each voxel adds 4.
    if (b.size() < 1096 || (b.size() - 1096) % 4 != 0) {
        ADD_FAILURE() << path << ": " << b.size() << " bytes is not 1096 + 4·N";
        return m;
    }
    const std::uint32_t n = static_cast<std::uint32_t>((b.size() - 1096) / 4);
    cursor c{b};
    EXPECT_EQ(c.id(), "VOX ");
    EXPECT_EQ(c.u32(), 150u);
    EXPECT_EQ(c.id(), "MAIN");
    EXPECT_EQ(c.u32(), 0u);
    // MAIN's children are all that follows the first 8 + 12 bytes.
    EXPECT_EQ(c.u32(), b.size() - 20) << "MAIN children size";
    c.chunk("SIZE", 12);
    m.sizex = c.u32();
    m.sizey = c.u32();
    m.sizez = c.u32();
    c.chunk("XYZI", 4 * n + 4);
    EXPECT_EQ(c.u32(), n) << "voxel count";
    for (std::uint32_t i = 0; i < n; ++i, c.at += 4)
        m.voxels.push_back({b[c.at], b[c.at + 1], b[c.at + 2], b[c.at + 3]});
    c.chunk("RGBA", 1024);
    for (auto& e : m.palette) {
        e = {b[c.at], b[c.at + 1], b[c.at + 2], b[c.at + 3]};
        c.at += 4;
    }
    return m;
}

scratch::scratch() {
    std::string templ = (std::filesystem::temp_directory_path() / "enginetest-XXXXXX").string();
    if (!::mkdtemp(templ.data())) throw std::runtime_error("mkdtemp failed");
    dir = templ;
}

scratch::~scratch() {
    // With an error code remove_all does not throw for file system errors, which would end the
    // program in a destructor.
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

std::vector<std::string> scratch::names() const {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

smallfs::smallfs(const std::string& d, const char* size) : dir(d) {
    std::filesystem::create_directory(dir);
    mounted = ::mount("tmpfs", dir.c_str(), "tmpfs", 0, size) == 0;
}

smallfs::~smallfs() {
    if (mounted) ::umount(dir.c_str());
}

std::vector<testsupport::rgba> filled(std::size_t n, testsupport::rgba c) {
    return std::vector<testsupport::rgba>(n, c);
}

}  // namespace enginetest
