// Folder part, file name and extension of a path text, by Windows path rules on
// every platform.
#pragma once

#include <string>

namespace gui {

std::string folder_part(const std::string& path);
std::string file_name(const std::string& path);
std::string extension(const std::string& path);

}  // namespace gui
