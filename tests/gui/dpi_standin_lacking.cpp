// A DPI stand-in table for the program built as a test: it lacks the libraries
// and functions named in PLINTHCAST_DPI_STANDIN_REMOVE, entries "library" or
// "library:function" separated by commas (e.g. "shcore.dll" or
// "user32.dll:SetProcessDPIAware"). The program itself reads no such variable.
#include <algorithm>
#include <cstdlib>
#include <sstream>

#include "dpi_functions.h"

namespace gui {

namespace {

long set_awareness(int) { return 0; }
int set_aware() { return 1; }

bool removed(const std::string& entry) {
    const char* list = std::getenv("PLINTHCAST_DPI_STANDIN_REMOVE");
    std::istringstream in(list ? list : "");
    std::string item;
    while (std::getline(in, item, ','))
        if (item == entry) return true;
    return false;
}

std::vector<standin_library> lacking_table() {
    const std::vector<standin_library> all = {
        {"shcore.dll", {{"SetProcessDpiAwareness", reinterpret_cast<any_fn>(&set_awareness)}}},
        {"user32.dll", {{"SetProcessDPIAware", reinterpret_cast<any_fn>(&set_aware)}}},
    };
    std::vector<standin_library> table;
    for (standin_library lib : all) {
        if (removed(lib.name)) continue;
        std::erase_if(lib.functions, [&](const standin_function& f) { return removed(lib.name + ":" + f.name); });
        table.push_back(lib);
    }
    return table;
}

}  // namespace

const std::vector<standin_library>& standin_libraries() {
    static const std::vector<standin_library> table = lacking_table();
    return table;
}

}  // namespace gui
