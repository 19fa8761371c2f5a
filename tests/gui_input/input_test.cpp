// The open-file dialog and file drops, in the real window. Drops come through
// tkdnd's own X11 drop handling, as from another program; the dialog is a
// stand-in that records its options.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "png_write.h"
#include "temp_dir.h"
#include "window_fixture.h"

namespace gui_test {
namespace {

namespace fs = std::filesystem;

// The source side of a drop from another program: a hidden window of the test
// owns XdndSelection and serves the uri list. The drag source named to tkdnd
// is no window of this program, so tkdnd fetches the data through the X
// server as it does for a file manager.
constexpr const char* drag_source_script = R"tcl(
proc ::test_serve_uris {offset maxbytes} {
    string range $::test_uris $offset [expr {$offset + $maxbytes - 1}]
}
toplevel .test_drag_source
wm withdraw .test_drag_source
selection handle -selection XdndSelection -type text/uri-list .test_drag_source ::test_serve_uris
)tcl";
constexpr const char* foreign_window = "0x7fff123";

const std::string png_filter = "{{png file} *.png}";

class input : public window_test {
protected:
    void SetUp() override {
        window_test::SetUp();
        if (HasFatalFailure()) return;
        script(drag_source_script);
    }

    // Writes a width x height PNG at `name` under the test's folder; returns its path.
    std::string png(const std::string& name, int width, int height) const {
        std::string path = dir() + "/" + name;
        fs::create_directories(fs::path(path).parent_path());
        testsupport::write_png(path, width, height,
                               std::vector<testsupport::rgba>(std::size_t(width) * height, {200, 40, 40, 255}));
        return path;
    }

    // Drops `uris` (a text/uri-list, percent-encoded) onto `target` as tkdnd
    // receives a drop on X11, up to the drag source's end: Enter, Position,
    // Drop, Leave. Returns the action reported to the drag source; idle
    // callbacks have not run yet.
    std::string drop(const std::string& target, const std::string& uris) const {
        tk::set_var(ip(), "test_uris", uris);
        tcl({"selection", "own", "-selection", "XdndSelection", ".test_drag_source"});
        tcl({"update"});
        tcl({"::tkdnd::xdnd::_HandleXdndEnter", target, foreign_window, "text/uri-list"});
        int x = std::stoi(tcl({"winfo", "rootx", target})) + 5;
        int y = std::stoi(tcl({"winfo", "rooty", target})) + 5;
        std::string position =
            tcl({"::tkdnd::xdnd::_HandleXdndPosition", target, std::to_string(x), std::to_string(y), foreign_window});
        EXPECT_EQ(position, "copy") << target << " refused the drop";
        std::string action = tcl({"::tkdnd::xdnd::_HandleXdndDrop", "0"});
        tcl({"::tkdnd::xdnd::_HandleXdndLeave"});
        return action;
    }

    // A drop and what follows it once the drag source has its answer.
    void drop_and_settle(const std::string& target, const std::string& uris) const {
        drop(target, uris);
        tcl({"update", "idletasks"});
    }

    std::string field() const { return tk::entry_text(win().txtbox1); }
    std::string canvas() const { return win().canvas1 ? win().canvas1->path : ""; }
    std::string photo() const { return win().imgphoto1 ? win().imgphoto1->name() : ""; }

    std::string dir() const { return dir_.path.string(); }

    temp_dir dir_;
};

TEST_F(input, dialog_offers_png_files_and_opens_in_the_last_chosen_folder) {
    std::string pics = png("pics/a.png", 20, 10);
    struct step {
        const char* what;
        std::string answer;      // what the dialog returns; "" is a cancel
        std::string initialdir;  // what the dialog is given
        std::string after;       // the path field and dir1 afterwards
        std::string dir1;
        bool new_preview;
    };
    const std::string folder = dir() + "/pics";
    const step steps[] = {
        {"first dialog", pics, "", pics, folder, true},
        {"cancel", "", folder, pics, folder, false},
        {"root, no such picture", "/plinthcast-no-such.png", folder, "/plinthcast-no-such.png", "/", false},
        {"after the root", "", "/", "/plinthcast-no-such.png", "/", false},
    };
    recording& dialog = record("tk_getOpenFile");
    recording& errors = record("::plinthcast_bgerror");
    for (const step& s : steps) dialog.answers.push_back(s.answer);
    gui::settext(win().txtbox1, "typed by hand");  // typing moves no folder
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        const step& s = steps[i];
        SCOPED_TRACE(s.what);
        std::string before = photo();
        press(win().btnfile1);
        ASSERT_EQ(dialog.calls.size(), i + 1);
        EXPECT_EQ(dialog.calls[i], (std::vector<std::string>{"-filetypes", png_filter, "-initialdir", s.initialdir}));
        EXPECT_EQ(field(), s.after);
        EXPECT_EQ(win().dir1, s.dir1);
        EXPECT_EQ(photo() != before, s.new_preview);
        EXPECT_EQ(canvas(), ".canvas1");
    }
    // Only the missing picture failed, and it failed in the preview.
    ASSERT_EQ(errors.calls.size(), 1u);
    EXPECT_NE(errors.calls[0][0].find("/plinthcast-no-such.png"), std::string::npos) << errors.calls[0][0];
}

