// The integer value of a number field's text.
#pragma once

#include <string>

namespace gui {

// Optional sign, decimal digits, white space around ignored, a single underscore
// allowed between two digits; anything else, empty or blank text included,
// throws std::invalid_argument. Values beyond int are clamped to its limits.
int field_integer(const std::string& text);

}  // namespace gui
