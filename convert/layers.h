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

struct voxlist {
    std::vector<voxrec> vtx;
    int minx = 99999999, miny = 99999999, minz = 99999999;
    int maxx = 0, maxy = 0, maxz = 0;
};

// Pixels with alpha above ctx.limitalpha become their palette index, others 0.
grid img3df(const context& ctx, const picture::image& img2df, int xlen, int ylen, int d1);

// One record per solid cell, layer by layer, rows top to bottom, x ascending;
// with ctx.removehide, cells whose six face neighbours are all solid are dropped.
// Throws when there are voxels and zlen is above maxdepth.
voxlist voxmake(const context& ctx, const grid& ck3d, int xlen, int ylen, int zlen);

// Moves every record by the lower bounds; order and colours unchanged.
std::vector<voxrec> minusmin(std::vector<voxrec> vtx, int minx, int miny, int minz);

// The error for a depth outside 1 to maxdepth.
std::runtime_error depthrange(long long d1);

}  // namespace plinthcast
