// A picture too large for a model ends the program with status 1 and no
// message. Each case runs in a child process that builds its own window; this
// process never opens the display, so the child's connection is its own.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <tcl.h>

#include "png_write.h"
#include "startup.h"
#include "tcltk.h"
#include "voxread.h"
#include "window.h"

namespace {

using enginetest::filled;
using enginetest::scratch;

const testsupport::rgba red{200, 0, 0, 255};

// In the child: the window, the fields, every question answered Yes, one
// press. Returns only if the press did not end the process.
[[noreturn]] void press_in_child(const std::string& picture, const std::string& width) {
    alarm(30);  // a hang ends the child with SIGALRM, never the test run
    Tcl_FindExecutable(nullptr);
    tk::interp ip;
    std::unique_ptr<gui::window> w = gui::build_window(ip.get());
    gui::settext(w->txtbox1, picture);
    gui::settext(w->txtbox1w1, width);
    tk::eval_script(ip.get(), "proc tk_messageBox args { return yes }");
    tk::eval(ip.get(), {"update"});
    tk::eval(ip.get(), {"event", "generate", w->btnrun.path, "<ButtonPress-1>", "-x", "3", "-y", "3"});
    tk::eval(ip.get(), {"update"});
    _exit(0);
}

struct outcome {
    int status = -1;  // exit status; -1 when the child did not exit by itself
    std::string output;  // what it wrote to stdout and stderr
};

outcome run_child(const std::string& picture, const std::string& width, const std::string& log) {
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(fd, 1);
        dup2(fd, 2);
        try {
            press_in_child(picture, width);
        } catch (const gui::startup_error& e) {
            std::fprintf(stderr, "%s\n%s\n", e.what(), e.trace.c_str());
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s\n", e.what());
        }
        _exit(99);
    }
    outcome o;
    int wstatus = 0;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(40);
    while (waitpid(pid, &wstatus, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &wstatus, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (WIFEXITED(wstatus)) o.status = WEXITSTATUS(wstatus);
    std::ifstream in(log);
    o.output.assign(std::istreambuf_iterator<char>(in), {});
    return o;
}

TEST(convert_exit, size_refusal_ends_the_program_with_status_1) {
    const char* display = std::getenv("DISPLAY");
    ASSERT_TRUE(display && *display) << "the window tests need an X display";
    struct row {
        std::string label;
        std::size_t width, height;
        std::string width_field;
        bool existing;  // an old cat.vox lies there; the question is answered Yes
    };
    const std::vector<row> rows = {
        {"too wide", 256, 1, "", false},
        {"front part too wide after yes", 300, 1, "256", true},
        {"too tall", 1, 256, "", false},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.label);
        scratch d, logs;
        testsupport::write_png(d.path("cat.png"), r.width, r.height, filled(r.width * r.height, red));
        if (r.existing) std::ofstream(d.path("cat.vox")) << "old";
        const std::vector<std::string> before = d.names();

        outcome o = run_child(d.path("cat.png"), r.width_field, logs.path("child.log"));

        EXPECT_EQ(o.status, 1) << o.output;
        EXPECT_EQ(o.output, "");
        EXPECT_EQ(d.names(), before);
        if (r.existing) {
            EXPECT_EQ(enginetest::readbytes(d.path("cat.vox")).size(), 3u);
        }
    }
}

// The control: at the limits the press converts and the child ends normally.
TEST(convert_exit, a_picture_within_the_limits_does_not_end_the_program) {
    scratch d, logs;
    testsupport::write_png(d.path("cat.png"), 255, 255, filled(255 * 255, red));
    outcome o = run_child(d.path("cat.png"), "", logs.path("child.log"));
    EXPECT_EQ(o.status, 0) << o.output;
    EXPECT_EQ(d.names(), (std::vector<std::string>{"cat.png", "cat.vox"}));
}

}  // namespace
