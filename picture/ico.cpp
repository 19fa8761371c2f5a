/*
 * Picks one image out of an icon file and either reports its size or decodes it to RGBA. Both
 * entry points take the same path: the directory is searched for the best entry, its byte range is
 * checked against the file, and the data goes to the PNG functions if it starts with the PNG
 * signature, otherwise to the bitmap code here. The directory code reads the file header without a
 * length check, so is_ico must have accepted the bytes first. Bad input leaves as an exception.
 */
#include "formats.h"

#include <array>

namespace picture {

namespace {

constexpr std::size_t header_size = 6;
constexpr std::size_t entry_size = 16;
constexpr std::size_t bitmap_header_size = 40;

// Little-endian: the bytes 0x34 0x12 give 0x1234. There is no bounds check, so a caller must know
// that the bytes exist.
std::uint32_t u16(std::span<const std::uint8_t> b, std::size_t at) {
    return b[at] | std::uint32_t{b[at + 1]} << 8;
}

std::uint32_t u32(std::span<const std::uint8_t> b, std::size_t at) {
    return u16(b, at) | u16(b, at + 2) << 16;
}

// Signed, so that a negative width or height is seen as such and refused, not taken for a huge
// one.
std::int32_t s32(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::int32_t>(u32(b, at));
}

[[noreturn]] void damaged(const std::string& name, const std::string& reason) {
    fail(name, "damaged ICO data: " + reason);
}

struct entry {
    std::size_t area;
    std::uint32_t bit_count;
    std::uint32_t size;
    std::uint32_t offset;
};

entry read_entry(std::span<const std::uint8_t> b, std::size_t at) {
    // A width or height of 0 in the directory stands for 256.
    std::size_t w = b[at] ? b[at] : 256;
    std::size_t h = b[at + 1] ? b[at + 1] : 256;
    // The area serves only to rank entries. The size that is reported and decoded comes from the
    // image's own header.
    return {w * h, u16(b, at + 6), u32(b, at + 8), u32(b, at + 12)};
}

// The largest image; among equally large ones the deepest, then the first.
entry choose(std::span<const std::uint8_t> bytes, const std::string& name) {
    std::size_t count = u16(bytes, 4);
    // Three images, for example, need 6 + 3 * 16 = 54 bytes. Once this holds, read_entry cannot
    // run past the end.
    if (bytes.size() < header_size + count * entry_size)
        damaged(name, "the directory of " + std::to_string(count) +
                          " images runs past the end of the file");
    // Needs a count of at least 1, which is_ico has checked.
    entry best = read_entry(bytes, header_size);
    for (std::size_t i = 1; i < count; ++i) {
        entry e = read_entry(bytes, header_size + i * entry_size);
        // Both comparisons are strict, so an equal later entry does not replace an earlier one. Of
        // 16x16 at 32 bits, 48x48 at 8 and 48x48 at 32, the last wins.
        if (e.area > best.area || (e.area == best.area && e.bit_count > best.bit_count)) best = e;
    }
    return best;
}

// The fields of a bitmap's header that decoding uses, checked.
struct bitmap_header {
    std::uint32_t info_size;
    std::size_t width;
    std::size_t height;
    std::uint32_t bit_count;
    std::uint32_t colours_used;
};

bitmap_header read_bitmap_header(std::span<const std::uint8_t> dib, const std::string& name) {
    // Must come first: the fields below are read at fixed offsets within these 40 bytes.
    if (dib.size() < bitmap_header_size) damaged(name, "the bitmap header is cut off");
    std::uint32_t info_size = u32(dib, 0);
    std::int32_t width = s32(dib, 4);
    std::int32_t double_height = s32(dib, 8);
    std::uint32_t bit_count = u16(dib, 14);
    std::uint32_t compression = u32(dib, 16);
    // Longer headers are accepted. The upper bound also keeps dib.size() - info_size in
    // decode_bitmap from wrapping.
    if (info_size < bitmap_header_size || info_size > dib.size())
        damaged(name, "bitmap header size " + std::to_string(info_size));
    // A height of 1 would halve to no rows at all, and a width of 0 would make decode_bitmap
    // divide by a row size of 0.
    if (width <= 0 || double_height <= 1)
        damaged(name, "bitmap of " + std::to_string(width) + " x " +
                          std::to_string(double_height) + " pixels");
    if (compression != 0)
        fail(name, "compressed icon bitmaps (compression " + std::to_string(compression) +
                       ") are not supported");
    if (bit_count != 1 && bit_count != 4 && bit_count != 8 && bit_count != 24 && bit_count != 32)
        fail(name, "icon bitmaps of " + std::to_string(bit_count) + " bits per pixel are not supported");

    std::size_t w = static_cast<std::size_t>(width);
    // The stored height counts the colour rows and the mask rows together: 64 means a picture 32
    // pixels tall.
    std::size_t h = static_cast<std::size_t>(double_height) / 2;
    check_size(w, h, name);
    return {info_size, w, h, bit_count, u32(dib, 32)};
}

// A bitmap stored as in an icon: colour rows then the 1-bit AND mask, both
// bottom row first, each row filled up to a multiple of 4 bytes.
image decode_bitmap(std::span<const std::uint8_t> dib, const std::string& name) {
    const auto [info_size, w, h, bit_count, colours_used] = read_bitmap_header(dib, name);

    // The colour table: 2^bits entries unless "colours used" names fewer; deeper
    // bitmaps may carry an unused one of "colours used" entries.
    std::array<std::array<std::uint8_t, 3>, 256> table{};  // missing entries stay black
    std::size_t entries = colours_used;
    // At 8 bits, 0 becomes 256 and 16 stays 16; at 1 bit, 5 is cut to 2.
    if (bit_count <= 8 && (entries == 0 || entries > (std::size_t{1} << bit_count)))
        entries = std::size_t{1} << bit_count;
    if ((dib.size() - info_size) / 4 < entries) damaged(name, "the colour table is cut off");
    // Entries are stored as blue, green, red and an unused byte, hence the reversed order.
    if (bit_count <= 8)
        for (std::size_t i = 0, e = info_size; i < entries; ++i, e += 4)
            table[i] = {dib[e + 2], dib[e + 1], dib[e]};
    std::size_t at = info_size + entries * 4;

    // Five pixels of 24 bits are 120 bits: (120 + 31) / 32 * 4 = 16 bytes, of which 15 hold
    // pixels.
    std::size_t row_bytes = (w * bit_count + 31) / 32 * 4;
    std::size_t mask_row_bytes = (w + 31) / 32 * 4;
    if ((dib.size() - at) / row_bytes < h) damaged(name, "the bitmap's pixel rows are cut off");
    std::span<const std::uint8_t> rows = dib.subspan(at, row_bytes * h);
    // The mask counts only if all its rows are there; a partial one is ignored.
    std::span<const std::uint8_t> mask = dib.subspan(at + rows.size());
    // Some writers leave the mask out; the picture is then opaque.
    bool has_mask = mask.size() / mask_row_bytes >= h;

    image img;
    img.width = w;
    img.height = h;
    img.rgba.resize(w * h * 4);
    bool any_alpha = false;
    for (std::size_t y = 0; y < h; ++y) {
        std::span<const std::uint8_t> row = rows.subspan((h - 1 - y) * row_bytes, row_bytes);
        std::uint8_t* out = img.rgba.data() + y * w * 4;
        for (std::size_t x = 0; x < w; ++x, out += 4) {
            if (bit_count >= 24) {
                std::size_t p = x * (bit_count / 8);
                out[0] = row[p + 2];
                out[1] = row[p + 1];
                out[2] = row[p];
                out[3] = bit_count == 32 ? row[p + 3] : 255;
                any_alpha = any_alpha || out[3] != 0;
            } else {
                std::size_t bit = x * bit_count;
                // The leftmost pixel sits in the highest bits. At 4 bits, x = 1 starts at bit 4,
                // so the shift is 0 and the low half of the byte is taken. The index stays below
                // 2^bit_count and so inside the table.
                unsigned index = (row[bit / 8] >> (8 - bit_count - bit % 8)) & ((1u << bit_count) - 1);
                out[0] = table[index][0];
                out[1] = table[index][1];
                out[2] = table[index][2];
                out[3] = 255;
            }
        }
    }

    // A 32-bit bitmap carries its own opacity, unless every alpha byte is 0:
    // then, as with the shallower depths, the mask decides.
    if (bit_count == 32 && any_alpha) return img;
    if (bit_count == 32) {
        // Made opaque first, because the mask below can only clear pixels.
        for (std::size_t i = 3; i < img.rgba.size(); i += 4) img.rgba[i] = 255;
    }
    if (!has_mask) return img;
    for (std::size_t y = 0; y < h; ++y) {
        std::span<const std::uint8_t> row = mask.subspan((h - 1 - y) * mask_row_bytes, mask_row_bytes);
        std::uint8_t* out = img.rgba.data() + y * w * 4;
        for (std::size_t x = 0; x < w; ++x)
            if (row[x / 8] & (0x80 >> (x % 8))) out[x * 4 + 3] = 0;
    }
    return img;
}

// The data of the image that is decoded; refused when it lies outside the file.
std::span<const std::uint8_t> chosen_image(std::span<const std::uint8_t> bytes,
                                           const std::string& name) {
    entry e = choose(bytes, name);
    // Subtracting after the first test cannot wrap, whereas adding the two 32-bit fields could.
    if (e.offset > bytes.size() || e.size > bytes.size() - e.offset)
        damaged(name, "image data at offset " + std::to_string(e.offset) + " with " +
                          std::to_string(e.size) + " bytes runs past the end of the file (" +
                          std::to_string(bytes.size()) + " bytes)");
    return bytes.subspan(e.offset, e.size);
}

}  // namespace

bool is_ico(std::span<const std::uint8_t> bytes) {
    // The length test guards the reads after it. Type 1 marks an icon; a cursor file has 2 and is
    // not accepted.
    return bytes.size() >= header_size && u16(bytes, 0) == 0 && u16(bytes, 2) == 1 &&
           u16(bytes, 4) >= 1;
}

dimensions measure_ico(std::span<const std::uint8_t> bytes, const std::string& name) {
    std::span<const std::uint8_t> data = chosen_image(bytes, name);
    if (is_png(data)) return measure_png(data, name);
    const bitmap_header header = read_bitmap_header(data, name);
    return {header.width, header.height};
}

image decode_ico(std::span<const std::uint8_t> bytes, const std::string& name) {
    std::span<const std::uint8_t> data = chosen_image(bytes, name);
    if (is_png(data)) return decode_png(data, name);
    return decode_bitmap(data, name);
}

}  // namespace picture
