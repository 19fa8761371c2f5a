// Writes a file whole or not at all.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace plinthcast {

// Writes `parts`, in order, to a new temporary file in `path`'s folder and renames
// it over `path` once everything is written and closed. On any failure the
// temporary file is removed, an existing file at `path` stays as it was, and a
// std::system_error names `path` and the file system's reason.
void replacefile(const std::string& path, const std::vector<std::span<const std::uint8_t>>& parts);

}  // namespace plinthcast
