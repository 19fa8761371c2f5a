// Folder part, file name and extension of a path text, by Windows path rules on
// every platform: the same text splits the same way wherever the program runs.
#pragma once

#include <string>

namespace gui {

// Everything before the file name, without the separators at its end unless
// they are a root ("C:/", "/", "//server/share/").
std::string folder_part(const std::string& path);
// Everything after the last separator, or after the drive when there is none.
std::string file_name(const std::string& path);
// The file name's last dot and what follows, when something other than a dot
// comes before that dot; else empty.
std::string extension(const std::string& path);
// The file name without its extension.
std::string file_stem(const std::string& path);

}  // namespace gui
