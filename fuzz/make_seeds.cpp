// Writes the fuzzers' seed corpus into the folder given as the only argument:
// small valid PNGs of every colour type and depth, icons of every bitmap depth
// and with a PNG inside, and damaged copies of both.
#include "fixtures.h"

#include <cstdio>
#include <exception>
#include <string>

namespace {

using fixtures::bytes;
using fixtures::rgba;

std::string folder;
int count = 0;

// Writes one seed under a running number, which keeps names distinct and in order: the first is
// 000-png-type0-1.png. A seed added in the middle of write_seeds renumbers those after it.
void seed(const std::string& what, const bytes& content) {
    char name[16];
    std::snprintf(name, sizeof name, "%03d-", count++);
    testsupport::write_file(folder + "/" + name + what, content);
}

// Reproducible filler that wraps at 256: 11, 48, 85 and so on, with byte 7 being 270 - 256 = 14.
bytes ramp(std::size_t n) {
    bytes out(n);
    for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<std::uint8_t>(i * 37 + 11);
    return out;
}

// Colour type, bit depth: every combination PNG allows.
struct form {
    std::uint8_t color_type, bit_depth;
    unsigned channels;
};
constexpr form forms[] = {{0, 1, 1}, {0, 2, 1}, {0, 4, 1}, {0, 8, 1}, {0, 16, 1}, {2, 8, 3},
                          {2, 16, 3}, {3, 1, 1}, {3, 2, 1}, {3, 4, 1}, {3, 8, 1}, {4, 8, 2},
                          {4, 16, 2}, {6, 8, 4}, {6, 16, 4}};

bytes png_of(const form& f, bool interlaced) {
    const std::uint32_t w = 5, h = 3;
    // Rows are padded to whole bytes: 5 pixels of 4 bits are 20 bits and take 3 bytes.
    std::size_t row = (w * f.channels * f.bit_depth + 7) / 8;
    fixtures::png_spec spec{w, h, f.color_type, f.bit_depth, interlaced, ramp(row * h)};
    // A full palette for the depth, so every index is valid; two entries translucent.
    if (f.color_type == 3)
        for (unsigned i = 0; i < (1u << f.bit_depth); ++i)
            spec.palette.push_back({static_cast<std::uint8_t>(i * 40), static_cast<std::uint8_t>(i * 7),
                                    static_cast<std::uint8_t>(255 - i),
                                    static_cast<std::uint8_t>(i < 2 ? i * 20 : 255)});
    // Types 4 and 6 get no transparent colour: they carry their own alpha, and PNG forbids a tRNS
    // chunk there.
    if (f.color_type == 0) spec.trns_colour = {0};
    // The first three bytes of ramp, so at 8 bits this matches the first pixel.
    if (f.color_type == 2) spec.trns_colour = {11, 48, 85};
    return fixtures::png(spec);
}

void write_seeds() {
    for (const form& f : forms) {
        std::string what = "png-type" + std::to_string(f.color_type) + "-" + std::to_string(f.bit_depth);
        bytes file = png_of(f, false);
        seed(what + ".png", file);
        seed(what + "-interlaced.png", png_of(f, true));
        if (f.color_type == 6 && f.bit_depth == 8) {
            seed(what + "-cut.png", bytes(file.begin(), file.begin() + static_cast<long>(file.size() / 2)));
            bytes flipped = file;
            // IEND fills the last 12 bytes and the checksum before it 4 more, so this flips one
            // bit in the data of the preceding chunk and leaves that checksum stale.
            flipped[file.size() - 20] ^= 0x10;
            seed(what + "-flipped.png", flipped);
            bytes text = {'C', 'o', 'm', 'm', 'e', 'n', 't', 0, 'h', 'i'};
            bytes gama;
            fixtures::put_be32(gama, 45455);
            bytes extra = fixtures::chunk("tEXt", text);
            bytes g = fixtures::chunk("gAMA", gama);
            extra.insert(extra.end(), g.begin(), g.end());
            // gAMA is only valid ahead of the first IDAT.
            seed(what + "-chunks.png", fixtures::insert_before(file, "IDAT", extra));
        }
    }
    // Solid and see-through pixels, and one picture too wide for a model.
    std::vector<rgba> mixed;
    // Alpha climbs from 0 to 255 in steps of 17, so pixels 0 and 1 stay below the solid line
    // (alpha above 31) and the others lie over it.
    for (int i = 0; i < 16; ++i)
        mixed.push_back({static_cast<std::uint8_t>(i * 16), 0, static_cast<std::uint8_t>(255 - i), static_cast<std::uint8_t>(i * 17)});
    seed("png-rgba-mixed.png", testsupport::encode_png(4, 4, mixed));
    seed("png-wide.png", testsupport::encode_png(256, 1, std::vector<rgba>(256, {1, 2, 3, 255})));
    seed("png-header-huge.png", fixtures::png_header_only(20000, 20000));

    const std::vector<rgba> pixels = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 0},
                                      {9, 8, 7, 255},   {0, 0, 255, 255}, {255, 0, 0, 0}};
    // Holds each colour that occurs in pixels, so the 8 and 4 bit icons can index them all.
    const std::vector<rgba> palette = {{255, 0, 0, 0}, {0, 255, 0, 0}, {0, 0, 255, 0}, {9, 8, 7, 0}};
    for (unsigned bits : {32u, 24u, 8u, 4u}) {
        bytes bmp = fixtures::bitmap(3, 2, bits, pixels, bits <= 8 ? palette : std::vector<rgba>{});
        seed("ico-" + std::to_string(bits) + ".ico", fixtures::ico({{3, 2, static_cast<std::uint16_t>(bits), bmp}}));
    }
    // One bit can index only two colours, so this icon gets its own pixels and palette.
    seed("ico-1.ico", fixtures::ico({{2, 1, 1, fixtures::bitmap(2, 1, 1, {{0, 0, 0, 255}, {255, 255, 255, 0}},
                                                                {{0, 0, 0, 0}, {255, 255, 255, 0}})}}));
    bytes masked = fixtures::bitmap(3, 2, 32, pixels, {}, true);
    seed("ico-32-mask.ico", fixtures::ico({{3, 2, 32, masked}}));
    bytes png = testsupport::encode_png(4, 4, mixed);
    // A 0 in an icon's directory stands for 256, so the second entry disagrees with the 4 by 4 PNG
    // it holds.
    bytes two = fixtures::ico({{3, 2, 32, masked}, {0, 0, 32, png}});
    seed("ico-two-with-png.ico", two);
    bytes past = two;
    // The header's 6 bytes, the first entry's 16 and 12 into the second make 34. Only the low byte
    // of the little-endian offset changes.
    past[18 + 16] = 0xf0;  // the second entry's offset
    seed("ico-offset-past-end.ico", past);
    // Header and both entries end at byte 38, so the cut falls in the image data.
    seed("ico-cut.ico", bytes(two.begin(), two.begin() + 60));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_seeds FOLDER\n");
        return 2;
    }
    // Must be set before write_seeds, as seed builds its paths from it.
    folder = argv[1];
    try {
        write_seeds();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_seeds: %s\n", e.what());
        return 1;
    }
    return 0;
}
