// Writes a file whole or not at all.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>

namespace plinthcast {

// Hands bytes on to be written, in order.
using byteswriter = std::function<void(std::span<const std::uint8_t>)>;

// Writes what `fill` hands to its writer to a new temporary file in `path`'s folder and renames
// it over `path` once everything is written and closed. On any failure the
// temporary file is removed, an existing file at `path` stays as it was, and a
// std::system_error names `path` and the file system's reason.
void replacefile(const std::string& path, const std::function<void(const byteswriter&)>& fill);

}  // namespace plinthcast
