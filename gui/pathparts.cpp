#include "pathparts.h"

namespace gui {

std::string folder_part(const std::string&) { return {}; }
std::string file_name(const std::string& path) { return path; }
std::string extension(const std::string&) { return {}; }

}  // namespace gui
