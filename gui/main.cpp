// plinthcastgui: the window program.
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>

#include <tcl.h>

#include "startup.h"
#include "tcltk.h"

#if defined(_WIN32)
extern "C" __declspec(dllimport) unsigned long __stdcall GetModuleFileNameW(void* module, wchar_t* name,
                                                                           unsigned long size);
#endif

namespace {

namespace fs = std::filesystem;

// The folder the program file lies in.
fs::path program_dir(const char* argv0) {
#if defined(_WIN32)
    wchar_t name[32768];
    unsigned long n = GetModuleFileNameW(nullptr, name, sizeof name / sizeof name[0]);
    if (n > 0 && n < sizeof name / sizeof name[0]) return fs::path(std::wstring(name, n)).parent_path();
#else
    std::error_code ec;
    fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) return self.parent_path();
#endif
    return fs::absolute(argv0 ? argv0 : ".").parent_path();
}

void set_env(const char* name, const fs::path& value) {
#if defined(_WIN32)
    _wputenv_s(fs::path(name).wstring().c_str(), value.wstring().c_str());
#else
    setenv(name, value.string().c_str(), 1);
#endif
}

}  // namespace

int main(int, char** argv) {
    // The toolkit's script libraries are looked for beside the program first,
    // whatever the environment said; set before Tcl reads its environment.
    fs::path dir = program_dir(argv[0]);
    set_env("TCL_LIBRARY", dir / "tcl");
    set_env("TK_LIBRARY", dir / "tk");
    // Before any interpreter: sets the system encoding and the program's path.
    Tcl_FindExecutable(argv[0]);
    try {
        tk::interp ip;
        // Tk names the application after argv0.
        tk::set_var(ip.get(), "argv0", fs::path(argv[0]).filename().string());
        std::unique_ptr<gui::window> w = gui::build_window(ip.get());
        gui::run_window();
        w.reset();  // its photos go before the interpreter
        return 0;
    } catch (const gui::no_display& e) {
        std::cerr << "plinthcastgui: " << e.what() << "\n";
    } catch (const gui::startup_error& e) {
        std::cerr << "plinthcastgui: " << e.what() << "\n";
        if (!e.trace.empty()) std::cerr << e.trace << "\n";
    } catch (const std::exception& e) {
        std::cerr << "plinthcastgui: start-up failed: " << e.what() << "\n";
    }
    return 1;
}