TEST_F(input, filetypes_are_one_pair_of_label_and_pattern) {
    recording& dialog = record("tk_getOpenFile");
    press(win().btnfile1);
    ASSERT_EQ(dialog.calls.size(), 1u);
    std::string types = dialog.calls[0][1];
    EXPECT_EQ(tcl({"llength", types}), "1");
    EXPECT_EQ(tcl({"lindex", types, "0", "0"}), "png file");
    EXPECT_EQ(tcl({"lindex", types, "0", "1"}), "*.png");
    EXPECT_EQ(tcl({"llength", tcl({"lindex", types, "0"})}), "2");
}

// The dialog then starts in the picture's real folder: a backslash, a colon
// or a doubled slash is part of a name here, not a separator or a drive.
TEST_F(input, a_drop_moves_the_dialogs_folder) {
    struct drop_case {
        std::string uri_name;  // percent-encoded
        std::string name;
        std::string folder;  // under the test's folder
    };
    const drop_case cases[] = {
        {"d/work/b.png", "d/work/b.png", "/d/work"},
        {"back%5Cslash.png", "back\\slash.png", ""},
        {"C:b.png", "C:b.png", ""},
        {"d%5Cwork/x//c.png", "d\\work/x/c.png", "/d\\work/x"},
    };
    recording& dialog = record("tk_getOpenFile");
    for (const drop_case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = png(c.name, 8, 8);
        std::string before = photo();
        dialog.calls.clear();
        drop_and_settle(win().txtbox1.path, "file://" + dir() + "/" + c.uri_name + "\r\n");
        EXPECT_NE(photo(), before) << "the picture was not previewed";
        press(win().btnfile1);
        ASSERT_EQ(dialog.calls.size(), 1u);
        EXPECT_EQ(dialog.calls[0][3], dir() + c.folder);
        EXPECT_TRUE(fs::is_directory(dialog.calls[0][3]));
    }
}

// What drop1 gets: the layer's data text, after the drag source has its answer.
TEST_F(input, the_drop_data_text_is_the_dropped_path) {
    struct text_case {
        const char* what;
        std::string uris;
        std::string data;
    };
    const text_case cases[] = {
        {"plain", "file:///home/me/cat.png\r\n", "/home/me/cat.png"},
        {"blanks", "file:///home/me/my%20pictures/cat.png\r\n", "/home/me/my pictures/cat.png"},
        {"braces", "file:///tmp/%7Bodd%7D%20name.png\r\n", "/tmp/{odd} name.png"},
        {"a lone brace", "file:///tmp/half%7Bopen.png\r\n", "/tmp/half{open.png"},
        {"non-ascii", "file:///tmp/caf%C3%A9/%E4%B8%AD.png\r\n", "/tmp/caf\xc3\xa9/\xe4\xb8\xad.png"},
        {"genuine latin-1 byte", "file:///tmp/caf%E9.png\r\n", "/tmp/caf\xc3\xa9.png"},
        {"several", "file:///a/x.png\r\nfile:///b/y%20z.png\r\n", "/a/x.png {/b/y z.png}"},
    };
    recording& handler = record("drop1");
    for (const text_case& c : cases) {
        SCOPED_TRACE(c.what);
        handler.calls.clear();
        EXPECT_EQ(drop(win().txtbox1.path, c.uris), "copy");
        EXPECT_TRUE(handler.calls.empty()) << "drop1 ran before the drag source had its answer";
        tcl({"update", "idletasks"});
        ASSERT_EQ(handler.calls.size(), 1u);
        EXPECT_EQ(handler.calls[0], (std::vector<std::string>{".txtbox1", "copy", c.data}));
    }
}

