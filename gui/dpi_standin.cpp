// The stand-in for shcore.dll and user32.dll away from Windows: both functions,
// doing nothing.
#include "dpi_functions.h"

#if !defined(_WIN32)

namespace gui {

namespace {

long standin_set_awareness(int) { return 0; }  // S_OK
int standin_set_aware() { return 1; }          // TRUE

}  // namespace

const std::vector<standin_library>& standin_libraries() {
    static const std::vector<standin_library> table = {
        {"shcore.dll", {{"SetProcessDpiAwareness", reinterpret_cast<any_fn>(&standin_set_awareness)}}},
        {"user32.dll", {{"SetProcessDPIAware", reinterpret_cast<any_fn>(&standin_set_aware)}}},
    };
    return table;
}

}  // namespace gui

#endif
