// A folder of its own under /tmp for one test, removed with it.
#pragma once

#include <filesystem>
#include <string>

#include <stdlib.h>

namespace gui_test {

struct temp_dir {
    temp_dir() {
        char name[] = "/tmp/plinthcast-input-XXXXXX";
        if (char* made = mkdtemp(name)) path = made;
    }
    temp_dir(const temp_dir&) = delete;
    temp_dir& operator=(const temp_dir&) = delete;
    ~temp_dir() {
        std::error_code ec;
        if (!path.empty()) std::filesystem::remove_all(path, ec);
    }
    std::string path;  // empty when it could not be made
};

}  // namespace gui_test
