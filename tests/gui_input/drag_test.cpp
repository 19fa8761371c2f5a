// A real drag from another X client: a second Tk program with tkdnd's drag
// source, moved by xdotool, drops a file onto the window of this process.
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include "child_process.h"
#include "png_write.h"
#include "temp_dir.h"
#include "window_fixture.h"

namespace gui_test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The drag source: a label that drags the file named on its command line.
constexpr const char* source_script = R"tcl(
package require tkdnd
wm title . "plinthcast test drag source"
wm geometry . 160x80+1100+60
label .l -text drag -bg yellow
pack .l -fill both -expand 1
tkdnd::drag_source register .l DND_Files
bind .l <<DragInitCmd>> {list copy DND_Files [list [lindex $::argv 0]]}
after 30000 exit
)tcl";

// The program's full path from PATH, or "" when it is not there.
std::string find_program(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "";
    for (std::size_t start = 0; start <= dirs.size();) {
        std::size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        fs::path candidate = fs::path(dirs.substr(start, end - start)) / program;
        if (access(candidate.c_str(), X_OK) == 0) return candidate.string();
        start = end + 1;
    }
    return "";
}

using drag_from_another_program = window_test;

TEST_F(drag_from_another_program, drops_a_file_onto_the_path_field) {
    const std::string wish = find_program("wish"), xdotool = find_program("xdotool");
    if (wish.empty() || xdotool.empty()) GTEST_SKIP() << "needs wish and xdotool on PATH";
    temp_dir folder;
    const fs::path& dir = folder.path;
    // No blanks: tkdnd's drag source writes the uri list without percent-encoding.
    const std::string picture = (dir / "caf\xc3\xa9" / "\xe4\xb8\xad.png").string();
    fs::create_directories(fs::path(picture).parent_path());
    testsupport::write_png(picture, 10, 20, std::vector<testsupport::rgba>(200, {0, 90, 200, 255}));
    folder.write("source.tcl", source_script);
    const std::string source = (dir / "source.tcl").string();

    tcl({"update"});
    int x = std::stoi(tcl({"winfo", "rootx", ".txtbox1"})) + 40;
    int y = std::stoi(tcl({"winfo", "rooty", ".txtbox1"})) + 8;
    child_process drag_source({wish, source, picture});
    // Press on the source, move far enough to start the drag, cross over to
    // the path field in steps, release.
    std::vector<std::string> moves = {xdotool, "search", "--sync", "--onlyvisible", "--name",
                                      "plinthcast test drag source", "sleep", "0.5",
                                      "mousemove", "--window", "%1", "80", "40", "sleep", "0.3",
                                      "mousedown", "1", "sleep", "0.2",
                                      "mousemove_relative", "10", "10", "sleep", "0.2",
                                      "mousemove_relative", "10", "10", "sleep", "0.2"};
    for (int step = 4; step >= 0; --step)
        for (std::string word : {std::string("mousemove"), std::to_string(x + step * 150), std::to_string(y),
                                 std::string("sleep"), std::string("0.2")})
            moves.push_back(word);
    for (const char* word : {"mousemove_relative", "2", "0", "sleep", "0.4", "mouseup", "1"}) moves.push_back(word);
    child_process mouse(moves);

    // This process's event loop must run for the drop to arrive.
    auto limit = std::chrono::steady_clock::now() + 20s;
    while (tk::entry_text(win().txtbox1) != picture && std::chrono::steady_clock::now() < limit) {
        tcl({"update"});
        std::this_thread::sleep_for(10ms);
    }
    child_result moved = mouse.wait(5s);
    EXPECT_EQ(moved.err, "");
    EXPECT_EQ(tk::entry_text(win().txtbox1), picture);
    EXPECT_EQ(win().dir1, fs::path(picture).parent_path().string());
    EXPECT_EQ(win().fname1, picture);
    EXPECT_TRUE(win().canvas1.has_value());
}

}  // namespace
}  // namespace gui_test
