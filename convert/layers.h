// The picture extruded into identical layers of palette indices, and the
// voxels collected from them.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <vector>

#include "picture.h"

namespace plinthcast {

struct context;

inline constexpr int maxdepth = 256;

// Index grid `ck3d`: `layers` identical layers of `rows` x `cols` cells, cell
// (z, y, x) showing picture row y, column cols - 1 - x. A cell holds 0 (empty)
// or a palette index. The layers are all equal, so one is stored.
struct grid {
    int layers = 0;
    int rows = 0;
    int cols = 0;
    std::vector<std::uint8_t> layer;  // rows x cols, row-major

    std::uint8_t at(int /*z*/, int y, int x) const {
        return layer[static_cast<std::size_t>(y) * static_cast<std::size_t>(cols) +
                     static_cast<std::size_t>(x)];
    }
};

// Dimensions read back from the grid; a grid without layers has no rows to read.
int gridzlen(const grid& ck3d);
int gridylen(const grid& ck3d);
int gridxlen(const grid& ck3d);

// One voxel in model coordinates. Every field fits a byte: x and z are below
// 255 by the size limits, y below the depth limit 256.
struct voxrec {
    std::uint8_t x, y, z, cid;
    bool operator==(const voxrec&) const = default;
};
static_assert(sizeof(voxrec) == 4, "voxrec is written to the file as it lies in memory");

// The voxel list. All layers hold the same cells, so one layer's records differ
// from another's only in y: the list keeps the records of a first or last layer
// and, when enclosed voxels are dropped, of an inner layer, and gives each layer
// the one that applies. A 255 x 255 x 256 model is 66 MB of records; this is
// 0.5 MB, and the file writer expands it layer by layer.
struct voxlist {
    std::vector<voxrec> outer, inner;  // y left 0
    bool hasinner = false;
    int zlen = 0;
    int ymove = 0;  // taken off every y by minusmin
    int minx = 99999999, miny = 99999999, minz = 99999999;
    int maxx = 0, maxy = 0, maxz = 0;

    // Records of layer z, in order, except for their y, which is yof(z).
    const std::vector<voxrec>& of(int z) const {
        return hasinner && z > 0 && z < zlen - 1 ? inner : outer;
    }
    int yof(int z) const { return zlen - 1 - z - ymove; }
    std::size_t size() const;
    // Every record in order, y set.
    std::vector<voxrec> records() const;
};

// Pixels with alpha above ctx.limitalpha become their palette index, others 0.
grid img3df(const context& ctx, const picture::image& img2df, int xlen, int ylen, int d1);

// One record per solid cell, layer by layer, rows top to bottom, x ascending;
// with ctx.removehide, cells whose six face neighbours are all solid are dropped.
// Throws when there are voxels and zlen is above maxdepth.
voxlist voxmake(const context& ctx, const grid& ck3d, int xlen, int ylen, int zlen);

// Moves every record by the lower bounds; order and colours unchanged.
voxlist minusmin(voxlist vtx, int minx, int miny, int minz);

// The error for a depth outside 1 to maxdepth.
std::runtime_error depthrange(long long d1);

}  // namespace plinthcast
