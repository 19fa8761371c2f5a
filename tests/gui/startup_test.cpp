// The window right after start-up, read back from Tk, and its bindings.
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "plinthcast.h"
#include "window_fixture.h"

namespace gui_test {
namespace {

using startup = window_test;

// One row of the expected layout: the widget's Tk path and class, the option values to read back,
// and the x and y of its corner in the window.
struct expected_widget {
    const char* path;
    const char* tk_class;
    std::vector<std::pair<const char*, const char*>> options;
    int x, y;
};

// The widget table, in creation (and so stacking) order.
const std::vector<expected_widget> widget_table = {
    {".txtbox1", "Entry", {{"-width", "44"}, {"-bd", "2"}, {"-relief", "sunken"}}, 30, 25},
    {".btnfile1", "Button", {{"-text", "..."}, {"-width", "4"}, {"-command", ""}}, 770, 20},
    {".btnreload1", "Button", {{"-text", "reload"}, {"-width", "7"}, {"-command", ""}}, 880, 20},
    {".labelframe", "Labelframe", {{"-text", ""}, {"-labelanchor", "n"}, {"-width", "660"}, {"-height", "90"}}, 30, 105},
    {".labelframe1", "Labelframe", {{"-text", ""}, {"-labelanchor", "n"}, {"-width", "400"}, {"-height", "400"}}, 100, 300},
    {".btnrun", "Button", {{"-text", "convert vox file"}, {"-width", "0"}, {"-command", ""}}, 440, 110},
    {".lbl1", "Label", {{"-text", "width1"}, {"-justify", "right"}, {"-width", "10"}}, 50, 220},
    {".txtbox1w1", "Entry", {{"-width", "6"}, {"-bd", "2"}, {"-relief", "sunken"}}, 220, 220},
    {".lbl11", "Label", {{"-text", "[Enter]"}, {"-justify", "left"}, {"-width", "0"}}, 340, 220},
    {".lbld1", "Label", {{"-text", "d1"}, {"-justify", "right"}, {"-width", "0"}}, 50, 120},
    {".txtboxd1", "Entry", {{"-width", "4"}, {"-bd", "2"}, {"-relief", "sunken"}}, 100, 120},
    {".ckrm", "Checkbutton", {{"-text", "remove hide"}, {"-variable", "blnhide"}, {"-command", ""}}, 200, 120},
};

// Compares the live widgets with the table row by row, then the order of the root's children with
// the order of the rows.
TEST_F(startup, every_widget_has_its_class_options_and_place) {
    std::string children;
    for (const expected_widget& e : widget_table) {
        // Adds the widget path to any failure below, as the checks themselves do not name it.
        SCOPED_TRACE(e.path);
        EXPECT_EQ(tcl({"winfo", "class", e.path}), e.tk_class);
        EXPECT_EQ(tcl({"winfo", "parent", e.path}), ".");
        EXPECT_EQ(tcl({"winfo", "manager", e.path}), "place");
        // Asked about one option, configure returns a list of name, database name, database class,
        // default and current value, so index 4 is the value in force.
        for (auto [option, value] : e.options) EXPECT_EQ(tcl({"lindex", tcl({e.path, "configure", option}), "4"}), value) << option;
        std::string info = tcl({"place", "info", e.path});
        EXPECT_EQ(tcl({"dict", "get", info, "-x"}), std::to_string(e.x));
        EXPECT_EQ(tcl({"dict", "get", info, "-y"}), std::to_string(e.y));
        EXPECT_EQ(tcl({"dict", "get", info, "-in"}), ".");
        // The placer leaves the widget its own size and puts its corner there.
        EXPECT_EQ(tcl({"winfo", "x", e.path}), std::to_string(e.x));
        EXPECT_EQ(tcl({"winfo", "y", e.path}), std::to_string(e.y));
        // Builds the text of a Tcl list by hand, which works because these paths need no quoting.
        // The later comparison therefore also fails on a child of the root that the table lacks.
        children += std::string(children.empty() ? "" : " ") + e.path;
    }
    // Lowest first: later widgets lie above the group box they sit on.
    EXPECT_EQ(tcl({"winfo", "children", "."}), children);
    for (const char* frame : {".labelframe", ".labelframe1"}) {
        // With propagation off, a frame keeps its requested size instead of shrinking around
        // packed children; the next two checks confirm that the real size equals the request.
        EXPECT_EQ(tcl({"pack", "propagate", frame}), "0") << frame;
        EXPECT_EQ(tcl({"winfo", "width", frame}), tcl({frame, "cget", "-width"})) << frame;
        EXPECT_EQ(tcl({"winfo", "height", frame}), tcl({frame, "cget", "-height"})) << frame;
    }
}

// Positions must be absolute offsets from the top left corner. A size smaller and one larger than
// the initial 1024x800 would each expose a placement that depends on the window's size.
TEST_F(startup, resizing_the_window_moves_no_widget) {
    for (const char* size : {"600x400", "1280x1000"}) {
        tcl({"wm", "geometry", ".", size});
        // Lets the new geometry take effect before positions are read.
        tcl({"update"});
        for (const expected_widget& e : widget_table) {
            EXPECT_EQ(tcl({"winfo", "x", e.path}), std::to_string(e.x)) << e.path << " at " << size;
            EXPECT_EQ(tcl({"winfo", "y", e.path}), std::to_string(e.y)) << e.path << " at " << size;
        }
    }
}

TEST_F(startup, window_state_and_fields_start_as_the_user_expects) {
    EXPECT_EQ(tcl({"wm", "title", "."}), "Zaz irode ra rar");
    EXPECT_EQ(tcl({"winfo", "width", "."}), "1024");
    EXPECT_EQ(tcl({"winfo", "height", "."}), "800");
    EXPECT_EQ(tk::entry_text(win().txtboxd1), "3");
    EXPECT_EQ(tk::entry_text(win().txtbox1), "");
    EXPECT_EQ(tk::entry_text(win().txtbox1w1), "");
    EXPECT_FALSE(tk::get_bool_var(ip(), win().blnhide));
    EXPECT_EQ(tcl({"set", "blnhide"}), tcl({".ckrm", "cget", "-offvalue"}));  // the box is clear
    EXPECT_EQ(win().fname1, "");
    EXPECT_EQ(win().dir1, "");
    EXPECT_FALSE(win().canvas1.has_value());
    EXPECT_FALSE(win().imgphoto1.has_value());
    // The words reach lmap unsubstituted, so $c is expanded by lmap once per child. The result
    // lists the children's classes, and lsearch answers -1 when Canvas is not among them.
    std::string classes = tcl({"lmap", "c", tcl({"winfo", "children", "."}), "winfo class $c"});
    EXPECT_EQ(tcl({"lsearch", "-exact", classes, "Canvas"}), "-1") << classes;
}

// Compares the Tk photo with the decoded picture it was made from, at two opposite corners and
// three inner points.
TEST_F(startup, icon_photo_holds_the_decoded_picture) {
    ASSERT_TRUE(win().imgicon.has_value());
    ASSERT_TRUE(win().imgphotoicon.has_value());
    const std::string& photo = win().imgphotoicon->name();
    EXPECT_EQ(tcl({"image", "width", photo}), "255");
    EXPECT_EQ(tcl({"image", "height", photo}), "256");
    const picture::image& img = *win().imgicon;
    for (auto [x, y] : {std::pair{0, 0}, {127, 60}, {60, 150}, {200, 150}, {254, 255}}) {
        // Pixels lie row by row, four bytes each. For (127, 60) in a picture 255 wide the offset
        // is (60 * 255 + 127) * 4 = 61708.
        const std::uint8_t* px = &img.rgba[(y * img.width + x) * 4];
        std::string rgb = std::to_string(px[0]) + " " + std::to_string(px[1]) + " " + std::to_string(px[2]);
        EXPECT_EQ(tcl({photo, "get", std::to_string(x), std::to_string(y)}), rgb) << x << "," << y;
        // Zero means that the pixel is not transparent.
        EXPECT_EQ(tcl({photo, "transparency", "get", std::to_string(x), std::to_string(y)}), "0");
    }
}

TEST_F(startup, only_the_path_field_and_preview_area_take_file_drops) {
    // Asks tkdnd for the type names it uses for files on this platform, so the expected value is
    // not tied to one system.
    const std::string file_types = tcl({"tkdnd::platform_specific_types", "DND_Files"});
    for (const expected_widget& e : widget_table) {
        bool target = std::string(e.path) == ".txtbox1" || std::string(e.path) == ".labelframe1";
        std::string types = tcl({"bind", e.path, "<<DropTargetTypes>>"});
        EXPECT_EQ(types, target ? file_types : "") << e.path;
        // The drop handler must be present exactly where the types are registered: empty() has to
        // be the opposite of target.
        EXPECT_EQ(tcl({"bind", e.path, "<<Drop>>"}).empty(), !target) << e.path;
    }
    EXPECT_EQ(tcl({"bind", ".", "<<DropTargetTypes>>"}), "");
}

TEST_F(startup, settext_replaces_the_whole_text) {
    const tk::widget& e = win().txtbox1;
    // The empty text must clear the field. The third holds characters that Tcl would substitute or
    // group if the text were ever run as a script, and the last holds UTF-8 beyond ASCII.
    for (const char* text : {"7", "", "[exit 3] {a b} $x \\ \"q\"", "\xc3\xa9t\xc3\xa9.png"}) {
        // Puts known text in first, so that appending instead of replacing would show up as a
        // leading 12.
        gui::settext(e, "12");
        gui::settext(e, text);
        EXPECT_EQ(tk::entry_text(e), text);
    }
}

// A press of the left button runs the button's handler at once, before release.
TEST_F(startup, a_left_press_on_each_button_runs_its_handler) {
    struct {
        // A pointer to member lets the table name a button without a window; it is applied to this
        // test's own window in the loop.
        const tk::widget gui::window::*button;
        const char* handler;
    } cases[] = {{&gui::window::btnrun, "convertvox"},
                 {&gui::window::btnfile1, "filedlg1"},
                 {&gui::window::btnreload1, "reloadfunc1"}};
    for (auto c : cases) {
        recording& r = record(c.handler);
        const tk::widget& button = win().*c.button;
        // The button is left down, so a call recorded here can only come from the press. The
        // handler gets the button's path as its first word.
        press(button, false);
        ASSERT_EQ(r.calls.size(), 1u) << c.handler;
        EXPECT_EQ(r.calls[0].at(0), button.path);
        // The release lands far outside the button, and the count must still be one afterwards.
        tcl({"event", "generate", button.path, "<ButtonRelease-1>", "-x", "500", "-y", "500"});
        tcl({"update"});
        EXPECT_EQ(r.calls.size(), 1u) << c.handler;
    }
}

// Tk's Button class invokes -command on space, but these buttons have an empty -command and run
// their handlers from a mouse binding instead.
TEST_F(startup, space_on_a_focused_button_runs_nothing) {
    recording& run = record("convertvox");
    recording& file = record("filedlg1");
    recording& reload = record("reloadfunc1");
    for (const tk::widget* b : {&win().btnrun, &win().btnfile1, &win().btnreload1}) {
        key(*b, "space");
        // Shows that the button really had the focus, without which the empty recordings below
        // would prove nothing.
        EXPECT_EQ(tcl({"focus"}), b->path);
    }
    EXPECT_TRUE(run.calls.empty());
    EXPECT_TRUE(file.calls.empty());
    EXPECT_TRUE(reload.calls.empty());
}

// The handler runs before the Entry class edits the text, so it sees the state left by the
// previous key. Typing 1, 2, BackSpace, Return shows it "", "1", "12", "1"; Return itself changes
// nothing.
TEST_F(startup, setwidth1_sees_the_width_field_before_each_key) {
    std::vector<std::string> seen;
    replace_command("setwidth1", [&](const std::vector<std::string>&) {
        seen.push_back(tk::entry_text(win().txtbox1w1));
        return std::string();
    });
    for (const char* k : {"1", "2", "BackSpace", "Return"}) key(win().txtbox1w1, k);
    EXPECT_EQ(seen, (std::vector<std::string>{"", "1", "12", "1"}));
    EXPECT_EQ(tk::entry_text(win().txtbox1w1), "1");
}

// An error inside a handler goes to stderr with its trace; no dialog appears
// (which would wait for the user and hang here) and the window works on.
TEST_F(startup, handler_error_goes_to_stderr_without_a_dialog) {
    replace_command("convertvox", [](const std::vector<std::string>&) -> std::string {
        throw std::runtime_error("cannot read picture 'x.png': no such file");
    });
    recording& reload = record("reloadfunc1");
    testing::internal::CaptureStderr();
    press(win().btnrun);
    // press ends with an update, so a report deferred to the event loop has been written before
    // the capture stops.
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("cannot read picture 'x.png': no such file"), std::string::npos) << err;
    EXPECT_NE(err.find("convertvox"), std::string::npos) << "no trace: " << err;
    // Tk's stock error dialog would be a child of the root with bgerror in its name.
    EXPECT_EQ(tcl({"winfo", "children", "."}).find("bgerror"), std::string::npos);
    press(win().btnreload1);
    EXPECT_EQ(reload.calls.size(), 1u);
}

// A real handler that fails still lets the widget's class binding run: the
// pressed button sinks as usual and the error goes to stderr.
TEST_F(startup, a_failing_handler_does_not_stop_the_class_binding) {
    testing::internal::CaptureStderr();
    // No release yet, since the sunken relief is checked while the button is still down. Tk drops
    // the remaining bindings of an event once one script fails, so the error must not escape from
    // the handler's binding.
    press(win().btnreload1, false);  // the path field is empty: no picture to open
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("reloadfunc1"), std::string::npos) << err;
    EXPECT_EQ(win().btnreload1.call({"cget", "-relief"}), "sunken");
    tcl({"event", "generate", win().btnreload1.path, "<ButtonRelease-1>"});
    tcl({"update"});
}

// The engine's size refusal ends the program with status 1 and says nothing.
TEST_F(startup, oversize_from_a_handler_ends_the_process_with_status_1) {
    // This style starts the test binary afresh for the death test, so the child builds its own
    // window and X connection instead of sharing the parent's through a fork.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    replace_command("convertvox", [](const std::vector<std::string>&) -> std::string {
        throw plinthcast::oversize("front image width over");
    });
    // The press happens only in the child process. The pattern ^$ demands that its standard error
    // be empty.
    EXPECT_EXIT(press(win().btnrun), testing::ExitedWithCode(1), "^$");
}

}  // namespace
}  // namespace gui_test
