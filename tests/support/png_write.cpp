/*
 * Encodes RGBA pixels as an 8-bit PNG in memory with libspng and writes test files to disk.
 * write_png joins the two steps, and failures of encoding or writing are thrown as exceptions.
 */
#include "png_write.h"

#include <spng.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <stdexcept>

namespace testsupport {

std::vector<std::uint8_t> encode_png(std::size_t width, std::size_t height,
                                     const std::vector<rgba>& pixels) {
    if (pixels.size() != width * height) throw std::invalid_argument("encode_png: pixel count");
    std::unique_ptr<spng_ctx, decltype(&spng_ctx_free)> ctx(spng_ctx_new(SPNG_CTX_ENCODER),
                                                           spng_ctx_free);
    // Must be set before encoding, as spng_get_png_buffer below fetches the result from memory.
    spng_set_option(ctx.get(), SPNG_ENCODE_TO_BUFFER, 1);
    spng_ihdr ihdr{};
    ihdr.width = static_cast<std::uint32_t>(width);
    ihdr.height = static_cast<std::uint32_t>(height);
    ihdr.bit_depth = 8;
    ihdr.color_type = SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
    spng_set_ihdr(ctx.get(), &ihdr);
    // The pixels are read as raw bytes, so rgba must be exactly four bytes in r, g, b, a order.
    // Finalizing also writes the closing IEND chunk.
    int rc = spng_encode_image(ctx.get(), pixels.data(), pixels.size() * 4, SPNG_FMT_PNG,
                               SPNG_ENCODE_FINALIZE);
    if (rc != 0) throw std::runtime_error(std::string("encode_png: ") + spng_strerror(rc));
    std::size_t len = 0;
    int err = 0;
    // Ownership of the buffer passes to the caller here, so freeing the context does not release
    // it.
    void* out = spng_get_png_buffer(ctx.get(), &len, &err);
    if (!out) throw std::runtime_error(std::string("encode_png: ") + spng_strerror(err));
    std::vector<std::uint8_t> bytes(static_cast<std::uint8_t*>(out),
                                    static_cast<std::uint8_t*>(out) + len);
    std::free(out);
    return bytes;
}

void write_file(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffered bytes, so the single check after it covers failures to open,
    // write and flush.
    f.close();
    if (!f) throw std::runtime_error("cannot write test file '" + path + "'");
}

void write_png(const std::string& path, std::size_t width, std::size_t height,
               const std::vector<rgba>& pixels) {
    write_file(path, encode_png(width, height, pixels));
}

}  // namespace testsupport
