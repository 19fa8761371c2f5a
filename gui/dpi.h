// Making the process DPI aware, before any window exists.
#pragma once

namespace gui {

// Calls SetProcessDpiAwareness(2) of shcore.dll, then SetProcessDPIAware() of
// user32.dll, each looked up by name; their results are not examined. Throws
// std::runtime_error when a library or a function cannot be found.
//
// Away from Windows the two libraries come from the stand-in table of
// dpi_functions.h, which offers the same functions doing nothing.
void make_dpi_aware();

}  // namespace gui
