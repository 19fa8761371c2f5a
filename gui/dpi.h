// Making the process DPI aware, before any window exists.
#pragma once

namespace gui {

// Calls SetProcessDpiAwareness(2) of shcore.dll, then SetProcessDPIAware() of
// user32.dll, each looked up by name; their results are not examined. Throws
// std::runtime_error when a library or a function cannot be found.
//
// Away from Windows the two libraries come from a stand-in table that offers
// the same functions doing nothing. For tests, the environment variable
// PLINTHCAST_DPI_STANDIN_REMOVE takes library or library:function entries,
// separated by commas (e.g. "shcore.dll" or "user32.dll:SetProcessDPIAware"),
// that the stand-in then lacks; Windows itself never reads it.
void make_dpi_aware();

}  // namespace gui
