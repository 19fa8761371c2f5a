#include "formats.h"

#include <spng.h>

#include <algorithm>
#include <memory>

namespace picture {

namespace {

constexpr std::uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

// Ancillary chunks are never used here; these only bound what a damaged or
// hostile file can make the decoder hold in memory.
constexpr std::size_t chunk_size_limit = 64u << 20;
constexpr std::size_t chunk_cache_limit = 64u << 20;

using context = std::unique_ptr<spng_ctx, decltype(&spng_ctx_free)>;

void check(int rc, const std::string& name) {
    if (rc != 0) fail(name, std::string("damaged PNG data: ") + spng_strerror(rc));
}

}  // namespace

bool is_png(std::span<const std::uint8_t> bytes) {
    return bytes.size() >= sizeof signature && std::equal(signature, signature + 8, bytes.begin());
}

image decode_png(std::span<const std::uint8_t> bytes, const std::string& name) {
    context ctx(spng_ctx_new(0), spng_ctx_free);
    if (!ctx) fail(name, "out of memory");
    check(spng_set_png_buffer(ctx.get(), bytes.data(), bytes.size()), name);
    check(spng_set_chunk_limits(ctx.get(), chunk_size_limit, chunk_cache_limit), name);

    spng_ihdr ihdr{};
    check(spng_get_ihdr(ctx.get(), &ihdr), name);
    check_size(ihdr.width, ihdr.height, name);

    image img;
    img.width = ihdr.width;
    img.height = ihdr.height;
    std::size_t size = 0;
    check(spng_decoded_image_size(ctx.get(), SPNG_FMT_RGBA8, &size), name);
    img.rgba.resize(size);
    // No SPNG_DECODE_GAMMA: pixel values are taken as stored.
    check(spng_decode_image(ctx.get(), img.rgba.data(), size, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS),
          name);
    return img;
}

}  // namespace picture
