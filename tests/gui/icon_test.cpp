// The icon text's form and the ICO file it holds.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base64.h"
#include "cubrellicon.h"
#include "picture.h"

namespace {

std::uint32_t u16(const std::vector<std::uint8_t>& b, std::size_t at) { return b.at(at) | b.at(at + 1) << 8; }
std::uint32_t u32(const std::vector<std::uint8_t>& b, std::size_t at) { return u16(b, at) | u16(b, at + 2) << 16; }

// The text without its line ends, checked to hold nothing but the alphabet and
// the padding at its end.
std::string strict_base64(const std::string& text) {
    std::string flat;
    for (char c : text)
        if (c != '\n') flat += c;
    std::size_t body = flat.find_last_not_of('=') + 1;
    for (std::size_t i = 0; i < body; ++i) {
        char c = flat[i];
        bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
        if (!ok) ADD_FAILURE() << "character " << int(static_cast<unsigned char>(c)) << " at " << i;
    }
    EXPECT_EQ(flat.size() % 4, 0u);
    return flat;
}

TEST(icon_text, is_base64_cut_into_lines_of_64) {
    const std::string& text = gui::geticondata();
    EXPECT_EQ(&text, &gui::geticondata());
    EXPECT_EQ(text, gui::icondata);
    EXPECT_EQ(text.size(), 364780u);
    std::string flat = strict_base64(text);
    EXPECT_EQ(flat.size(), 359168u);
    EXPECT_EQ(flat.substr(flat.size() - 2), "==");  // one byte in the last group
    EXPECT_NE(flat[flat.size() - 3], '=');

    std::vector<std::uint8_t> bytes = gui::base64_decode(flat);
    ASSERT_EQ(bytes.size(), 269374u);
    EXPECT_EQ(gui::base64_decode(text), bytes);  // line ends skipped
    std::string again = gui::base64_encode(bytes);
    std::string lines;
    for (std::size_t i = 0; i < again.size(); i += 64) lines += again.substr(i, 64) + "\n";
    EXPECT_EQ(lines, text);
}

TEST(icon_text, holds_one_255_by_256_opaque_bitmap_icon) {
    std::vector<std::uint8_t> b = gui::base64_decode(gui::geticondata());
    ASSERT_EQ(b.size(), 269374u);
    // Directory: reserved, icon, one image; 255 x 256 (0), no palette, 1 plane, 32 bits.
    EXPECT_EQ(u16(b, 0), 0u);
    EXPECT_EQ(u16(b, 2), 1u);
    EXPECT_EQ(u16(b, 4), 1u);
    EXPECT_EQ(b[6], 255);
    EXPECT_EQ(b[7], 0);
    EXPECT_EQ(b[8], 0);
    EXPECT_EQ(b[9], 0);
    EXPECT_EQ(u16(b, 10), 1u);
    EXPECT_EQ(u16(b, 12), 32u);
    EXPECT_EQ(u32(b, 14), 269352u);
    EXPECT_EQ(u32(b, 18), 22u);
    EXPECT_EQ(u32(b, 18) + u32(b, 14), b.size());  // the image ends the file
    // Bitmap header: 40 bytes, 255 x 512 (colour and mask rows), uncompressed, 2834 ppm.
    const std::uint32_t header[] = {40, 255, 512};
    for (int i = 0; i < 3; ++i) EXPECT_EQ(u32(b, 22 + 4 * i), header[i]);
    EXPECT_EQ(u16(b, 34), 1u);
    EXPECT_EQ(u16(b, 36), 32u);
    const std::uint32_t rest[] = {0, 261120, 2834, 2834, 0, 0};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(u32(b, 38 + 4 * i), rest[i]) << "field at " << 38 + 4 * i;
    for (std::size_t at = 62 + 3; at < 62 + 261120; at += 4) ASSERT_EQ(b[at], 255) << "alpha at " << at;
    for (std::size_t at = 261182; at < b.size(); ++at) ASSERT_EQ(b[at], 0) << "mask at " << at;

    picture::image img = picture::decode(b, "window icon");
    EXPECT_EQ(img.width, 255u);
    EXPECT_EQ(img.height, 256u);
    // The reader turns rows top first: the file's last colour row is the top row.
    const std::uint8_t* top_left_file = &b[62 + 255 * 1020];
    EXPECT_EQ(img.rgba[0], top_left_file[2]);
    EXPECT_EQ(img.rgba[1], top_left_file[1]);
    EXPECT_EQ(img.rgba[2], top_left_file[0]);
}

TEST(base64, decodes_with_and_without_padding_and_refuses_a_broken_end) {
    struct {
        const char* text;
        std::string bytes;
    } cases[] = {{"", ""}, {"TQ==", "M"}, {"TWE=", "Ma"}, {"TWFu", "Man"}, {"TW\nFu\nTQ", "ManM"}, {"+/8=", "\xfb\xff"}};
    for (auto c : cases) {
        std::vector<std::uint8_t> got = gui::base64_decode(c.text);
        EXPECT_EQ(std::string(got.begin(), got.end()), c.bytes) << c.text;
        EXPECT_EQ(gui::base64_encode(got), std::string(c.text).find('\n') == std::string::npos ? c.text : "TWFuTQ==");
    }
    EXPECT_THROW(gui::base64_decode("TWFuT"), std::invalid_argument);
}

}  // namespace
