// The process's working folder moved for one scope, where relative paths such
// as a bare picture name are read and written; put back at the end of scope.
#pragma once

#include <filesystem>
#include <system_error>

namespace gui_test {

struct working_folder {
    explicit working_folder(const std::filesystem::path& folder) : before(std::filesystem::current_path()) {
        std::filesystem::current_path(folder);
    }
    working_folder(const working_folder&) = delete;
    working_folder& operator=(const working_folder&) = delete;
    ~working_folder() {
        std::error_code ec;
        std::filesystem::current_path(before, ec);
    }
    std::filesystem::path before;
};

}  // namespace gui_test
