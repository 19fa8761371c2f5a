// Draws the window icon (a shaded isometric cube of 3 x 3 x 3 voxels on a dark
// ground) and writes gui/cubrellicon.cpp, the icon as base64 text of an ICO file.
// Run by hand after a change to the picture:  make_icon gui/cubrellicon.cpp
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "base64.h"

namespace {

constexpr int width = 255;
constexpr int height = 256;
constexpr int samples = 4;  // per axis, for smooth edges

struct rgb {
    double r, g, b;
};

struct point {
    double x, y;
};

// A face of the cube: the parallelogram origin + u*a + v*b, 0 <= u, v <= 1.
struct face {
    point origin, a, b;
    rgb colour;
};

// (u, v) of p on the face; false when p lies outside it.
bool face_coords(const face& f, point p, double& u, double& v) {
    double det = f.a.x * f.b.y - f.a.y * f.b.x;
    double px = p.x - f.origin.x, py = p.y - f.origin.y;
    u = (px * f.b.y - py * f.b.x) / det;
    v = (f.a.x * py - f.a.y * px) / det;
    return u >= 0 && u <= 1 && v >= 0 && v <= 1;
}

// How close (u, v) lies to a voxel border of the 3 x 3 grid, 0 (on it) to 1.
double grid_distance(double u, double v) {
    auto d = [](double t) {
        double f = t * 3 - std::floor(t * 3);
        return std::min(f, 1 - f);
    };
    return std::min(d(u), d(v));
}

rgb sample(const std::array<face, 3>& faces, point p) {
    for (const face& f : faces) {
        double u = 0, v = 0;
        if (!face_coords(f, p, u, v)) continue;
        double shade = 0.85 + 0.15 * (1 - v);  // lighter towards each face's far edge
        double line = grid_distance(u, v) < 0.035 ? 0.55 : 1.0;
        return {f.colour.r * shade * line, f.colour.g * shade * line, f.colour.b * shade * line};
    }
    // Ground: a dark blue, lighter towards the top.
    double t = p.y / height;
    return {40 - 15 * t, 52 - 18 * t, 78 - 20 * t};
}

// Top row first, 4 bytes a pixel: blue, green, red, alpha.
std::vector<std::uint8_t> draw() {
    const double s = 92;                // edge length on screen
    const double c = s * std::sqrt(3.0) / 2;
    const point centre{127.5, 132};
    const point left{centre.x - c, centre.y - s / 2};
    const point right{centre.x + c, centre.y - s / 2};
    const std::array<face, 3> faces{{
        {centre, {left.x - centre.x, left.y - centre.y}, {right.x - centre.x, right.y - centre.y},
         {236, 186, 92}},  // top
        {centre, {left.x - centre.x, left.y - centre.y}, {0, s}, {200, 96, 60}},     // left
        {centre, {right.x - centre.x, right.y - centre.y}, {0, s}, {132, 56, 70}},  // right
    }};
    std::vector<std::uint8_t> bgra(static_cast<std::size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            rgb sum{0, 0, 0};
            for (int sy = 0; sy < samples; ++sy) {
                for (int sx = 0; sx < samples; ++sx) {
                    rgb c1 = sample(faces, {x + (sx + 0.5) / samples, y + (sy + 0.5) / samples});
                    sum.r += c1.r;
                    sum.g += c1.g;
                    sum.b += c1.b;
                }
            }
            const double n = samples * samples;
            auto byte = [n](double v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v / n, 0.0, 255.0))); };
            std::uint8_t* px = &bgra[(static_cast<std::size_t>(y) * width + x) * 4];
            px[0] = byte(sum.b);
            px[1] = byte(sum.g);
            px[2] = byte(sum.r);
            px[3] = 255;
        }
    }
    return bgra;
}

void put16(std::vector<std::uint8_t>& out, unsigned v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// One-image ICO: directory, then an uncompressed 32-bit bitmap with its AND mask.
std::vector<std::uint8_t> make_ico(const std::vector<std::uint8_t>& bgra) {
    const std::uint32_t row_bytes = width * 4;
    const std::uint32_t colour_bytes = row_bytes * height;
    const std::uint32_t mask_row_bytes = (width + 31) / 32 * 4;
    const std::uint32_t image_bytes = 40 + colour_bytes + mask_row_bytes * height;
    std::vector<std::uint8_t> out;
    put16(out, 0);  // reserved
    put16(out, 1);  // icon
    put16(out, 1);  // one image
    out.push_back(static_cast<std::uint8_t>(width));
    out.push_back(static_cast<std::uint8_t>(height % 256));  // 0 reads as 256
    out.push_back(0);  // no palette
    out.push_back(0);
    put16(out, 1);   // planes
    put16(out, 32);  // bits per pixel
    put32(out, image_bytes);
    put32(out, 22);
    put32(out, 40);
    put32(out, width);
    put32(out, height * 2);  // colour rows and mask rows
    put16(out, 1);
    put16(out, 32);
    put32(out, 0);  // no compression
    put32(out, colour_bytes);
    put32(out, 2834);  // 72 dpi
    put32(out, 2834);
    put32(out, 0);
    put32(out, 0);
    for (int y = height - 1; y >= 0; --y)  // bottom row first
        out.insert(out.end(), bgra.begin() + y * row_bytes, bgra.begin() + (y + 1) * row_bytes);
    out.insert(out.end(), mask_row_bytes * height, 0);  // the mask hides nothing
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: make_icon OUTPUT.cpp\n";
        return 2;
    }
    std::vector<std::uint8_t> ico = make_ico(draw());
    std::string text = gui::base64_encode(ico);
    std::ofstream out(argv[1], std::ios::binary);
    out << "// The window icon. Written by tools/make_icon; run it again rather than editing.\n"
           "#include \"cubrellicon.h\"\n\n"
           "namespace gui {\n\n"
           "namespace {\n\n"
           "// One short literal a line: compilers limit the length of a single literal.\n"
           "const char* const icon_lines[] = {\n";
    for (std::size_t i = 0; i < text.size(); i += 64) out << "    \"" << text.substr(i, 64) << "\\n\",\n";
    out << "};\n\n"
           "std::string join_lines() {\n"
           "    std::string text;\n"
           "    text.reserve(sizeof icon_lines / sizeof icon_lines[0] * 65);\n"
           "    for (const char* line : icon_lines) text += line;\n"
           "    return text;\n"
           "}\n\n"
           "}  // namespace\n\n"
           "const std::string icondata = join_lines();\n\n"
           "const std::string& geticondata() { return icondata; }\n\n"
           "}  // namespace gui\n";
    if (!out) {
        std::cerr << "make_icon: cannot write " << argv[1] << "\n";
        return 1;
    }
    std::cout << "wrote " << argv[1] << ": " << ico.size() << " bytes of ICO, " << text.size() / 64 << " lines\n";
    return 0;
}
