#include "dnd.h"

#include <filesystem>

#include "picture_input.h"

namespace gui {

namespace {

// The name of the folder the bundled extension is kept in for this platform.
const char* platform_folder() {
#if defined(_WIN32)
    return "win64";
#elif defined(__APPLE__)
    return "osx64";
#else
    return "linux64";
#endif
}

constexpr const char* drop_command = "drop1";

}  // namespace

std::string tkdnd_folder(const std::string& program_dir) {
    return (std::filesystem::path(program_dir) / "tkinterdnd2" / "tkdnd" / platform_folder()).string();
}

void load_tkdnd(Tcl_Interp* ip) {
    const char* exe = Tcl_GetNameOfExecutable();
    std::string program_dir = exe ? std::filesystem::path(exe).parent_path().string() : std::string();
    std::string bundled = tkdnd_folder(program_dir);
    std::error_code ec;
    if (!program_dir.empty() && std::filesystem::is_directory(bundled, ec)) {
        // Register the bundled copy's package script before asking, so that
        // `package require` takes it rather than scanning auto_path.
        tk::eval(ip, {"apply", "{dir} {source [file join $dir pkgIndex.tcl]}", bundled});
    }
    tk::eval(ip, {"package", "require", "tkdnd"});
}

void create_drop_command(window& w) {
    tk::create_command(w.ip, drop_command, [&w](const std::vector<std::string>& args) {
        DnDEvent e;
        if (args.size() > 0) e.widget = args[0];
        if (args.size() > 1) e.action = args[1];
        if (args.size() > 2) e.data = drop_data_text(args[2]);
        drop1(w, e);
        return e.action;
    });
}

void register_drop_target(const tk::widget& target) {
    tk::eval(target.ip, {"tkdnd::drop_target", "register", target.path, DND_FILES});
    // tkdnd fills in %W, %A and %D (the latter list-quoted) before it runs this.
    tk::eval(target.ip, {"bind", target.path, "<<Drop>>", std::string(drop_command) + " %W %A %D"});
}

std::string drop_data_text(const std::string& raw) { return raw; }

}  // namespace gui
