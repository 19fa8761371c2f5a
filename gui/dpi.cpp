/*
 * Finds two system functions by name at run time and calls them to turn on DPI awareness. Both go
 * through lookup(), which opens the library, then searches it, and throws if either is missing.
 * Only the two helpers beneath it differ by platform: the system loader on Windows, a table search
 * elsewhere.
 */
#include "dpi.h"

#include <stdexcept>
#include <string>

#include "dpi_functions.h"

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

namespace gui {
namespace {

std::string lower(std::string s) {
    // As unsigned char, a byte above 127 can't reach tolower negative, which would be undefined.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

void* open_library(const char* name) {
    for (const standin_library& lib : standin_libraries()) {
        // Library names are case-blind, as on Windows.
        if (lower(lib.name) == lower(name)) return const_cast<standin_library*>(&lib);
    }
    return nullptr;
}

// `library` must be a non-null result of open_library. Unlike library names, function names match
// by exact case, as with GetProcAddress.
any_fn find_function(void* library, const char* name) {
    for (const standin_function& f : static_cast<const standin_library*>(library)->functions) {
        if (f.name == name) return f.fn;
    }
    return nullptr;
}

}  // namespace
}  // namespace gui

#endif

namespace gui {

namespace {

constexpr int per_monitor_dpi_aware = 2;

// The caller must cast the result to the function's real type before calling it. The library is
// never unloaded, so the pointer stays valid.
any_fn lookup(const char* library, const char* function) {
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
    // Looked up only after the first call, so a throw here leaves that call's effect in place.
    reinterpret_cast<set_aware_fn>(lookup("user32.dll", "SetProcessDPIAware"))();
}

}  // namespace gui
