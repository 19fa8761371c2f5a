// Builds PNG and ICO files byte by byte for the picture reader's tests and the
// fuzzer's seed corpus.
#pragma once

#include "png_write.h"

#include <cstdint>
#include <string>
#include <vector>

namespace fixtures {

using bytes = std::vector<std::uint8_t>;
using testsupport::rgba;

struct png_spec {
    std::uint32_t width, height;
    std::uint8_t color_type, bit_depth;
    bool interlaced = false;
    bytes raw;                       // rows as stored, 16-bit samples in host order
    std::vector<rgba> palette = {};  // colour type 3 only; alpha below 255 goes to tRNS
    std::vector<std::uint16_t> trns_colour = {};  // grey or RGB transparent colour
};

// Encodes with libspng's encoder; throws on an invalid spec.
bytes png(const png_spec& spec);

// One chunk: length, type, data, CRC.
bytes chunk(const std::string& type, const bytes& data);

// `file` with `extra` (whole chunks) inserted before its first chunk of type `before`.
bytes insert_before(const bytes& file, const std::string& before, const bytes& extra);

// Big-endian 32-bit, as PNG stores integers.
void put_be32(bytes& out, std::uint32_t v);

// An IHDR-only PNG (no image data), e.g. to claim a size without providing pixels.
bytes png_header_only(std::uint32_t width, std::uint32_t height);

// A device-independent bitmap as stored in an icon: 40-byte header, colour table
// (bits <= 8), colour rows and AND mask, both bottom row first. `pixels` are top
// row first; a pixel with alpha 0 sets its mask bit. With bits <= 8 each pixel's
// colour must be in `palette`. With `mask_only`, 32-bit alpha bytes are written 0.
bytes bitmap(std::uint32_t width, std::uint32_t height, unsigned bits,
             const std::vector<rgba>& pixels, const std::vector<rgba>& palette = {},
             bool mask_only = false);

struct ico_entry {
    std::uint8_t width, height;  // 0 stands for 256
    std::uint16_t bits;
    bytes data;
};

// An ICO file with the entries' data laid out after the directory.
bytes ico(const std::vector<ico_entry>& entries);

void put_le16(bytes& out, std::uint32_t v);
void put_le32(bytes& out, std::uint32_t v);

}  // namespace fixtures
