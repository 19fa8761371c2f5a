// The real program in a child process: how it starts and how it ends.
#include <filesystem>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "child_process.h"
#include "temp_dir.h"
#include "x11_window.h"

namespace gui_test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::string program = PLINTHCASTGUI;
// The program with a DPI stand-in that lacks what PLINTHCAST_DPI_STANDIN_REMOVE names.
const std::string program_dpi_lacking = PLINTHCASTGUI_DPI_LACKING;
const char* const title = "Zaz irode ra rar";

// Also shows that inherited TCL_LIBRARY and TK_LIBRARY are not used: scripts
// there would end the program with 7 or 8; the folders "tcl" and "tk" beside
// the program do not exist, and the system's libraries are found. The test
// build's switch PLINTHCAST_DPI_STANDIN_REMOVE means nothing to the program.
TEST(program, closing_the_window_ends_it_with_status_0) {
    ASSERT_FALSE(fs::exists(fs::path(program).parent_path() / "tcl"));
    ASSERT_FALSE(fs::exists(fs::path(program).parent_path() / "tk"));
    temp_dir inherited;
    inherited.write("tcl/init.tcl", "exit 7\n");
    inherited.write("tk/tk.tcl", "exit 8\n");
    std::vector<unsigned long> before = windows_titled(title);
    child_process child({program}, {{"TCL_LIBRARY", (inherited.path / "tcl").string()},
                                    {"TK_LIBRARY", (inherited.path / "tk").string()},
                                    {"PLINTHCAST_DPI_STANDIN_REMOVE", "shcore.dll,user32.dll"}});
    unsigned long window = wait_for_new_window(title, before, 15s);
    if (!window) {
        child_result r = child.wait(1s);
        FAIL() << "no window titled \"" << title << "\" appeared; status " << r.status << ", stderr:\n" << r.err;
    }
    // The toolkit's default class; the instance name is the program's.
    EXPECT_EQ(window_class(window), (std::pair<std::string, std::string>{"plinthcastgui", "Tk"}));
    // The icon reached the window manager: 255 x 256, every pixel opaque.
    std::vector<unsigned long> icon = window_icon(window);
    for (int i = 0; i < 100 && icon.empty(); ++i) {  // Tk may set it just after mapping
        std::this_thread::sleep_for(50ms);
        icon = window_icon(window);
    }
    ASSERT_EQ(icon.size(), 2u + 255 * 256);
    EXPECT_EQ(icon[0], 255u);
    EXPECT_EQ(icon[1], 256u);
    for (std::size_t i = 2; i < icon.size(); ++i) ASSERT_EQ(icon[i] >> 24, 0xffu) << "pixel " << i - 2;
    ask_to_close(window);
    child_result r = child.wait(15s);
    EXPECT_FALSE(r.timed_out) << "the program did not end after its window was closed";
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
}

// DISPLAY is removed: the DPI step failing first proves it runs before any
// window could exist. With nothing removed, the test build passes the step and
// stops at the display, as the program does.
TEST(program, a_missing_dpi_library_or_function_ends_the_start_up_with_status_1) {
    struct {
        const char* remove;
        const char* message;
    } cases[] = {
        {"shcore.dll", "the system library shcore.dll was not found"},
        {"shcore.dll:SetProcessDpiAwareness", "shcore.dll has no function SetProcessDpiAwareness"},
        {"user32.dll", "the system library user32.dll was not found"},
        {"user32.dll:SetProcessDPIAware", "user32.dll has no function SetProcessDPIAware"},
    };
    for (auto c : cases) {
        child_result r =
            run_child({program_dpi_lacking}, {{"PLINTHCAST_DPI_STANDIN_REMOVE", c.remove}, {"DISPLAY", std::nullopt}});
        EXPECT_EQ(r.status, 1) << c.remove;
        EXPECT_EQ(r.err.rfind("plinthcastgui: start-up failed while making the process DPI aware: ", 0), 0u)
            << c.remove << ": " << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.remove << ": " << r.err;
        EXPECT_EQ(r.err.find("display"), std::string::npos) << c.remove << ": " << r.err;
    }
    child_result r = run_child({program_dpi_lacking}, {{"PLINTHCAST_DPI_STANDIN_REMOVE", ""}, {"DISPLAY", std::nullopt}});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "plinthcastgui: cannot open the window: no display (DISPLAY is not set)\n");
}

TEST(program, without_a_display_it_says_so_in_one_line) {
    child_result r = run_child({program}, {{"DISPLAY", std::nullopt}});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "plinthcastgui: cannot open the window: no display (DISPLAY is not set)\n");
}

// The drop extension beside the program is taken before the system's, and
// one that cannot be loaded fails the start-up.
TEST(program, a_broken_drop_extension_beside_the_program_fails_the_start_up) {
    temp_dir beside;
    fs::copy_file(program, beside.path / "plinthcastgui");
    beside.write("tkinterdnd2/tkdnd/linux64/pkgIndex.tcl",
                 "package ifneeded tkdnd 9.9 {error {this tkdnd copy is broken}}\n");
    child_result r = run_child({(beside.path / "plinthcastgui").string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("this tkdnd copy is broken"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace gui_test
