// A fresh window for each test, built in-process by the real start-up (no event
// loop), with helpers to drive it as a user would and to stand in for handlers
// and dialogs. Needs an X display (scripts/test starts Xvfb).
#pragma once

#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>
#include <tcl.h>
#include <tk.h>

#include "startup.h"
#include "tcltk.h"
#include "window.h"

namespace gui_test {

// What a stand-in command saw: the words of each call.
struct recording {
    std::vector<std::vector<std::string>> calls;
    std::vector<std::string> answers;  // returned one per call, in order; then ""
};

class window_test : public ::testing::Test {
protected:
    void SetUp() override {
        static const bool tcl_ready = (Tcl_FindExecutable(nullptr), true);
        (void)tcl_ready;
        const char* display = std::getenv("DISPLAY");
        ASSERT_TRUE(display && *display) << "the window tests need an X display: set DISPLAY (scripts/test starts Xvfb)";
        ip_ = std::make_unique<tk::interp>();
        try {
            w_ = gui::build_window(ip_->get());
        } catch (const gui::startup_error& e) {
            FAIL() << e.what() << "\n" << e.trace;
        } catch (const std::exception& e) {
            FAIL() << e.what();
        }
        tcl({"update"});
    }

    void TearDown() override {
        w_.reset();
        if (ip_ && Tk_MainWindow(ip_->get())) Tcl_EvalEx(ip_->get(), "destroy .", -1, TCL_EVAL_GLOBAL);
        ip_.reset();
    }

    Tcl_Interp* ip() const { return ip_->get(); }
    gui::window& win() const { return *w_; }

    // One command, its words passed as they are. Throws tk::error.
    std::string tcl(std::initializer_list<std::string_view> words) const { return tk::eval(ip(), words); }
    std::string tcl(const std::vector<std::string>& words) const { return tk::eval(ip(), words); }
    // A script of the test's own.
    std::string script(const std::string& text) const { return tk::eval_script(ip(), text); }

    // The left mouse button goes down on `w` (and, unless told, comes up again).
    void press(const tk::widget& w, bool release = true) const {
        tcl({"update"});
        tcl({"event", "generate", w.path, "<ButtonPress-1>", "-x", "3", "-y", "3"});
        if (release) tcl({"event", "generate", w.path, "<ButtonRelease-1>", "-x", "3", "-y", "3"});
        tcl({"update"});
    }

    // One key, by its keysym ("5", "BackSpace", "Return", "space"), pressed in `w`.
    void key(const tk::widget& w, const std::string& keysym) const {
        tcl({"focus", "-force", w.path});
        tcl({"update"});
        tcl({"event", "generate", w.path, "<KeyPress>", "-keysym", keysym});
        tcl({"event", "generate", w.path, "<KeyRelease>", "-keysym", keysym});
        tcl({"update"});
    }

    // Replaces the Tcl command `name` (a handler such as "convertvox", or a
    // dialog such as "tk_messageBox" or "tk_getOpenFile") by `fn`.
    void replace_command(const std::string& name, tk::command fn) const {
        tk::create_command(ip(), name, std::move(fn));
    }

    // Replaces `name` by a recorder that returns `answers` one per call.
    recording& record(const std::string& name, std::vector<std::string> answers = {}) {
        auto& r = recordings_[name];
        r = std::make_unique<recording>();
        r->answers = std::move(answers);
        recording* rec = r.get();
        replace_command(name, [rec](const std::vector<std::string>& args) {
            std::size_t n = rec->calls.size();
            rec->calls.push_back(args);
            return n < rec->answers.size() ? rec->answers[n] : std::string();
        });
        return *rec;
    }

private:
    std::map<std::string, std::unique_ptr<recording>> recordings_;  // outlive the commands using them
    std::unique_ptr<tk::interp> ip_;
    std::unique_ptr<gui::window> w_;
};

}  // namespace gui_test
