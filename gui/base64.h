// Base64 with the standard alphabet (letters, digits, "+", "/", "=" padding).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace gui {

// Decodes `text`, skipping every character outside the alphabet (line ends);
// decoding stops at the first "=". Throws std::invalid_argument when the
// characters end in the middle of a byte.
std::vector<std::uint8_t> base64_decode(std::string_view text);

// Encodes `bytes` in one unbroken line, padded with "=".
std::string base64_encode(std::span<const std::uint8_t> bytes);

}  // namespace gui
