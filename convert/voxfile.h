// The .vox model file (version 150: MAIN, SIZE, XYZI, RGBA), byte for byte.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "layers.h"

namespace plinthcast {

struct context;

using bytes = std::vector<std::uint8_t>;

// `n` as an unsigned 32-bit little-endian integer ('I', 0 to 4294967295) or as one
// byte ('B', 0 to 255); a value outside the range throws std::out_of_range.
bytes bytes16(char t, std::int64_t n);

// The four character codes of a chunk id.
bytes tobary(char c1, char c2, char c3, char c4);

// A 12-byte chunk header: id, content size `numb`, children size 0.
bytes tobary2(std::int64_t numb, char c1, char c2, char c3, char c4);

// The whole file in file order. The voxel records, nearly all of a large file,
// are kept as they lie in memory (4 bytes each: x, y, z, colour index) rather
// than copied into a second buffer of the same size.
struct voxfile {
    bytes head;               // "VOX ", version, MAIN, SIZE, XYZI header and count
    std::vector<voxrec> vtx;  // the XYZI records
    bytes tail;               // the RGBA chunk

    std::vector<std::span<const std::uint8_t>> parts() const;
    std::size_t size() const;
};

// Packs every value of the file, each range-tested, before any file is touched.
voxfile assemble(const context& ctx, std::vector<voxrec> vtx, std::int64_t sizex,
                 std::int64_t sizey, std::int64_t sizez);

}  // namespace plinthcast