TEST_F(input, a_drop_onto_each_target_fills_the_path_field_and_shows_the_preview) {
    // 10 x 20 leaves the preview area's right half uncovered by the canvas.
    struct target_case {
        std::string target;
        std::string uri_name;  // percent-encoded
        std::string name;
    };
    const target_case cases[] = {
        {".txtbox1", "one/a.png", "one/a.png"},
        {".labelframe1", "two%20dir/b.png", "two dir/b.png"},
        {".canvas1", "thr%C3%A9e/%E4%B8%AD%20c.png", "thr\xc3\xa9" "e/\xe4\xb8\xad c.png"},
        {".labelframe1", "four/d.png", "four/d.png"},
    };
    gui::settext(win().txtbox1, "typed by hand");
    for (const target_case& c : cases) {
        SCOPED_TRACE(c.target);
        std::string path = png(c.name, 10, 20);
        std::string before = photo();
        drop_and_settle(c.target, "file://" + dir() + "/" + c.uri_name + "\r\n");
        EXPECT_EQ(field(), path);
        EXPECT_EQ(win().dir1, fs::path(path).parent_path().string());
        EXPECT_EQ(win().fname1, path);
        EXPECT_NE(photo(), before);
        EXPECT_EQ(canvas(), ".canvas1");
    }
}

// The path stays in the field and moves the dialog's folder; the preview
// before it stays; the error goes to the standard error stream, no dialog.
TEST_F(input, a_drop_of_no_picture_keeps_the_path_and_the_previous_preview) {
    std::string a = png("a.png", 10, 20);
    std::string b = png("b.png", 10, 20);
    fs::create_directories(dir() + "/folder.png");
    dir_.write("notes.png", "no picture");
    struct bad_case {
        const char* what;
        std::string uris;
        std::string data;
        std::string dir1;
    };
    const bad_case cases[] = {
        {"a folder", "file://" + dir() + "/folder.png\r\n", dir() + "/folder.png", dir()},
        {"no picture", "file://" + dir() + "/notes.png\r\n", dir() + "/notes.png", dir()},
        {"several files", "file://" + a + "\r\nfile://" + b + "\r\n", a + " " + b, a + " " + dir()},
    };
    recording& boxes = record("tk_messageBox");
    for (const bad_case& c : cases) {
        SCOPED_TRACE(c.what);
        drop_and_settle(".txtbox1", "file://" + a + "\r\n");
        ASSERT_EQ(field(), a);
        std::string shown = photo();
        testing::internal::CaptureStderr();
        drop_and_settle(".labelframe1", c.uris);
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(field(), c.data);
        EXPECT_EQ(win().dir1, c.dir1);
        EXPECT_EQ(photo(), shown);
        EXPECT_EQ(canvas(), ".canvas1");
        EXPECT_NE(err.find(c.data), std::string::npos) << err;
        EXPECT_NE(err.find("drop1"), std::string::npos) << "the trace names the handler:\n" << err;
    }
    EXPECT_TRUE(boxes.calls.empty());
}

TEST_F(input, a_refused_size_shows_the_message_and_still_takes_the_path) {
    std::string shown = png("small.png", 10, 20);
    std::string wide = png("big/wide.png", 300, 10);
    recording& boxes = record("tk_messageBox");
    recording& errors = record("::plinthcast_bgerror");
    drop_and_settle(".txtbox1", "file://" + shown + "\r\n");
    std::string before = photo();
    drop_and_settle(".canvas1", "file://" + wide + "\r\n");
    ASSERT_EQ(boxes.calls.size(), 1u);
    const std::vector<std::string>& box = boxes.calls[0];
    auto title = std::find(box.begin(), box.end(), "-title");
    ASSERT_TRUE(title != box.end() && title + 1 != box.end());
    EXPECT_EQ(title[1], "error");
    EXPECT_EQ(field(), wide);
    EXPECT_EQ(win().dir1, dir() + "/big");
    EXPECT_EQ(photo(), before);
    EXPECT_TRUE(errors.calls.empty());
}

}  // namespace
}  // namespace gui_test
