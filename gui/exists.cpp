#include "exists.h"

#include <filesystem>
#include <system_error>

namespace gui {

bool anything_at(const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // The link itself, not its target: a name that is taken is taken.
    fs::file_status st = fs::symlink_status(fs::path(std::u8string(path.begin(), path.end())), ec);
    return !ec && fs::exists(st);
}

}  // namespace gui
