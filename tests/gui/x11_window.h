// Finding the program's window on the display and closing it as a window
// manager would, from outside the program.
#pragma once

#include <chrono>
#include <string>
#include <utility>
#include <vector>

namespace gui_test {

// The top-level windows titled `title` on $DISPLAY.
std::vector<unsigned long> windows_titled(const std::string& title);

// A mapped top-level window titled `title` that is not among `before`; 0 when
// none appears in time.
unsigned long wait_for_new_window(const std::string& title, const std::vector<unsigned long>& before,
                                  std::chrono::milliseconds limit);

// The window's _NET_WM_ICON property: width, height, then one ARGB value a pixel.
std::vector<unsigned long> window_icon(unsigned long window);

// The window's WM_CLASS property: its instance name and its class; empty texts
// when it has none.
std::pair<std::string, std::string> window_class(unsigned long window);

// Sends WM_DELETE_WINDOW, what a window manager sends when the user closes it.
void ask_to_close(unsigned long window);

}  // namespace gui_test
