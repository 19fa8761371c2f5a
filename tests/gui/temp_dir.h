// A folder of its own under /tmp for one test, removed with it.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include <stdlib.h>

namespace gui_test {

struct temp_dir {
    temp_dir() {
        char name[] = "/tmp/plinthcast-test-XXXXXX";
        if (!mkdtemp(name)) throw std::runtime_error("cannot make a folder under /tmp");
        path = name;
    }
    temp_dir(const temp_dir&) = delete;
    temp_dir& operator=(const temp_dir&) = delete;
    ~temp_dir() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    // Writes `text` to `file` (relative to the folder), making its folders.
    void write(const std::filesystem::path& file, const std::string& text) const {
        std::filesystem::create_directories((path / file).parent_path());
        std::ofstream(path / file, std::ios::binary) << text;
    }
    std::filesystem::path path;
};

}  // namespace gui_test
