// The two system functions of the DPI step: their types and, away from
// Windows, the stand-in table that offers them.
#pragma once

#if defined(_WIN32)
#define PLINTHCAST_WINAPI __stdcall
#else
#define PLINTHCAST_WINAPI
#include <string>
#include <vector>
#endif

namespace gui {

// As the system declares them.
using set_awareness_fn = long(PLINTHCAST_WINAPI*)(int);  // HRESULT SetProcessDpiAwareness(PROCESS_DPI_AWARENESS)
using set_aware_fn = int(PLINTHCAST_WINAPI*)();          // BOOL SetProcessDPIAware(void)
using any_fn = void (*)();

#if !defined(_WIN32)

struct standin_function {
    std::string name;
    any_fn fn;
};

struct standin_library {
    std::string name;
    std::vector<standin_function> functions;
};

// The libraries the DPI step finds in place of the system's. The program links
// dpi_standin.cpp, whose table has both; a test links a table of its own that
// lacks some, to see the start-up fail as it would on such a system.
const std::vector<standin_library>& standin_libraries();

#endif

}  // namespace gui
