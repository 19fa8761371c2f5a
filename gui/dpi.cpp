/*
 * Finds two system functions by name at run time and calls them, so the program does not need them
 * at link time. One pair of open_library and find_function is compiled: the Windows pair wraps the
 * system loader, the other searches a static table of functions that do nothing. Both pairs report
 * a miss as null, which lookup turns into an exception, so make_dpi_aware calls what it gets
 * without a check.
 */
#include "dpi.h"

#include <stdexcept>
#include <string>

#if defined(_WIN32)
// On 32-bit Windows the callee pops its arguments under this convention, so a pointer type without
// it would unbalance the stack.
#define PLINTHCAST_WINAPI __stdcall
#else
#define PLINTHCAST_WINAPI
#endif

namespace gui {

namespace {

// The two functions' types, as the system declares them.
using set_awareness_fn = long(PLINTHCAST_WINAPI*)(int);  // HRESULT SetProcessDpiAwareness(PROCESS_DPI_AWARENESS)
using set_aware_fn = int(PLINTHCAST_WINAPI*)();          // BOOL SetProcessDPIAware(void)
using any_fn = void (*)();

constexpr int per_monitor_dpi_aware = 2;

}  // namespace

}  // namespace gui

#if defined(_WIN32)

extern "C" {
__declspec(dllimport) void* __stdcall LoadLibraryA(const char* name);
__declspec(dllimport) long long(__stdcall* __stdcall GetProcAddress(void* module, const char* name))();
}

namespace gui {
namespace {

void* open_library(const char* name) { return LoadLibraryA(name); }

any_fn find_function(void* library, const char* name) {
    return reinterpret_cast<any_fn>(GetProcAddress(library, name));
}

}  // namespace
}  // namespace gui

#else

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <sstream>

namespace gui {
namespace {

// Must keep the exact type set_awareness_fn names, since make_dpi_aware casts back to it before
// the call.
long PLINTHCAST_WINAPI standin_set_awareness(int) { return 0; }
int PLINTHCAST_WINAPI standin_set_aware() { return 1; }

struct standin_function {
    const char* name;
    any_fn fn;
};

struct standin_library {
    const char* name;
    // A larger bound would leave null names in shorter rows, which find_function would turn into a
    // std::string.
    standin_function functions[1];
};

const standin_library standin_libraries[] = {
    {"shcore.dll", {{"SetProcessDpiAwareness", reinterpret_cast<any_fn>(&standin_set_awareness)}}},
    {"user32.dll", {{"SetProcessDPIAware", reinterpret_cast<any_fn>(&standin_set_aware)}}},
};

std::string lower(std::string s) {
    // The unsigned char parameter matters: std::tolower is undefined for negative values other
    // than EOF.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

// Whether a test asked the stand-in to lack `entry` ("lib" or "lib:function").
bool removed(const std::string& entry) {
    const char* list = std::getenv("PLINTHCAST_DPI_STANDIN_REMOVE");
    if (!list) return false;
    std::istringstream in(list);
    std::string item;
    // Items are not trimmed: "shcore.dll, user32.dll" removes only shcore.dll, as the second item
    // starts with a blank.
    while (std::getline(in, item, ','))
        if (lower(item) == lower(entry)) return true;
    return false;
}

void* open_library(const char* name) {
    for (const standin_library& lib : standin_libraries) {
        // Library names are case-blind, as on Windows.
        if (lower(lib.name) == lower(name) && !removed(lib.name)) return const_cast<standin_library*>(&lib);
    }
    return nullptr;
}

any_fn find_function(void* library, const char* name) {
    const auto* lib = static_cast<const standin_library*>(library);
    for (const standin_function& f : lib->functions) {
        // The function name must match in case here, while the removal entry is compared
        // case-blind.
        if (std::string(f.name) == name && !removed(std::string(lib->name) + ":" + f.name)) return f.fn;
    }
    return nullptr;
}

}  // namespace
}  // namespace gui

#endif

namespace gui {

namespace {

any_fn lookup(const char* library, const char* function) {
    // The handle is never released, so the returned pointer stays valid.
    void* lib = open_library(library);
    if (!lib) throw std::runtime_error(std::string("the system library ") + library + " was not found");
    any_fn fn = find_function(lib, function);
    if (!fn)
        throw std::runtime_error(std::string(library) + " has no function " + function);
    return fn;
}

}  // namespace

void make_dpi_aware() {
    // A refused call (awareness already set) changes nothing: results are not examined.
    reinterpret_cast<set_awareness_fn>(lookup("shcore.dll", "SetProcessDpiAwareness"))(per_monitor_dpi_aware);
    // Looked up only after the first call, so a failure here throws with that call already made.
    reinterpret_cast<set_aware_fn>(lookup("user32.dll", "SetProcessDPIAware"))();
}

}  // namespace gui
