// Reading back the .vox files the engine writes, and scratch folders for them.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "png_write.h"

namespace enginetest {

struct rec {
    int x, y, z, cid;
    bool operator==(const rec&) const = default;
};

struct model {
    std::uint32_t sizex = 0, sizey = 0, sizez = 0;
    std::vector<rec> voxels;
    std::array<testsupport::rgba, 256> palette{};
};

std::vector<std::uint8_t> readbytes(const std::string& path);

// Parses a model file, failing the current test (with ADD_FAILURE) on any header
// field or length that does not match its layout.
model readvox(const std::string& path);

// A fresh folder under /tmp, removed with everything in it at the end of scope.
struct scratch {
    std::string dir;
    scratch();
    ~scratch();
    scratch(const scratch&) = delete;
    scratch& operator=(const scratch&) = delete;
    std::string path(const std::string& name) const { return dir + "/" + name; }
    std::vector<std::string> names() const;  // the folder's entries, sorted
};

// A small file system of its own (a tmpfs, mounted when the tests run as root),
// unmounted at the end of scope.
struct smallfs {
    std::string dir;
    bool mounted = false;
    smallfs(const std::string& d, const char* size);
    ~smallfs();
    smallfs(const smallfs&) = delete;
    smallfs& operator=(const smallfs&) = delete;
};

// A picture of one colour.
std::vector<testsupport::rgba> filled(std::size_t n, testsupport::rgba c);

}  // namespace enginetest
