/*
 * Builds a .vox model in memory and streams it out. assemble packs what precedes the voxels, and
 * the palette chunk after them, into byte buffers and takes over the voxel list; write then sends
 * the three parts in file order. Numbers go through bytes16, which throws when one is out of
 * range, so a bad one stops assemble before write is called. Voxels stay without their y until
 * write fills it in, layer by layer.
 */
#include "voxfile.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>

#include "context.h"
#include "palette.h"

namespace plinthcast {

namespace {

void append(bytes& buf, const bytes& more) { buf.insert(buf.end(), more.begin(), more.end()); }

}  // namespace

bytes bytes16(char t, std::int64_t n) {
    if (t != 'I' && t != 'B')
        throw std::invalid_argument(std::string("bytes16: unknown format ") + t);
    const std::int64_t max = t == 'I' ? 4294967295 : 255;
    // The test must come before the casts, which would silently keep only the low bits: 256 as 'B'
    // would become 0.
    if (n < 0 || n > max)
        throw std::out_of_range("value " + std::to_string(n) + " is outside 0 to " +
                                std::to_string(max));
    if (t == 'B') return {static_cast<std::uint8_t>(n)};
    // Lowest byte first: 1076 is 4 * 256 + 52 and becomes 52, 4, 0, 0.
    return {static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n >> 8),
            static_cast<std::uint8_t>(n >> 16), static_cast<std::uint8_t>(n >> 24)};
}

bytes tobary(char c1, char c2, char c3, char c4) {
    return {static_cast<std::uint8_t>(c1), static_cast<std::uint8_t>(c2),
            static_cast<std::uint8_t>(c3), static_cast<std::uint8_t>(c4)};
}

bytes tobary2(std::int64_t numb, char c1, char c2, char c3, char c4) {
    bytes buf = tobary(c1, c2, c3, c4);
    append(buf, bytes16('I', numb));
    append(buf, bytes16('I', 0));
    return buf;
}

void voxfile::write(const byteswriter& out) const {
    out(head);
    // Layers are expanded into a buffer of about 4 MB and handed on together.
    std::size_t cap = std::size_t{1} << 20;
    // A layer is never split between two flushes, so the buffer must hold the largest one.
    for (int z = 0; z < vtx.zlen; ++z) cap = std::max(cap, vtx.of(z).size());
    const std::unique_ptr<voxrec[]> chunk(new voxrec[cap]);
    std::size_t used = 0;
    const auto flush = [&] {
        out({reinterpret_cast<const std::uint8_t*>(chunk.get()), used * sizeof(voxrec)});
        used = 0;
    };
    for (int z = 0; z < vtx.zlen; ++z) {
        const std::vector<voxrec>& from = vtx.of(z);
        if (used + from.size() > cap) flush();
        // The stored records have y 0, so or-ing in a record holding only this
        // layer's y sets it, four bytes at a time.
        const voxrec yonly{0, static_cast<std::uint8_t>(vtx.yof(z)), 0, 0};
        // memcpy reads a record as an integer without breaking the aliasing rules. Both sides of
        // the or are loaded the same way, so the y bytes line up on any byte order.
        std::uint32_t ybits;
        std::memcpy(&ybits, &yonly, sizeof ybits);
        voxrec* to = chunk.get() + used;
        for (std::size_t i = 0; i < from.size(); ++i) {
            std::uint32_t r;
            std::memcpy(&r, &from[i], sizeof r);
            r |= ybits;
            std::memcpy(&to[i], &r, sizeof r);
        }
        used += from.size();
    }
    flush();
    out(bufcary);
}

voxfile assemble(const context& ctx, voxlist vtx, std::int64_t sizex, std::int64_t sizey,
                 std::int64_t sizez) {
    const auto numvoxels = static_cast<std::int64_t>(vtx.size());
    voxfile f;
    bytes& buf = f.head;
    append(buf, tobary('V', 'O', 'X', ' '));
    append(buf, bytes16('I', 150));
    append(buf, tobary('M', 'A', 'I', 'N'));
    append(buf, bytes16('I', 0));
    // Size of the chunks inside MAIN: 24 for SIZE, 16 + 4 * numvoxels for XYZI with its count,
    // 1036 for RGBA.
    append(buf, bytes16('I', 1076 + 4 * numvoxels));
    append(buf, tobary2(12, 'S', 'I', 'Z', 'E'));
    append(buf, bytes16('I', sizex));
    append(buf, bytes16('I', sizey));
    append(buf, bytes16('I', sizez));
    append(buf, tobary2(4 * numvoxels + 4, 'X', 'Y', 'Z', 'I'));
    append(buf, bytes16('I', numvoxels));

    // x, z and colour index are bytes by their type; y is given per layer, so
    // the first layer's (the largest) and the last's (the smallest) are tested.
    if (vtx.zlen > 0) {
        // Called only to throw: write narrows y to a byte with no test of its own.
        bytes16('B', vtx.yof(0));
        bytes16('B', vtx.yof(vtx.zlen - 1));
    }
    f.vtx = std::move(vtx);

    bytes& bufcary = f.bufcary;
    append(bufcary, tobary2(1024, 'R', 'G', 'B', 'A'));
    for (std::size_t k = 0; k < 256; ++k) {
        colour c{0, 0, 0, 0};
        // Colour indices start at 1, hence k + 1; entries past the last colour stay zero to fill
        // the fixed 1024 bytes.
        if (k < ctx.colindex.size()) c = getrgba(ctx, static_cast<int>(k) + 1);
        for (const std::uint8_t v : c) append(bufcary, bytes16('B', v));
    }
    return f;
}

}  // namespace plinthcast
