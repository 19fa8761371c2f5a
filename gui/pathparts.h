// Folder part, file name and extension of a path text, by either system's
// rules. Both sets work on every platform; without a set named, the program's
// own system decides: Windows rules on Windows, POSIX rules elsewhere.
#pragma once

#include <string>

namespace gui {

// Windows: "/" and "\" both separate folders, and a drive ("C:") or a network
// share ("//server/share") at the start belongs to the folder part.
// POSIX: only "/" separates; "\" and ":" are ordinary characters of a name.
enum class path_rules { windows, posix };

#ifdef _WIN32
inline constexpr path_rules native_rules = path_rules::windows;
#else
inline constexpr path_rules native_rules = path_rules::posix;
#endif

// Everything before the file name, without the separators at its end unless
// they are a root ("C:/", "/", "//server/share/").
std::string folder_part(const std::string& path, path_rules rules = native_rules);
// Everything after the last separator, or after the drive when there is none.
std::string file_name(const std::string& path, path_rules rules = native_rules);
// The file name's last dot and what follows, when something other than a dot
// comes before that dot; else empty.
std::string extension(const std::string& path, path_rules rules = native_rules);
// The file name without its extension.
std::string file_stem(const std::string& path, path_rules rules = native_rules);

}  // namespace gui
