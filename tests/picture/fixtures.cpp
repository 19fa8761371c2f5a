/*
 * Builds image files in memory, valid by default but easy to make contradictory, since sizes and
 * depths are mostly written as the caller gives them. PNGs with pixels go through libspng, while
 * single chunks, the header-only PNG, bitmaps and icons are assembled from the byte-order helpers.
 * An icon is made in two steps: `bitmap` or a PNG supplies an entry's data, and `ico` puts the
 * directory in front. The functions share no state, and the checks they do make report failure by
 * throwing.
 */
#include "fixtures.h"

#include <spng.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <stdexcept>

namespace fixtures {

namespace {

// The bitwise, low-bit-first CRC-32 that PNG uses: the register starts as all ones and is inverted
// at the end, so empty input gives 0.
std::uint32_t crc32(const std::uint8_t* p, std::size_t n) {
    std::uint32_t c = 0xffffffffu;
    for (std::size_t i = 0; i < n; ++i) {
        c ^= p[i];
        // `0u - (c & 1)` is all ones when the bit about to be shifted out is set and 0 otherwise,
        // so the polynomial is applied only for a set bit.
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xedb88320u & (0u - (c & 1)));
    }
    return ~c;
}

// libspng returns 0 for success; `what` names the step that failed in the message.
void check(int rc, const char* what) {
    if (rc != 0) throw std::runtime_error(std::string(what) + ": " + spng_strerror(rc));
}

}  // namespace

void put_be32(bytes& out, std::uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<std::uint8_t>(v >> s));
}

