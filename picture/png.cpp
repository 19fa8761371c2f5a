#include "formats.h"

#include <spng.h>
#include <zlib.h>

#include <algorithm>
#include <memory>

namespace picture {

namespace {

constexpr std::uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

// Ancillary chunks are never used here; these only bound what a damaged or
// hostile file can make the decoder hold in memory.
constexpr std::size_t chunk_size_limit = 64u << 20;
constexpr std::size_t chunk_cache_limit = 64u << 20;

// Deflate cannot expand data more than 1032 times, so a file shorter than its
// pixel data divided by this is cut off; refusing it early saves allocating
// hundreds of megabytes for a few bytes of damaged input.
constexpr std::uint64_t deflate_max_ratio = 1032;

using context = std::unique_ptr<spng_ctx, decltype(&spng_ctx_free)>;

void check(int rc, const std::string& name) {
    if (rc == SPNG_EMEM) out_of_memory(name);
    if (rc != 0) fail(name, std::string("damaged PNG data: ") + spng_strerror(rc));
}

std::uint64_t channels(std::uint8_t color_type) {
    switch (color_type) {
        case SPNG_COLOR_TYPE_TRUECOLOR: return 3;
        case SPNG_COLOR_TYPE_GRAYSCALE_ALPHA: return 2;
        case SPNG_COLOR_TYPE_TRUECOLOR_ALPHA: return 4;
        default: return 1;
    }
}

// Bytes of filtered scanlines a non-interlaced image needs; interlacing only adds.
std::uint64_t scanline_bytes(const spng_ihdr& ihdr) {
    std::uint64_t bits = std::uint64_t{ihdr.width} * channels(ihdr.color_type) * ihdr.bit_depth;
    return std::uint64_t{ihdr.height} * (1 + (bits + 7) / 8);
}

std::uint32_t be32(std::span<const std::uint8_t> b, std::size_t at) {
    return std::uint32_t{b[at]} << 24 | std::uint32_t{b[at + 1]} << 16 |
           std::uint32_t{b[at + 2]} << 8 | b[at + 3];
}

// The CRC-32 that a chunk carries over its type and data: zlib's, as libspng uses.
std::uint32_t chunk_crc(std::span<const std::uint8_t> bytes) {
    return static_cast<std::uint32_t>(::crc32(0, bytes.data(), static_cast<uInt>(bytes.size())));
}

// A decoder that has read the signature and the header, and nothing more.
struct opened {
    context ctx;
    spng_ihdr ihdr;
};

opened open_png(std::span<const std::uint8_t> bytes, const std::string& name) {
    context ctx(spng_ctx_new(0), spng_ctx_free);
    if (!ctx) out_of_memory(name);
    check(spng_set_png_buffer(ctx.get(), bytes.data(), bytes.size()), name);
    check(spng_set_chunk_limits(ctx.get(), chunk_size_limit, chunk_cache_limit), name);
    // A damaged chunk that is not needed for the pixels is dropped, not fatal.
    check(spng_set_crc_action(ctx.get(), SPNG_CRC_ERROR, SPNG_CRC_DISCARD), name);

    // The size is refused from the header's fields before libspng judges them,
    // so that every oversize picture gets the same message.
    if (bytes.size() >= 24 && std::equal(bytes.begin() + 12, bytes.begin() + 16, "IHDR"))
        check_size(be32(bytes, 16), be32(bytes, 20), name);
    spng_ihdr ihdr{};
    check(spng_get_ihdr(ctx.get(), &ihdr), name);
    // libspng checks a chunk's checksum only once it reads the next chunk; the
    // header's is checked here, before its size is relied upon.
    constexpr std::size_t ihdr_end = 8 + 8 + 13;
    if (bytes.size() < ihdr_end + 4) check(SPNG_IO_EOF, name);
    if (be32(bytes, ihdr_end) != chunk_crc(bytes.subspan(12, 4 + 13))) check(SPNG_ECHUNK_CRC, name);
    return {std::move(ctx), ihdr};
}

}  // namespace

bool is_png(std::span<const std::uint8_t> bytes) {
    return bytes.size() >= sizeof signature && std::equal(signature, signature + 8, bytes.begin());
}

dimensions measure_png(std::span<const std::uint8_t> bytes, const std::string& name) {
    const spng_ihdr ihdr = open_png(bytes, name).ihdr;
    return {ihdr.width, ihdr.height};
}

image decode_png(std::span<const std::uint8_t> bytes, const std::string& name) {
    auto [ctx, ihdr] = open_png(bytes, name);
    if (scanline_bytes(ihdr) / deflate_max_ratio > bytes.size())
        fail(name, "damaged PNG data: the file is too short for a " + std::to_string(ihdr.width) +
                       " x " + std::to_string(ihdr.height) + " picture");

    image img;
    img.width = ihdr.width;
    img.height = ihdr.height;
    std::size_t size = 0;
    check(spng_decoded_image_size(ctx.get(), SPNG_FMT_RGBA8, &size), name);
    img.rgba.resize(size);
    // Without SPNG_DECODE_GAMMA the samples are taken as stored. 16-bit samples
    // come out as their high byte.
    check(spng_decode_image(ctx.get(), img.rgba.data(), size, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS),
          name);
    return img;
}

}  // namespace picture
