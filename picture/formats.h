// The decoders behind picture::decode, one per file format.
#pragma once

#include "picture.h"

namespace picture {

bool is_png(std::span<const std::uint8_t> bytes);
bool is_ico(std::span<const std::uint8_t> bytes);

dimensions measure_png(std::span<const std::uint8_t> bytes, const std::string& name);
dimensions measure_ico(std::span<const std::uint8_t> bytes, const std::string& name);

image decode_png(std::span<const std::uint8_t> bytes, const std::string& name);
image decode_ico(std::span<const std::uint8_t> bytes, const std::string& name);

// The error every decoder throws: "cannot read picture '<name>': <reason>".
[[noreturn]] void fail(const std::string& name, const std::string& reason);

// "not enough memory to read picture '<name>'".
[[noreturn]] void out_of_memory(const std::string& name);

// Refuses pictures above max_pixels; called before any pixels are allocated.
void check_size(std::size_t width, std::size_t height, const std::string& name);

}  // namespace picture
