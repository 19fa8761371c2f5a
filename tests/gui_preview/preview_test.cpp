// The preview in the real window: canvas, photo, size refusals, the front-width
// marker, and what a failed rebuild leaves behind.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "fixtures.h"
#include "png_write.h"
#include "preview.h"
#include "window_fixture.h"

namespace gui_test {
namespace {

namespace fs = std::filesystem;
using pixel_fn = std::function<testsupport::rgba(std::size_t x, std::size_t y)>;

// Encodes a pixel's own position in red and green, so neighbouring pixels differ. The casts keep
// the low eight bits: column 256 of a 1000 wide picture gets red 0 again, which does no harm where
// a test looks at sizes and not at colours.
testsupport::rgba numbered(std::size_t x, std::size_t y) {
    return {std::uint8_t(x), std::uint8_t(y), 9, 255};
}

// Gives each test a window, a folder for its pictures and a recorded tk_messageBox. Tests set the
// two entry fields, start a rebuild by button, by key or by calling gui::reload1, and then read
// the result back from Tk through canvas(), photo() and items().
class preview : public window_test {
protected:
    void SetUp() override {
        window_test::SetUp();
        // A fatal failure in the base SetUp returns control here rather than ending the test, so
        // the rest must be skipped by hand. dir_ then stays empty and messages_ stays null.
        if (HasFatalFailure()) return;
        // The process id and the test's name keep test processes that run side by side out of each
        // other's folders.
        dir_ = fs::temp_directory_path() /
               ("preview_test_" + std::to_string(::getpid()) + "_" +
                testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
        // Has to come before the first rebuild, since a size refusal calls tk_messageBox and the
        // tests count and compare those calls.
        messages_ = &record("tk_messageBox");
        // Taken before any preview exists, so later counts can be written as this number plus one.
        photos_at_start_ = photos();
    }
    void TearDown() override {
        window_test::TearDown();
        // dir_ is empty when SetUp stopped early, and then there is no folder to remove.
        if (!dir_.empty()) fs::remove_all(dir_);
    }

    // Writes a width x height picture and returns its path.
    std::string picture(std::size_t width, std::size_t height, const pixel_fn& px = numbered) {
        // Pixels are collected row by row, the top row first, with x running fastest.
        std::vector<testsupport::rgba> pixels;
        for (std::size_t y = 0; y < height; ++y)
            for (std::size_t x = 0; x < width; ++x) pixels.push_back(px(x, y));
        // The name depends on the size alone, so a second call with the same size overwrites the
        // first file and returns the same path, whatever px paints.
        std::string path = (dir_ / (std::to_string(width) + "x" + std::to_string(height) + ".png")).string();
        testsupport::write_png(path, width, height, pixels);
        return path;
    }
    // A file of `size` bytes that is no picture; sparse, so it costs no disk.
    std::string sparse(const std::string& name, std::uintmax_t size) {
        // The text is written first and the file then grown to the wanted size. The added part
        // reads as zeros, so the file still begins with bytes that are no picture header.
        std::string path = file(name, "no picture");
        fs::resize_file(path, size);
        return path;
    }
    const fs::path& dir() const { return dir_; }
    std::string file(const std::string& name, const std::string& text) {
        std::string path = (dir_ / name).string();
        testsupport::write_file(path, std::vector<std::uint8_t>(text.begin(), text.end()));
        return path;
    }

    // The path field and the width field.
    void fields(const std::string& path, const std::string& width) {
        gui::settext(win().txtbox1, path);
        gui::settext(win().txtbox1w1, width);
    }

    std::string canvas() const { return win().canvas1 ? win().canvas1->path : std::string(); }
    std::string photo() const { return win().imgphoto1 ? win().imgphoto1->name() : std::string(); }
    // The canvas items, lowest first: their types, and a line's coordinates.
    std::string items() const {
        return tcl({"apply",
                    "{c} {lmap i [$c find all] {expr {[$c type $i] eq {line} ? [list line {*}[$c coords $i]] : [$c type $i]}}}",
                    canvas()});
    }
    // Builds the whole text expected from items(): one image and above it one vertical line from
    // the top edge to sh. Comparing with it therefore also checks the stacking order and that
    // there is no second line. x is a long long because one marker case lies below the range of a
    // 32-bit int.
    std::string line_coords(long long x, int sh) const {
        return "image {line " + std::to_string(x) + ".0 0.0 " + std::to_string(x) + ".0 " + std::to_string(sh) + ".0}";
    }
    // The complete argument list of the information box in the order of the call, so a changed
    // icon, title or option order fails the comparison as well as a changed text.
    std::vector<std::string> message_words(const std::string& message) const {
        return {"-type", "ok", "-icon", "info", "-title", "error", "-message", message};
    }
    // Photo images in the interpreter.
    std::size_t photos() const {
        // In lmap, "continue" adds no element for that round, so images of other types drop out of
        // the list before llength counts it.
        return std::stoul(tcl({"llength", tcl({"lmap", "i", tcl({"image", "names"}),
                                                "if {[image type $i] eq {photo}} {set i} else continue"})}));
    }

    recording* messages_ = nullptr;
    std::size_t photos_at_start_ = 0;  // the icon's and Tk's own

private:
    fs::path dir_;
};

// The longer side is scaled to 400 and fractions are dropped: 100 x 255 gives 100 * 400 / 255 =
// 156.8, so 156 x 400. For 97 the expected side is 399, not 400, because the scale factor is
// rounded before it is multiplied back and the product falls just short of 400. The 1000 wide
// picture passes the width limit since the typed 50 counts as the front width.
TEST_F(preview, reload_shows_the_scaled_picture_on_a_pink_canvas_over_the_preview_area) {
    struct {
        std::size_t width, height;
        const char* typed;
        int sw, sh;
    } cases[] = {
        {200, 100, "", 400, 200}, {97, 50, "", 399, 206},  {97, 97, "", 399, 399},      {255, 1, "", 400, 1},
        {100, 255, "", 156, 400}, {1, 1, "", 400, 400},    {1000, 100, "50", 400, 40}, {255, 255, "", 400, 400},
    };
    const std::string file_types = tcl({"tkdnd::platform_specific_types", "DND_Files"});
    for (auto c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " typed '" << c.typed << "'");
        std::string path = picture(c.width, c.height);
        fields(path, c.typed);
        press(win().btnreload1);
        EXPECT_EQ(win().fname1, path);
        const std::string cv = canvas();
        ASSERT_FALSE(cv.empty());
        EXPECT_EQ(tcl({"winfo", "class", cv}), "Canvas");
        EXPECT_EQ(tcl({"winfo", "parent", cv}), ".");
        EXPECT_EQ(tcl({cv, "cget", "-width"}), std::to_string(c.sw));
        EXPECT_EQ(tcl({cv, "cget", "-height"}), std::to_string(c.sh));
        EXPECT_EQ(tcl({cv, "cget", "-background"}), "pink");
        // "place info" returns option and value in turn, which Tcl can read as a dictionary.
        std::string place = tcl({"place", "info", cv});
        EXPECT_EQ(tcl({"dict", "get", place, "-x"}), "100");
        EXPECT_EQ(tcl({"dict", "get", place, "-y"}), "300");
        // Made last, so it lies above the preview area.
        EXPECT_EQ(tcl({"lindex", tcl({"winfo", "children", "."}), "end"}), cv);
        // Holds for the row with a typed width too: this button draws no marker.
        EXPECT_EQ(items(), "image");
        std::string item = tcl({cv, "find", "all"});
        EXPECT_EQ(tcl({cv, "coords", item}), "0.0 0.0");
        EXPECT_EQ(tcl({cv, "itemcget", item, "-anchor"}), "nw");
        EXPECT_EQ(tcl({cv, "itemcget", item, "-image"}), photo());
        EXPECT_EQ(tcl({"image", "width", photo()}), std::to_string(c.sw));
        EXPECT_EQ(tcl({"image", "height", photo()}), std::to_string(c.sh));
        EXPECT_EQ(tcl({"bind", cv, "<<DropTargetTypes>>"}), file_types);
        // A drop runs the same as on the preview area.
        EXPECT_EQ(tcl({"bind", cv, "<<Drop>>"}), tcl({"bind", win().labelframe1.path, "<<Drop>>"}));
        EXPECT_TRUE(messages_->calls.empty());

        // A second rebuild, called directly to see the return value. It carries the picture's own
        // size next to the scaled one.
        std::optional<gui::preview_size> size = gui::reload1(win());
        ASSERT_TRUE(size.has_value());
        EXPECT_EQ((std::vector<int>{size->width, size->height, size->sw, size->sh}),
                  (std::vector<int>{int(c.width), int(c.height), c.sw, c.sh}));
    }
    // Each rebuild replaced the photo: one preview photo remains.
    EXPECT_EQ(photos(), photos_at_start_ + 1);
}

// Path and fields stay the same between the two presses and just the file's content changes, from
// 200 x 100 to 100 x 200. The canvas can turn from 400 x 200 to 200 x 400 only if the file is read
// anew.
TEST_F(preview, every_rebuild_reads_the_file_again) {
    std::string path = picture(200, 100);
    fields(path, "");
    press(win().btnreload1);
    testsupport::write_png(path, 100, 200, std::vector<testsupport::rgba>(100 * 200, {1, 2, 3, 255}));
    press(win().btnreload1);
    EXPECT_EQ(tcl({canvas(), "cget", "-width"}), "200");
    EXPECT_EQ(tcl({canvas(), "cget", "-height"}), "400");
}

// A typed width takes the place of the picture's width in the test: 300 is refused for a picture
// 100 wide, and 255 lets one 1000 wide pass. There is no lower limit, so 0 and -40 are accepted
// and 0 does not fall back to the picture's 300. The height is the picture's own in every row, and
// 256 x 256 gets the width message alone.
TEST_F(preview, width_is_tested_before_height_each_with_its_own_message) {
    const std::string width_over = "front image width over. >255";
    const std::string height_over = "front image height over. >255";
    struct {
        std::size_t width, height;
        const char* typed;
        std::string message;  // empty: accepted
    } cases[] = {
        {256, 256, "", width_over}, {256, 10, "", width_over},   {10, 256, "", height_over},
        {100, 100, "300", width_over}, {1000, 100, "256", width_over}, {1000, 100, "255", ""},
        {300, 100, "0", ""},        {300, 100, "-40", ""},       {10, 256, "5", height_over},
        {255, 255, "", ""},
    };
    for (auto c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " typed '" << c.typed << "'");
        messages_->calls.clear();
        fields(picture(c.width, c.height), c.typed);
        std::optional<gui::preview_size> size = gui::reload1(win());
        EXPECT_EQ(size.has_value(), c.message.empty());
        if (c.message.empty()) {
            EXPECT_TRUE(messages_->calls.empty());
        } else {
            ASSERT_EQ(messages_->calls.size(), 1u);
            EXPECT_EQ(messages_->calls[0], message_words(c.message));
        }
    }
}

// Both refusals need only the header's size, so a picture whose pixel data is
// damaged gets them too; the data is decoded only for a picture that passes.
TEST_F(preview, refusals_come_from_the_header_before_any_pixel_is_decoded) {
    using fixtures::bytes;
    const std::string width_over = "front image width over. >255";
    const std::string height_over = "front image height over. >255";
    // Builds an icon whose bitmap header announces h rows but whose data ends after the first. It
    // needs h of at least 2 to be damaged.
    const auto damaged_icon = [](std::uint32_t w, std::uint32_t h) {
        bytes bmp = fixtures::bitmap(w, h, 32, std::vector<testsupport::rgba>(std::size_t{w} * h, {1, 2, 3, 255}));
        // A 40-byte bitmap header plus one row at 4 bytes a pixel: for 300 x 2 that leaves 1240
        // bytes.
        bmp.resize(40 + 4 * w);  // one pixel row of h
        return fixtures::ico({{0, 0, 32, bmp}});
    };
    struct {
        const char* what;
        bytes file;
        const char* typed;
        std::string message;  // empty: no information box, the reader's error instead
    } cases[] = {
        {"PNG header alone, too wide", fixtures::png_header_only(300, 300), "", width_over},
        {"PNG header alone, too tall", fixtures::png_header_only(10, 300), "", height_over},
        {"PNG header alone, 13377 x 13377", fixtures::png_header_only(13377, 13377), "", width_over},
        {"PNG header alone, too wide for the typed width", fixtures::png_header_only(100, 100), "300", width_over},
        {"damaged icon, too wide", damaged_icon(300, 2), "", width_over},
        {"damaged icon, too tall", damaged_icon(2, 300), "5", height_over},
        {"PNG header alone, inside the limits", fixtures::png_header_only(10, 10), "", ""},
        {"PNG header alone, brought inside by the typed width", fixtures::png_header_only(1000, 100), "50", ""},
        {"damaged icon, brought inside by the typed width", damaged_icon(300, 2), "50", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        messages_->calls.clear();
        std::string path = (dir() / "damaged.png").string();
        testsupport::write_file(path, c.file);
        fields(path, c.typed);
        // Stays empty when reload1 returns normally. That is what a refusal must do, while a
        // picture inside the limits must get as far as decoding and throw.
        std::string error;
        try {
            EXPECT_FALSE(gui::reload1(win()).has_value());
        } catch (const std::exception& e) {
            error = e.what();
        }
        if (c.message.empty()) {
            EXPECT_TRUE(messages_->calls.empty());
            // Searching backwards from position 0 can match only at the start, so this is a prefix
            // test. It also fails for an empty error, which catches a rebuild that did not throw.
            EXPECT_EQ(error.rfind("cannot read picture '" + path + "'", 0), 0u) << error;
        } else {
            EXPECT_EQ(error, "");
            ASSERT_EQ(messages_->calls.size(), 1u);
            EXPECT_EQ(messages_->calls[0], message_words(c.message));
        }
    }
    // Neither a refusal nor a read error may have built a canvas in any of the rows.
    EXPECT_FALSE(win().canvas1.has_value());
}

// The marker uses the scaled width in whole pixels, not the exact factor. For 97 x 50 the canvas
// is 399 wide, so 50 * 399 / 97 = 205.67 gives 205, plus 2 is 207; the factor 400 / 97 would give
// 208. The position is not held inside the canvas: -10 gives -18 and 200 gives 402. The clamped
// value gives -2147483648 * 2 + 2 = -4294967294. Blanks, a plus sign and an underscore between
// digits are accepted in the number.
TEST_F(preview, marker_stands_at_the_scaled_front_width_plus_two) {
    struct {
        std::size_t width, height;
        const char* typed;
        long long x;
        int sh;
    } cases[] = {
        {200, 100, "50", 102, 200}, {200, 100, "0", 2, 200},    {200, 100, "-10", -18, 200},
        {200, 100, "-99999999999", -4294967294LL, 200},  // clamped to the smallest int
        {200, 100, "200", 402, 200}, {200, 100, " +5_0 ", 102, 200}, {1000, 100, "50", 22, 40},
        {97, 50, "50", 207, 206},
    };
    for (auto c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " typed '" << c.typed << "'");
        fields(picture(c.width, c.height), c.typed);
        key(win().txtbox1w1, "Return");
        EXPECT_EQ(items(), line_coords(c.x, c.sh));
        std::string line = tcl({"lindex", tcl({canvas(), "find", "all"}), "end"});
        EXPECT_EQ(tcl({canvas(), "itemcget", line, "-fill"}), "blue");
        EXPECT_EQ(tcl({canvas(), "itemcget", line, "-width"}), "4.0");
        // The handler reads the field without tidying it, so " +5_0 " is still there as typed.
        EXPECT_EQ(tk::entry_text(win().txtbox1w1), c.typed);
    }
    // Rebuilds started by a key replace the old photo as well and leave none behind.
    EXPECT_EQ(photos(), photos_at_start_ + 1);
}

// The first rebuild has to show the marker, or its absence after the button press would prove
// nothing.
TEST_F(preview, reload_shows_no_marker_though_a_width_is_typed) {
    fields(picture(200, 100), "50");
    key(win().txtbox1w1, "Return");
    ASSERT_EQ(items(), line_coords(102, 200));
    press(win().btnreload1);
    EXPECT_EQ(items(), "image");
}

// Typing 1, 2, 0, Enter and Backspace: each handler sees the text before its key,
// and every key still reaches the field, also when the rebuild fails.
TEST_F(preview, each_key_marks_the_text_before_it_and_then_reaches_the_field) {
    // At a scale of 2 the marker lies at twice the old text plus 2. The key 1 still sees an empty
    // field and draws no line, 2 sees "1" and gives 4, 0 sees "12" and gives 26. Return and
    // BackSpace both see "120" and give 242, though BackSpace then shortens the field to "12".
    struct {
        const char* keysym;
        std::string field_after;
        std::string items;  // with a good picture
    } keys[] = {
        {"1", "1", "image"},
        {"2", "12", line_coords(4, 200)},
        {"0", "120", line_coords(26, 200)},
        {"Return", "120", line_coords(242, 200)},
        {"BackSpace", "12", line_coords(242, 200)},
    };
    const std::string good = picture(200, 100);
    // The empty path has to come first: its rows expect that no canvas exists yet, and the good
    // picture creates one that stays.
    for (const std::string& path : {std::string(), good}) {
        SCOPED_TRACE("path '" + path + "'");
        fields(path, "");
        for (const auto& k : keys) {
            SCOPED_TRACE(k.keysym);
            // Captured anew for each key, because fetching the text ends the capture and every key
            // must report its own failure.
            testing::internal::CaptureStderr();
            key(win().txtbox1w1, k.keysym);
            std::string err = testing::internal::GetCapturedStderr();
            EXPECT_EQ(tk::entry_text(win().txtbox1w1), k.field_after);
            if (path.empty()) {
                EXPECT_NE(err.find("cannot read picture ''"), std::string::npos) << err;
                EXPECT_FALSE(win().canvas1.has_value());
            } else {
                EXPECT_EQ(err, "");
                EXPECT_EQ(items(), k.items);
            }
        }
    }
}

// Every row starts from the same marked preview, which must survive all of them untouched, so the
// rows build on one another. Each is run by key and by button, since the two treat a refusal
// differently.
TEST_F(preview, a_failed_or_refused_rebuild_leaves_the_previous_preview) {
    fields(picture(200, 100), "50");
    key(win().txtbox1w1, "Return");
    const std::string cv = canvas(), ph = photo(), before = items();
    ASSERT_EQ(before, line_coords(102, 200));

    // A folder with a picture's name, to be opened like a file. The small picture is written here
    // just to learn the test's folder from its path.
    fs::create_directories(fs::path(picture(1, 1)).parent_path() / "folder.png");
    struct {
        std::string path;
        const char* typed;
        const char* error;    // part of what reaches stderr
        std::string message;  // the information box, if any
    } cases[] = {
        {"", "50", "cannot read picture ''", ""},
        {picture(1, 1) + ".missing", "50", "No such file", ""},
        {fs::path(picture(1, 1)).parent_path().string() + "/folder.png", "50", "cannot read picture", ""},
        {file("notes.png", "not a picture"), "50", "is not a picture", ""},
        {sparse("large.png", 1900000000), "50", "is not a picture", ""},
        {picture(200, 100), "abc", "'abc' is not a whole number", ""},
        {picture(200, 100), "300", "refused", "front image width over. >255"},
        {picture(10, 256), "5", "refused", "front image height over. >255"},
        {picture(1000, 1), "50", "1000 x 1", ""},  // 400 x 0
    };
    for (const auto& c : cases) {
        for (bool by_key : {true, false}) {
            SCOPED_TRACE(testing::Message() << "'" << c.path << "' typed '" << c.typed << "' by "
                                            << (by_key ? "key" : "reload"));
            fields(c.path, c.typed);
            messages_->calls.clear();
            testing::internal::CaptureStderr();
            if (by_key)
                key(win().txtbox1w1, "Return");
            else
                press(win().btnreload1);
            std::string err = testing::internal::GetCapturedStderr();
            // The new path is taken over even though the rebuild fails, so fname1 and the picture
            // on show can differ afterwards.
            EXPECT_EQ(win().fname1, c.path);
            EXPECT_EQ(canvas(), cv);
            EXPECT_EQ(photo(), ph);
            EXPECT_EQ(items(), before);
            // "itemconfigure" with one option returns a list of five whose last element, index 4,
            // is the current value. Item 0 is the lowest one, the image, so this checks that the
            // canvas still points to the old photo.
            EXPECT_EQ(tcl({"lindex", tcl({cv, "itemconfigure", tcl({"lindex", tcl({cv, "find", "all"}), "0"}), "-image"}), "4"}), ph);
            if (c.message.empty()) {
                EXPECT_TRUE(messages_->calls.empty());
                EXPECT_NE(err.find(c.error), std::string::npos) << err;
            } else {
                ASSERT_EQ(messages_->calls.size(), 1u);
                EXPECT_EQ(messages_->calls[0], message_words(c.message));
                // A refused reload ends quietly; only the marker has nothing to mark.
                if (by_key)
                    EXPECT_NE(err.find(c.error), std::string::npos) << err;
                else
                    EXPECT_EQ(err, "");
            }
        }
    }
    // A failed rebuild must not leave a half-made photo behind; the one preview photo is the first
    // one.
    EXPECT_EQ(photos(), photos_at_start_ + 1);
}

// Source pixel (x, y) of a 3 x 2 picture is (100x + 10, 100y + 20, 30), pixel
// (1, 1) transparent; shown at 400 x 266.
TEST_F(preview, photo_pixels_come_from_the_source_pixel_under_each_centre) {
    fields(picture(3, 2,
                   [](std::size_t x, std::size_t y) {
                       // The largest value is 100 * 2 + 10 = 210, so nothing wraps in eight bits
                       // and each source pixel has its own colour.
                       return testsupport::rgba{std::uint8_t(100 * x + 10), std::uint8_t(100 * y + 20), 30,
                                                std::uint8_t(x == 1 && y == 1 ? 0 : 255)};
                   }),
           "");
    press(win().btnreload1);
    ASSERT_EQ(tcl({"image", "width", photo()}), "400");
    ASSERT_EQ(tcl({"image", "height", photo()}), "266");
    // Columns on both sides of each change of source pixel. The centre of column 132 lies at 132.5
    // * 3 / 400 = 0.99, source column 0, and that of 133 at 1.001, source column 1. For rows,
    // 132.5 * 2 / 266 = 0.996 is row 0 and 133.5 * 2 / 266 = 1.004 is row 1.
    struct {
        int x, y, src_x, src_y;
    } cases[] = {
        {0, 0, 0, 0},     {132, 0, 0, 0},   {133, 0, 1, 0},   {266, 0, 1, 0},   {267, 0, 2, 0},
        {399, 0, 2, 0},   {0, 132, 0, 0},   {0, 133, 0, 1},   {399, 265, 2, 1}, {200, 200, 1, 1},
    };
    for (auto c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        std::string x = std::to_string(c.x), y = std::to_string(c.y);
        // Checked for the transparent pixel as well, which must keep its colour, "110 120 30" at
        // (200, 200).
        EXPECT_EQ(tcl({photo(), "get", x, y}), std::to_string(100 * c.src_x + 10) + " " +
                                                   std::to_string(100 * c.src_y + 20) + " 30");
        EXPECT_EQ(tcl({photo(), "transparency", "get", x, y}), c.src_x == 1 && c.src_y == 1 ? "1" : "0");
    }
}

}  // namespace
}  // namespace gui_test