// Bits above the low 16 are dropped without an error, which `put_le32` avoids by passing each half
// separately.
void put_le16(bytes& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void put_le32(bytes& out, std::uint32_t v) {
    put_le16(out, v & 0xffff);
    put_le16(out, v >> 16);
}

bytes png(const png_spec& spec) {
    // The deleter frees the context on the throwing paths through `check` as well.
    std::unique_ptr<spng_ctx, decltype(&spng_ctx_free)> ctx(spng_ctx_new(SPNG_CTX_ENCODER),
                                                           spng_ctx_free);
    spng_set_option(ctx.get(), SPNG_ENCODE_TO_BUFFER, 1);
    spng_ihdr ihdr{};
    ihdr.width = spec.width;
    ihdr.height = spec.height;
    ihdr.color_type = spec.color_type;
    ihdr.bit_depth = spec.bit_depth;
    ihdr.interlace_method = spec.interlaced ? SPNG_INTERLACE_ADAM7 : SPNG_INTERLACE_NONE;
    check(spng_set_ihdr(ctx.get(), &ihdr), "IHDR");
    // Zeroed once and then filled by either the palette or the transparent colour below.
    spng_trns trns{};
    if (!spec.palette.empty()) {
        spng_plte plte{};
        plte.n_entries = static_cast<std::uint32_t>(spec.palette.size());
        for (std::size_t i = 0; i < spec.palette.size(); ++i) {
            plte.entries[i] = {spec.palette[i].r, spec.palette[i].g, spec.palette[i].b, 255};
            // The count ends at the last entry that is not opaque, as PNG treats palette entries
            // beyond the tRNS data as opaque. Alphas 255, 0, 255 give a count of 2, and an
            // all-opaque palette gets no tRNS chunk.
            if (spec.palette[i].a != 255) trns.n_type3_entries = static_cast<std::uint32_t>(i + 1);
            trns.type3_alpha[i] = spec.palette[i].a;
        }
        check(spng_set_plte(ctx.get(), &plte), "PLTE");
        if (trns.n_type3_entries) check(spng_set_trns(ctx.get(), &trns), "tRNS");
    }
    // One value is a grey level and three are RGB; a list of any other length adds nothing.
    if (spec.trns_colour.size() == 1) {
        trns.gray = spec.trns_colour[0];
        check(spng_set_trns(ctx.get(), &trns), "tRNS");
    } else if (spec.trns_colour.size() == 3) {
        trns.red = spec.trns_colour[0];
        trns.green = spec.trns_colour[1];
        trns.blue = spec.trns_colour[2];
        check(spng_set_trns(ctx.get(), &trns), "tRNS");
    }
    bytes raw = spec.raw;
    // Finalizing also writes the closing IEND chunk, so the buffer fetched next is a complete
    // file.
    check(spng_encode_image(ctx.get(), raw.data(), raw.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE),
          "encode");
    std::size_t len = 0;
    int err = 0;
    void* out = spng_get_png_buffer(ctx.get(), &len, &err);
    check(err, "PNG buffer");
    bytes file(static_cast<std::uint8_t*>(out), static_cast<std::uint8_t*>(out) + len);
    // libspng hands the buffer over to the caller, who must release it with free; the bytes have
    // been copied by now.
    std::free(out);
    return file;
}

// `type` must have four characters, since the CRC range below counts on it.
bytes chunk(const std::string& type, const bytes& data) {
    bytes out;
    out.reserve(12 + data.size());  // without it GCC 12 at -O3 warns falsely of an overflow
    put_be32(out, static_cast<std::uint32_t>(data.size()));
    out.insert(out.end(), type.begin(), type.end());
    out.insert(out.end(), data.begin(), data.end());
    // The CRC covers type and data but not the length, hence the start at offset 4. The length
    // field in turn counts the data alone.
    put_be32(out, crc32(out.data() + 4, data.size() + 4));
    return out;
}

bytes insert_before(const bytes& file, const std::string& before, const bytes& extra) {
    // Chunks start after the 8-byte signature. The bound keeps the length and type of the current
    // chunk readable.
    for (std::size_t at = 8; at + 8 <= file.size();) {
        if (std::equal(before.begin(), before.end(), file.begin() + static_cast<long>(at) + 4)) {
            bytes out(file.begin(), file.begin() + static_cast<long>(at));
            out.insert(out.end(), extra.begin(), extra.end());
            out.insert(out.end(), file.begin() + static_cast<long>(at), file.end());
            return out;
        }
        // Steps over length, type, data and CRC: an IHDR at 8 has 13 data bytes, so the next chunk
        // is at 8 + 12 + 13 = 33.
        at += 12 + (std::uint32_t{file[at]} << 24 | std::uint32_t{file[at + 1]} << 16 |
                    std::uint32_t{file[at + 2]} << 8 | file[at + 3]);
    }
    throw std::invalid_argument("insert_before: no " + before + " chunk");
}

bytes png_header_only(std::uint32_t width, std::uint32_t height) {
    bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    bytes ihdr;
    put_be32(ihdr, width);
    put_be32(ihdr, height);
    // Bit depth 8 and the colour type, then zero for compression, filter and interlace method.
    ihdr.insert(ihdr.end(), {8, SPNG_COLOR_TYPE_TRUECOLOR_ALPHA, 0, 0, 0});
    bytes c = chunk("IHDR", ihdr);
    out.insert(out.end(), c.begin(), c.end());
    return out;
}

bytes bitmap(std::uint32_t width, std::uint32_t height, unsigned bits,
             const std::vector<rgba>& pixels, const std::vector<rgba>& palette, bool mask_only) {
    if (pixels.size() != std::size_t{width} * height)
        throw std::invalid_argument("bitmap: pixel count");
    // Rows are padded to whole 32-bit words: 3 pixels of 24 bits are 72 bits and take 12 bytes.
    // The mask has one bit per pixel and its own padding, so 3 pixels take 4 bytes.
    std::size_t row_bytes = (width * bits + 31) / 32 * 4;
    std::size_t mask_row_bytes = (width + 31) / 32 * 4;
    bytes out;
    put_le32(out, 40);
    put_le32(out, width);
    // Icons store twice the height, counting the colour rows and the mask rows together.
    put_le32(out, height * 2);
    put_le16(out, 1);
    put_le16(out, bits);
    put_le32(out, 0);
    put_le32(out, static_cast<std::uint32_t>(row_bytes * height));
    put_le32(out, 2834);
    put_le32(out, 2834);
    put_le32(out, static_cast<std::uint32_t>(palette.size()));
    put_le32(out, 0);
    for (const rgba& c : palette) out.insert(out.end(), {c.b, c.g, c.r, 0});

    // Both buffers start zeroed, which the `|=` writes below rely on and which leaves the padding
    // 0.
    bytes rows(row_bytes * height), mask(mask_row_bytes * height);
    for (std::uint32_t y = 0; y < height; ++y) {
        std::uint8_t* row = rows.data() + (height - 1 - y) * row_bytes;
        std::uint8_t* mrow = mask.data() + (height - 1 - y) * mask_row_bytes;
        for (std::uint32_t x = 0; x < width; ++x) {
            const rgba& c = pixels[y * width + x];
            // The leftmost pixel is the highest bit, so x = 2 sets 0x20. The mask is written at
            // every depth, including 32 bits.
            if (c.a == 0) mrow[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
            if (bits >= 24) {
                std::uint8_t* p = row + x * (bits / 8);
                p[0] = c.b;
                p[1] = c.g;
                p[2] = c.r;
                if (bits == 32) p[3] = mask_only ? 0 : c.a;
                continue;
            }
            // Alpha is ignored in the match, and the first of several equal colours wins.
            auto found = std::find_if(palette.begin(), palette.end(), [&](const rgba& e) {
                return e.r == c.r && e.g == c.g && e.b == c.b;
            });
            if (found == palette.end()) throw std::invalid_argument("bitmap: colour not in palette");
            unsigned index = static_cast<unsigned>(found - palette.begin());
            std::size_t bit = std::size_t{x} * bits;
            // Packs from the high bits down: at 4 bits, x = 0 shifts by 4 and x = 1 by 0, sharing
            // one byte.
            row[bit / 8] |= static_cast<std::uint8_t>(index << (8 - bits - bit % 8));
        }
    }
    out.insert(out.end(), rows.begin(), rows.end());
    out.insert(out.end(), mask.begin(), mask.end());
    return out;
}

bytes ico(const std::vector<ico_entry>& entries) {
    bytes out;
    put_le16(out, 0);
    put_le16(out, 1);
    put_le16(out, static_cast<std::uint32_t>(entries.size()));
    // Offsets count from the start of the file, past the 6-byte header and 16 bytes per entry, so
    // a single image starts at 22. The data must be appended in entry order to match them.
    std::size_t offset = 6 + 16 * entries.size();
    for (const ico_entry& e : entries) {
        out.insert(out.end(), {e.width, e.height, 0, 0});
        put_le16(out, 1);
        put_le16(out, e.bits);
        put_le32(out, static_cast<std::uint32_t>(e.data.size()));
        put_le32(out, static_cast<std::uint32_t>(offset));
        offset += e.data.size();
    }
    for (const ico_entry& e : entries) out.insert(out.end(), e.data.begin(), e.data.end());
    return out;
}

}  // namespace fixtures
