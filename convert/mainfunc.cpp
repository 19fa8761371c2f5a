#include "plinthcast.h"

#include <cstdint>
#include <string>
#include <tuple>
#include <utility>

#include "context.h"
#include "imgload.h"
#include "layers.h"
#include "palette.h"
#include "replacefile.h"
#include "voxfile.h"

namespace plinthcast {

namespace {

constexpr std::size_t maxside = 255;

// The first w1 columns; w1 of 0 or less, or at least the width, keeps all.
picture::image cropfront(picture::image img, int w1) {
    if (w1 <= 0 || static_cast<std::size_t>(w1) >= img.width) return img;
    const std::size_t w = static_cast<std::size_t>(w1);
    picture::image front{w, img.height, {}};
    front.rgba.reserve(w * img.height * 4);
    for (std::size_t y = 0; y < img.height; ++y) {
        // With width 10 and w1 of 3, row 2 starts at byte 2 * 10 * 4 = 80, and 12 bytes are taken.
        const auto row = img.rgba.begin() + static_cast<std::ptrdiff_t>(y * img.width * 4);
        front.rgba.insert(front.rgba.end(), row, row + static_cast<std::ptrdiff_t>(w * 4));
    }
    return front;
}

// A front part wider, or a picture taller, than 255 pixels; width first.
void refuseoversize(const picture::dimensions& size, int w1, const std::string& picpath) {
    const std::size_t frontw =
        w1 > 0 && static_cast<std::size_t>(w1) < size.width ? static_cast<std::size_t>(w1) : size.width;
    if (frontw > maxside)
        throw oversize("the front part of '" + picpath + "' is " + std::to_string(frontw) +
                       " pixels wide, over 255");
    if (size.height > maxside)
        throw oversize("'" + picpath + "' is " + std::to_string(size.height) +
                       " pixels tall, over 255");
}

}  // namespace

std::string mainfunc(const std::string& picpath, const std::string& voxpath, int w1, int d1,
                     bool removehide) {
    context ctx;
    ctx.removehide = removehide;

    // Refused from the header, so that a picture that will be refused costs no
    // decoding; the colours are still reduced over the whole picture, before the crop.
    picture::image imgbufpic = imgload(
        picpath, [&](const picture::dimensions& size) { refuseoversize(size, w1, picpath); });
    const bool cropped = w1 > 0 && static_cast<std::size_t>(w1) < imgbufpic.width;
    picture::image imgfront = cropfront(std::move(imgbufpic), w1);
    std::tie(ctx.col, ctx.colindex) = getpalette(imgfront);
    // The decoded size is the header's; checked again so that the sides surely fit an int.
    refuseoversize({imgfront.width, imgfront.height}, 0, picpath);
    const int img1w = static_cast<int>(imgfront.width);
    const int img1h = static_cast<int>(imgfront.height);

    // Only one layer is stored whatever the depth, so an absurd depth costs nothing
    // here; it is refused when the dimensions are read back or by voxmake.
    const grid ck3d = img3df(ctx, imgfront, img1w, img1h, d1);
    const int zlen = gridzlen(ck3d);
    if (zlen <= 0) throw depthrange(d1);
    const int ylen = gridylen(ck3d);
    const int xlen = gridxlen(ck3d);

    voxlist vox = voxmake(ctx, ck3d, xlen, ylen, zlen);
    if (vox.size() == 0)
        throw std::runtime_error(
            "the picture '" + picpath + "' has no pixel with alpha above " +
            std::to_string(ctx.limitalpha) +
            (cropped ? " in its first " + std::to_string(img1w) + " columns" : std::string()));
    const std::int64_t sizex = std::int64_t{vox.maxx} - vox.minx + 1;
    const std::int64_t sizey = std::int64_t{vox.maxy} - vox.miny + 1;
    const std::int64_t sizez = std::int64_t{vox.maxz} - vox.minz + 1;
    const int minx = vox.minx, miny = vox.miny, minz = vox.minz;
    voxlist vtx = minusmin(std::move(vox), minx, miny, minz);

    const voxfile buf = assemble(ctx, std::move(vtx), sizex, sizey, sizez);
    replacefile(voxpath, buf.size(), [&](const byteswriter& out) { buf.write(out); });
    return voxpath;
}

}  // namespace plinthcast
