// The window icon, kept in the program as the base64 text of an ICO file.
#pragma once

#include <string>

namespace gui {

// Base64 of one 255 x 256, 32-bit ICO file, a line feed after every 64 characters.
extern const std::string icondata;

// Returns icondata unchanged.
const std::string& geticondata();

}  // namespace gui
