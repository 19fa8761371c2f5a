/*
 * Checks picture::decode, picture::measure and picture::check_size against PNG files built in
 * memory by the fixtures. A png_spec goes through fixtures::png to become file bytes; the tests
 * then decode those as they are, or first flip, cut or insert bytes at fixed offsets. Those
 * offsets rest on the PNG layout: 8 bytes of signature, then 25 of IHDR (length 4, type 4, data
 * 13, checksum 4), so the next chunk starts at byte 33. Failures are expected as
 * std::runtime_error with the picture's name in the message.
 */
#include "fixtures.h"
#include "formats.h"
#include "picture.h"

#include <gtest/gtest.h>
#include <spng.h>

#include <cstring>
#include <optional>
#include <stdexcept>

namespace {

using fixtures::bytes;

// The samples keep the host's byte order: on a little-endian machine 0x12ab is stored as ab 12.
// The expected 0x12 in the table thus holds only while the fixture writer reads 16-bit samples in
// host order too.
bytes u16s(std::initializer_list<std::uint16_t> samples) {
    bytes out(samples.size() * 2);
    std::memcpy(out.data(), std::data(samples), out.size());
    return out;
}

// Multiples of 7 modulo 256. As 7 is odd, no value repeats within 256 bytes, so a swapped or
// misplaced byte shows up in the 36 and 64 bytes used here.
bytes sequence(std::size_t n) {
    bytes out(n);
    for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<std::uint8_t>(i * 7);
    return out;
}

struct png_case {
    const char* what;
    // Raw samples are packed as in a PNG row, the leftmost pixel in the highest bits: 2-bit grey
    // 0b00011011 is 0, 1, 2, 3 and scales by 85 to 0, 85, 170, 255.
    fixtures::png_spec spec;
    // Transparency is matched on the full sample before it is narrowed: the 16-bit RGB pixel 1, 2,
    // 3 equals its tRNS colour and gets alpha 0, though its high bytes are all 0.
    bytes rgba;
};

// Every colour type and depth comes out as 8-bit RGBA, samples as stored.
const png_case png_cases[] = {
    {"grey 1-bit", {3, 1, 0, 1, false, {0b10100000}}, {255, 255, 255, 255, 0, 0, 0, 255, 255, 255, 255, 255}},
    {"grey 2-bit", {4, 1, 0, 2, false, {0b00011011}},
     {0, 0, 0, 255, 85, 85, 85, 255, 170, 170, 170, 255, 255, 255, 255, 255}},
    {"grey 4-bit", {2, 1, 0, 4, false, {0x3c}}, {51, 51, 51, 255, 204, 204, 204, 255}},
    {"grey 8-bit with tRNS", {2, 1, 0, 8, false, {7, 8}, {}, {7}}, {7, 7, 7, 0, 8, 8, 8, 255}},
    {"grey 16-bit, high byte", {2, 1, 0, 16, false, u16s({0x12ab, 0x00ff})},
     {0x12, 0x12, 0x12, 255, 0, 0, 0, 255}},
    {"grey with alpha 8-bit", {1, 1, 4, 8, false, {10, 20}}, {10, 10, 10, 20}},
    {"grey with alpha 16-bit", {1, 1, 4, 16, false, u16s({0x12ab, 0x80ff})}, {0x12, 0x12, 0x12, 0x80}},
    {"RGB 8-bit with tRNS", {2, 1, 2, 8, false, {1, 2, 3, 1, 2, 4}, {}, {1, 2, 3}},
     {1, 2, 3, 0, 1, 2, 4, 255}},
    {"RGB 16-bit with tRNS", {2, 1, 2, 16, false, u16s({1, 2, 3, 0xffff, 0x01ff, 0xab00}), {}, {1, 2, 3}},
     {0, 0, 0, 0, 0xff, 0x01, 0xab, 255}},
    {"palette 2-bit with short tRNS", {3, 1, 3, 2, false, {0b00011000}, {{9, 8, 7, 0}, {6, 5, 4, 128}, {3, 2, 1, 255}}},
     {9, 8, 7, 0, 6, 5, 4, 128, 3, 2, 1, 255}},
    {"palette 8-bit", {2, 1, 3, 8, false, {1, 0}, {{10, 20, 30, 255}, {40, 50, 60, 255}}},
     {40, 50, 60, 255, 10, 20, 30, 255}},
    {"RGBA 16-bit, high byte", {1, 1, 6, 16, false, u16s({0x12ab, 0x00ff, 0xff00, 0x8080})}, {0x12, 0x00, 0xff, 0x80}},
    {"RGBA 8-bit interlaced", {3, 3, 6, 8, true, sequence(36)}, sequence(36)},
    {"grey 1-bit interlaced", {9, 2, 0, 1, true, {0b10110011, 0b10000000, 0b01001100, 0b00000000}},
     [] {
         bytes out;
         // Two rows of nine pixels. Nine bits need two bytes a row, so the ninth pixel is the top
         // bit of the second byte and the other seven bits are padding: 10110011 1 gives the first
         // nine values.
         for (int bit : {1, 0, 1, 1, 0, 0, 1, 1, 1, 0, 1, 0, 0, 1, 1, 0, 0, 0}) {
             std::uint8_t v = bit ? 255 : 0;
             out.insert(out.end(), {v, v, v, 255});
         }
         return out;
     }()},
};

TEST(PngDecode, EveryColourTypeAndDepthGivesRgba8) {
    for (const png_case& c : png_cases) {
        SCOPED_TRACE(c.what);
        picture::image img = picture::decode(fixtures::png(c.spec), "case.png");
        EXPECT_EQ(img.width, c.spec.width);
        EXPECT_EQ(img.height, c.spec.height);
        EXPECT_EQ(img.rgba, c.rgba);
        // The header reader has to agree with the full decode on the same bytes.
        EXPECT_EQ(picture::measure(fixtures::png(c.spec), "case.png"),
                  (picture::dimensions{c.spec.width, c.spec.height}));
    }
}

// Gamma, significant bits, colour space and animation frames change nothing:
// the pixels are those of the default image as stored.
TEST(PngDecode, AncillaryChunksAndAnimationFramesAreIgnored) {
    fixtures::png_spec spec{2, 1, 6, 8, false, {10, 100, 200, 255, 50, 60, 70, 128}};
    bytes plain = fixtures::png(spec);
    bytes gama, sbit = {4, 4, 4, 4}, actl, fctl;
    fixtures::put_be32(gama, 100000);  // gamma 1.0 file, would brighten if applied
    fixtures::put_be32(actl, 2);
    fixtures::put_be32(actl, 0);
    // The start of an fcTL body: sequence number 0, width 2, height 1, x and y offset 0.
    for (std::uint32_t v : {0u, 2u, 1u, 0u, 0u}) fixtures::put_be32(fctl, v);
    // The rest of fcTL: a delay of 1/10 second as two 16-bit numbers, then one byte each for
    // disposal and blending.
    fctl.insert(fctl.end(), {0, 1, 0, 10, 0, 0});
    bytes before;
    for (const bytes& c : {fixtures::chunk("gAMA", gama), fixtures::chunk("sBIT", sbit),
                           fixtures::chunk("sRGB", {0}), fixtures::chunk("acTL", actl),
                           fixtures::chunk("fcTL", fctl)})
        before.insert(before.end(), c.begin(), c.end());
    // An fdAT body is a four-byte sequence number followed by compressed data such as an IDAT
    // holds.
    bytes frame;
    fixtures::put_be32(frame, 1);
    bytes other = fixtures::png({2, 1, 6, 8, false, {1, 1, 1, 1, 2, 2, 2, 2}});
    // The second frame's compressed data, taken from another file's IDAT.
    std::uint32_t idat_len = std::uint32_t{other[33]} << 24 | other[34] << 16 | other[35] << 8 | other[36];
    // With no palette in the file, IDAT follows IHDR directly: its length is in bytes 33 to 36,
    // its type in 37 to 40, and its data starts at 41.
    frame.insert(frame.end(), other.begin() + 41, other.begin() + 41 + idat_len);
    bytes after = fixtures::chunk("fcTL", fctl);
    bytes fdat = fixtures::chunk("fdAT", frame);
    after.insert(after.end(), fdat.begin(), fdat.end());

    // The first fcTL stands before IDAT, which makes the default image frame one of the animation;
    // the second frame comes after the IDAT data.
    bytes file = fixtures::insert_before(fixtures::insert_before(plain, "IDAT", before), "IEND", after);
    EXPECT_EQ(picture::decode(file, "a.png").rgba, picture::decode(plain, "p.png").rgba);
    // Ties the comparison above to known pixels, since two equally wrong results would also be
    // equal.
    EXPECT_EQ(picture::decode(plain, "p.png").rgba, spec.raw);
}

// Passes only if decode throws a std::runtime_error whose message holds both the quoted file name
// and the given part. Another exception type, such as std::bad_alloc, is not caught here and fails
// the calling test.
void expect_error(const bytes& file, const std::string& part) {
    try {
        picture::decode(file, "bad.png");
        ADD_FAILURE() << "no error, expected one with: " << part;
    } catch (const std::runtime_error& e) {
        std::string what = e.what();
        EXPECT_NE(what.find("'bad.png'"), std::string::npos) << what;
        EXPECT_NE(what.find(part), std::string::npos) << what;
    }
}

TEST(PngDecode, DamagedDataFailsWithTheFileAndTheReason) {
    bytes good = fixtures::png({4, 4, 6, 8, false, sequence(64)});
    bytes cut(good.begin(), good.begin() + static_cast<long>(good.size() / 2));
    bytes idat_data = good;
    // Byte 51 is the eleventh byte of the IDAT data, after 33 bytes of signature and header and 8
    // of length and type. The chunk's checksum is left as it was, so it no longer matches.
    idat_data[33 + 8 + 10] ^= 1;  // inside the compressed pixels
    bytes ihdr_crc = good;
    // Byte 29 is the first of the four checksum bytes of IHDR: 8 + 8 + 13 = 29.
    ihdr_crc[29] ^= 1;
    bytes bad_depth = fixtures::png_header_only(1, 1);
    // Byte 24 is the bit depth, behind width (16 to 19) and height (20 to 23). PNG has no depth of
    // 3.
    bad_depth[24] = 3;
    for (const bytes& b : {cut, idat_data, ihdr_crc, bytes(good.begin(), good.begin() + 20)})
        expect_error(b, "damaged PNG data: ");
    expect_error(bad_depth, "damaged PNG data: ");
}

// The size is the header's: damage in the pixel data does not show, damage in
// the header does, with decode's own message.
TEST(PngMeasure, ReadsTheHeaderAlone) {
    bytes good = fixtures::png({4, 4, 6, 8, false, sequence(64)});
    bytes idat_data = good;
    idat_data[33 + 8 + 10] ^= 1;
    bytes ihdr_crc = good;
    ihdr_crc[29] ^= 1;
    bytes bad_depth = fixtures::png_header_only(1, 1);
    bad_depth[24] = 3;
    struct {
        bytes file;
        // Also empty for 65536 x 65536, where the header is refused for its size.
        std::optional<picture::dimensions> size;  // none: the header is damaged
    } cases[] = {
        {bytes(good.begin(), good.begin() + 33), picture::dimensions{4, 4}},
        {idat_data, picture::dimensions{4, 4}},
        {fixtures::png_header_only(300, 2), picture::dimensions{300, 2}},
        {ihdr_crc, {}},
        {bad_depth, {}},
        {bytes(good.begin(), good.begin() + 20), {}},
        {bytes(good.begin(), good.begin() + 30), {}},  // the header's checksum cut off
        {fixtures::png_header_only(65536, 65536), {}},
    };
    for (const auto& [file, size] : cases) {
        SCOPED_TRACE(::testing::Message() << file.size() << " bytes");
        // Every case must fail in decode, even those with a readable header, because their pixel
        // data is damaged or absent. The message is kept for the comparison below.
        std::string decoded;
        try {
            picture::decode(file, "p.png");
        } catch (const std::runtime_error& e) {
            decoded = e.what();
        }
        // An empty string means that decode succeeded, which would leave nothing to compare with.
        ASSERT_FALSE(decoded.empty());
        if (size) {
            EXPECT_EQ(picture::measure(file, "p.png"), *size);
        } else {
            try {
                picture::measure(file, "p.png");
                ADD_FAILURE() << "no error";
            } catch (const std::runtime_error& e) {
                // One operand is a std::string, so this compares the text and not the pointers.
                EXPECT_EQ(e.what(), decoded);
            }
        }
    }
}

// The limit is checked on the header alone: these files hold no pixel data,
// so a decoder that allocated first would fail later and for another reason.
TEST(PngDecode, OversizePictureIsRefusedBeforeAllocating) {
    // 13380 x 13376 is 178970880, only 13910 over the limit; 65536 x 65536 is 2^32, which would be
    // 0 in 32-bit arithmetic; 2147483647 is the largest side PNG allows.
    const std::pair<std::uint32_t, std::uint32_t> sizes[] = {
        {picture::max_pixels + 1, 1}, {13380, 13376}, {65536, 65536}, {2147483647, 2147483647}};
    for (auto [w, h] : sizes) {
        SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
        expect_error(fixtures::png_header_only(w, h), "more than the 178956970 pixels");
    }
    // Just inside the limit the header passes; the missing data is then found
    // without first allocating the 716 MB of pixels.
    expect_error(fixtures::png_header_only(picture::max_pixels, 1), "too short");
}

TEST(PictureSize, LimitIsInclusiveAndOverflowSafe) {
    EXPECT_NO_THROW(picture::check_size(picture::max_pixels, 1, "x"));
    // 13377 squared is 178944129, the largest square within the limit of 178956970; 13378 squared
    // is 178970884 and exceeds it.
    EXPECT_NO_THROW(picture::check_size(13377, 13377, "x"));
    EXPECT_THROW(picture::check_size(13378, 13378, "x"), std::runtime_error);
    EXPECT_THROW(picture::check_size(1, picture::max_pixels + 1, "x"), std::runtime_error);
    // The product wraps to 0 in 64 bits.
    EXPECT_THROW(picture::check_size(std::size_t{1} << 32, std::size_t{1} << 32, "x"),
                 std::runtime_error);
}

}  // namespace
