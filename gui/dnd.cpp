#include "dnd.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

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

// The command every "<<Drop>>" binding runs, and the one it leaves for later.
constexpr const char* drop_command = "dnddrop";
constexpr const char* handler_command = "drop1";

// The code points of `s`, or nothing when `s` is not valid UTF-8 (overlong
// forms, surrogates and Tcl's two-byte NUL included).
std::optional<std::vector<char32_t>> decode_utf8(std::string_view s) {
    static constexpr char32_t smallest[] = {0, 0x80, 0x800, 0x10000};
    std::vector<char32_t> out;
    for (std::size_t i = 0; i < s.size();) {
        auto c = static_cast<unsigned char>(s[i]);
        std::size_t more = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : 4;
        if (more == 4 || i + more >= s.size()) return std::nullopt;
        char32_t cp = more == 0 ? c : c & (0x3F >> more);
        for (std::size_t k = 1; k <= more; ++k) {
            auto b = static_cast<unsigned char>(s[i + k]);
            if ((b & 0xC0) != 0x80) return std::nullopt;
            cp = (cp << 6) | (b & 0x3F);
        }
        if (cp < smallest[more] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
        out.push_back(cp);
        i += more + 1;
    }
    return out;
}

DnDEvent dnd_event_from(const std::vector<std::string>& args) {
    DnDEvent e;
    if (args.size() > 0) e.widget = args[0];
    if (args.size() > 1) e.action = args[1];
    if (args.size() > 2) e.data = args[2];
    return e;
}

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
    tk::create_command(w.ip, handler_command, [&w](const std::vector<std::string>& args) {
        drop1(w, dnd_event_from(args));
        return std::string();
    });
    tk::create_command(w.ip, drop_command, [&w](const std::vector<std::string>& args) {
        DnDEvent e = dnd_event_from(args);
        e.data = drop_data_text(e.data);
        // The words go in as one list, a script of exactly one command; its
        // errors reach bgerror like those of any binding.
        std::string later = tk::eval(w.ip, {"list", handler_command, e.widget, e.action, e.data});
        tk::eval(w.ip, {"after", "idle", later});
        return e.action;
    });
}

void register_drop_target(const tk::widget& target) {
    tk::eval(target.ip, {"tkdnd::drop_target", "register", target.path, DND_FILES});
    // tkdnd fills in %W, %A and %D (the latter list-quoted) before it runs this.
    tk::eval(target.ip, {"bind", target.path, "<<Drop>>", std::string(drop_command) + " %W %A %D"});
}

std::string utf8_from_latin1(const std::string& text) {
    std::optional<std::vector<char32_t>> chars = decode_utf8(text);
    if (!chars) return text;
    std::string bytes;
    bool high = false;
    for (char32_t c : *chars) {
        if (c > 0xFF) return text;
        high = high || c > 0x7F;
        bytes.push_back(static_cast<char>(c));
    }
    if (!high || !decode_utf8(bytes)) return text;
    return bytes;
}

std::string drop_data_text(const std::string& raw) {
    // tkdnd 2.6 on X11 percent-decodes each byte of a file URI into one
    // character (its UTF-8 decoding step never runs), so "é" comes as "Ã©".
    std::string text = utf8_from_latin1(raw);
    int count = 0;
    const char** elements = nullptr;
    if (Tcl_SplitList(nullptr, text.c_str(), &count, &elements) != TCL_OK) return text;
    std::unique_ptr<const char*, void (*)(const char**)> keep(
        elements, [](const char** p) { Tcl_Free(reinterpret_cast<char*>(p)); });
    return count == 1 ? std::string(elements[0]) : text;
}

}  // namespace gui
