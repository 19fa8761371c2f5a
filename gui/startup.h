// The program's start-up: everything from loading the toolkit to the window
// with its widgets and bindings, and then the event loop.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>

#include "tcltk.h"
#include "window.h"

namespace gui {

// A start-up step failed. what() says which and why; trace holds the Tcl trace
// where there is one.
struct startup_error : std::runtime_error {
    startup_error(const std::string& message, std::string trace_text)
        : std::runtime_error(message), trace(std::move(trace_text)) {}
    std::string trace;
};

// The toolkit found no display to open the window on; what() is one line for the user.
struct no_display : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Runs the start-up up to the event loop in `ip`, a fresh interpreter that
// outlives the returned window. Throws startup_error or no_display.
std::unique_ptr<window> build_window(Tcl_Interp* ip);

// Runs the event loop until the root window is destroyed.
void run_window();

}  // namespace gui
