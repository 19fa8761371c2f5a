// The .vox model file (version 150: MAIN, SIZE, XYZI, RGBA), byte for byte.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "layers.h"
#include "replacefile.h"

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

// The whole file in file order: everything packed and range-tested, the voxel
// records held compactly (see voxlist) and expanded only as they are written.
struct voxfile {
    bytes head;     // "VOX ", version, MAIN, SIZE, XYZI header and count
    voxlist vtx;    // the XYZI records, 4 bytes each: x, y, z, colour index
    bytes bufcary;  // the RGBA chunk

    std::uint64_t size() const {
        return head.size() + 4 * std::uint64_t{vtx.size()} + bufcary.size();
    }
    void write(const byteswriter& out) const;
};

// Packs every value of the file, each range-tested, before any file is touched.
voxfile assemble(const context& ctx, voxlist vtx, std::int64_t sizex, std::int64_t sizey,
                 std::int64_t sizez);

}  // namespace plinthcast
