/*
 * Turns a picture into the voxel records of a model that repeats it along the depth. img3df maps
 * the pixels to palette indices, stored once for all depths; voxmake picks the solid cells and
 * measures their box; minusmin moves them by given offsets; records() writes the list out layer by
 * layer. The depth of a record is filled in only at that last step, so the stored layers do not
 * grow with the depth.
 */
#include "layers.h"

#include <algorithm>
#include <string>

#include "context.h"
#include "palette.h"

namespace plinthcast {

std::runtime_error depthrange(long long d1) {
    return std::runtime_error("depth " + std::to_string(d1) + " is outside 1 to " +
                              std::to_string(maxdepth));
}

int gridzlen(const grid& ck3d) { return ck3d.layers; }

int gridylen(const grid& ck3d) {
    if (ck3d.layers <= 0) throw std::out_of_range("the layer grid has no layer 0");
    return ck3d.rows;
}

int gridxlen(const grid& ck3d) {
    // Going through gridylen first makes a grid without layers fail with the message about layer
    // 0.
    if (gridylen(ck3d) <= 0) throw std::out_of_range("the layer grid has no row 0");
    return ck3d.cols;
}

grid img3df(const context& ctx, const picture::image& img2df, int xlen, int ylen, int d1) {
    // The signs are tested first, so the casts to an unsigned type see no negative number.
    if (xlen < 0 || ylen < 0 || static_cast<std::size_t>(xlen) > img2df.width ||
        static_cast<std::size_t>(ylen) > img2df.height)
        throw std::invalid_argument("img3df: " + std::to_string(xlen) + " x " +
                                    std::to_string(ylen) + " exceeds the picture");
    grid ck3d;
    if (d1 <= 0) return ck3d;  // a grid without layers
    ck3d.layers = d1;
    ck3d.rows = ylen;
    ck3d.cols = xlen;
    ck3d.layer.reserve(static_cast<std::size_t>(xlen) * static_cast<std::size_t>(ylen));
    for (int y = 0; y < ylen; ++y) {
        const std::uint8_t* row =
            img2df.rgba.data() + static_cast<std::size_t>(y) * img2df.width * 4;
        for (int x = 0; x < xlen; ++x) {
            // Mirrors the row within its first xlen pixels: with xlen 3, cell 0 takes pixel 2 and
            // cell 2 takes pixel 0.
            const std::uint8_t* px = row + static_cast<std::size_t>(xlen - 1 - x) * 4;
            int cid = 0;
            // With the default limit of 31, alpha 31 leaves the cell at index 0 and alpha 32 looks
            // its colour up.
            if (px[3] > ctx.limitalpha) cid = getcolindex(ctx, tocol({px, 4}));
            // Must come before the cast to a byte, which would turn 256 into 0.
            if (cid > 255) throw std::length_error("the picture has more than 255 colours");
            ck3d.layer.push_back(static_cast<std::uint8_t>(cid));
        }
    }
    return ck3d;
}

voxlist voxmake(const context& ctx, const grid& ck3d, int xlen, int ylen, int zlen) {
    const auto solid = [&](int z, int y, int x) {
        return geta(ctx, ck3d.at(z, y, x)) > ctx.limitalpha;
    };
    const auto enclosed = [&](int z, int y, int x) {
        // The bounds are tested first, so no neighbour outside the grid is read; a cell on the
        // border never counts as enclosed.
        return x > 0 && y > 0 && z > 0 && x < xlen - 1 && y < ylen - 1 && z < zlen - 1 &&
               solid(z - 1, y, x) && solid(z + 1, y, x) && solid(z, y - 1, x) &&
               solid(z, y + 1, x) && solid(z, y, x - 1) && solid(z, y, x + 1);
    };

    // Record fields are bytes; the size limits keep x and z below 255.
    if (xlen > 256 || ylen > 256)
        throw std::invalid_argument("voxmake: " + std::to_string(xlen) + " x " +
                                    std::to_string(ylen) + " cells do not fit voxel records");
    voxlist out;
    if (zlen <= 0) return out;
    out.zlen = zlen;
    // Inner layers are all alike too; layer 1 stands for them.
    out.hasinner = ctx.removehide && zlen >= 3;
    // From three layers up, layer 1 has a neighbour on both sides.
    for (int y = 0; y < ylen; ++y) {
        for (int x = 0; x < xlen; ++x) {
            if (!solid(0, y, x)) continue;
            // Picture rows run downwards and z upwards: with ylen 10, row 0 gets z = 9. The 0 is a
            // placeholder for y, which records() sets.
            const voxrec r{static_cast<std::uint8_t>(x), 0, static_cast<std::uint8_t>(ylen - 1 - y),
                           ck3d.at(0, y, x)};
            out.outer.push_back(r);
            if (out.hasinner && !enclosed(1, y, x)) out.inner.push_back(r);
        }
    }
    // Comes before the depth check, so a picture without solid cells gives an empty list at any
    // depth.
    if (out.outer.empty()) return voxlist{};
    if (zlen > maxdepth) throw depthrange(zlen);

    // The first and last layers are whole, so they span the box on every axis.
    for (const voxrec& r : out.outer) {
        out.minx = std::min<int>(out.minx, r.x);
        out.maxx = std::max<int>(out.maxx, r.x);
        out.minz = std::min<int>(out.minz, r.z);
        out.maxz = std::max<int>(out.maxz, r.z);
    }
    out.miny = 0;
    out.maxy = zlen - 1;
    return out;
}

voxlist minusmin(voxlist vtx, int minx, int miny, int minz) {
    for (std::vector<voxrec>* layer : {&vtx.outer, &vtx.inner})
        for (voxrec& r : *layer) {
            r.x = static_cast<std::uint8_t>(r.x - minx);
            r.z = static_cast<std::uint8_t>(r.z - minz);
        }
    // The layers hold no real y, so the depth offset is kept once for the whole list.
    vtx.ymove += miny;
    return vtx;
}

std::size_t voxlist::size() const {
    std::size_t n = 0;
    for (int z = 0; z < zlen; ++z) n += of(z).size();
    return n;
}

std::vector<voxrec> voxlist::records() const {
    std::vector<voxrec> all;
    all.reserve(size());
    for (int z = 0; z < zlen; ++z)
        for (voxrec r : of(z)) {
            r.y = static_cast<std::uint8_t>(yof(z));
            all.push_back(r);
        }
    return all;
}

}  // namespace plinthcast
