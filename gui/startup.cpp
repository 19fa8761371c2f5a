#include "startup.h"

#include <cstdlib>
#include <functional>
#include <vector>

#include <tk.h>

#include "base64.h"
#include "convertvox.h"
#include "cubrellicon.h"
#include "dnd.h"
#include "dpi.h"
#include "events.h"
#include "picture.h"
#include "picture_input.h"
#include "plinthcast.h"
#include "preview.h"

namespace gui {

namespace {

// Runs one start-up step; any failure becomes a startup_error naming the step.
void step(const char* what, const std::function<void()>& body) {
    try {
        body();
    } catch (const no_display&) {
        throw;
    } catch (const tk::error& e) {
        throw startup_error(std::string("start-up failed while ") + what + ": " + e.what(), e.trace);
    } catch (const std::exception& e) {
        throw startup_error(std::string("start-up failed while ") + what + ": " + e.what(), "");
    }
}

void start_tk(Tcl_Interp* ip) {
    if (Tk_Init(ip) == TCL_OK) {
        // The root keeps the toolkit's default class; Tk would take it from the
        // application's name, which stays the program's (the instance name).
        Tk_SetClass(Tk_MainWindow(ip), "Tk");
        return;
    }
    std::string message = Tcl_GetStringResult(ip);
#if !defined(_WIN32) && !defined(__APPLE__)
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) throw no_display("cannot open the window: no display (DISPLAY is not set)");
    if (message.rfind("couldn't connect to display", 0) == 0) throw no_display("cannot open the window: " + message);
#endif
    throw tk::current_error(ip);
}

// An error in a handler goes to the standard error stream with its trace, and
// the event loop goes on: no dialog.
constexpr const char* bgerror_script = R"tcl(
proc ::plinthcast_bgerror {message options} {
    puts stderr [dict get $options -errorinfo]
    flush stderr
}
interp bgerror {} ::plinthcast_bgerror
)tcl";

using handler = void (*)(window&, const event&);

// A handler's error is reported and the binding still ends normally: an error
// returned from a widget's own binding would skip its class binding, so a key
// would never reach the width field and a pressed button would not sink.
void create_handler(window& w, const char* name, handler fn) {
    tk::create_command(w.ip, name, [&w, fn, name](const std::vector<std::string>& args) {
        try {
            fn(w, event_from(args));
        } catch (const plinthcast::oversize&) {
            throw;  // ends the program at the command boundary
        } catch (const std::exception& e) {
            tk::report_background(w.ip, e, std::string("in the handler ") + name);
        }
        return std::string();
    });
}

struct binding {
    const char* sequence;  // e.g. "<Button-1>"; nullptr for none
    const char* command;
};

struct widget_spec {
    tk::widget window::*member;
    const char* create;  // the Tk widget command
    std::vector<std::string> options;
    int x, y;
    binding bind;
    bool drop_target;
    bool keep_size;  // propagation off: the frame keeps its size
};

// Widgets 1 to 11, in creation order; the check box follows separately, once
// its variable exists.
const std::vector<widget_spec>& widget_table() {
    static const std::vector<widget_spec> table = {
        {&window::txtbox1, "entry", {"-width", "44", "-bd", "2", "-relief", "sunken"}, 30, 25, {}, true, false},
        {&window::btnfile1, "button", {"-text", "...", "-width", "4"}, 770, 20, {"<Button-1>", "filedlg1"}, false, false},
        {&window::btnreload1, "button", {"-text", "reload", "-width", "7"}, 880, 20, {"<Button-1>", "reloadfunc1"}, false, false},
        {&window::labelframe, "labelframe", {"-text", "", "-labelanchor", "n", "-width", "660", "-height", "90"}, 30, 105, {}, false, true},
        {&window::labelframe1, "labelframe", {"-text", "", "-labelanchor", "n", "-width", "400", "-height", "400"}, 100, 300, {}, true, true},
        {&window::btnrun, "button", {"-text", "convert vox file"}, 440, 110, {"<Button-1>", "convertvox"}, false, false},
        {&window::lbl1, "label", {"-text", "width1", "-justify", "right", "-width", "10"}, 50, 220, {}, false, false},
        {&window::txtbox1w1, "entry", {"-width", "6", "-bd", "2", "-relief", "sunken"}, 220, 220, {"<KeyPress>", "setwidth1"}, false, false},
        {&window::lbl11, "label", {"-text", "[Enter]", "-justify", "left"}, 340, 220, {}, false, false},
        {&window::lbld1, "label", {"-text", "d1", "-justify", "right"}, 50, 120, {}, false, false},
        {&window::txtboxd1, "entry", {"-width", "4", "-bd", "2", "-relief", "sunken"}, 100, 120, {}, false, false},
    };
    return table;
}

void place(const tk::widget& w, int x, int y) {
    tk::eval(w.ip, {"place", w.path, "-x", std::to_string(x), "-y", std::to_string(y)});
}

void create_widget(window& w, const widget_spec& spec) {
    const tk::widget& wd = w.*spec.member;
    std::vector<std::string> words{spec.create, wd.path};
    words.insert(words.end(), spec.options.begin(), spec.options.end());
    tk::eval(w.ip, words);
    if (spec.keep_size) tk::eval(w.ip, {"pack", "propagate", wd.path, "0"});
    // Bound on the widget itself, so the handler runs before the class binding.
    if (spec.bind.sequence)
        tk::eval(w.ip, {"bind", wd.path, spec.bind.sequence, std::string(spec.bind.command) + " " + event_fields});
    if (spec.drop_target) register_drop_target(wd);
    place(wd, spec.x, spec.y);
}

}  // namespace

std::unique_ptr<window> build_window(Tcl_Interp* ip) {
    // 1. What the program uses: Tcl's script library (the engine and the icon
    //    text are linked in and need no loading).
    step("loading Tcl", [&] {
        if (Tcl_Init(ip) != TCL_OK) throw tk::current_error(ip);
    });
    // 2. DPI awareness, before any window exists.
    step("making the process DPI aware", [] { make_dpi_aware(); });
    // 3. The window state: fname1, dir1 empty, no canvas, no photo.
    auto w = std::make_unique<window>(ip);
    // 4. The root window, able to take drops.
    step("opening the root window", [&] {
        start_tk(ip);
        tk::eval_script(ip, bgerror_script);
        load_tkdnd(ip);
    });
    // 5. The icon.
    step("setting the window icon", [&] {
        std::vector<std::uint8_t> bytes = base64_decode(geticondata());
        w->imgicon = picture::decode(bytes, "window icon");
        w->imgphotoicon = tk::make_photo(ip, *w->imgicon);
        tk::eval(ip, {"wm", "iconphoto", w->root.path, w->imgphotoicon->name()});
    });
    step("building the window", [&] {
        // 6., 7. Title and size; the window manager places it.
        tk::eval(ip, {"wm", "title", w->root.path, "Zaz irode ra rar"});
        tk::eval(ip, {"wm", "geometry", w->root.path, "1024x800"});
        // 8. Widgets 1 to 11 with their bindings.
        create_handler(*w, "convertvox", convertvox);
        create_handler(*w, "filedlg1", filedlg1);
        create_handler(*w, "reloadfunc1", reloadfunc1);
        create_handler(*w, "setwidth1", setwidth1);
        create_drop_command(*w);
        for (const widget_spec& spec : widget_table()) create_widget(*w, spec);
        // 9. The depth field's start value.
        settext(w->txtboxd1, "3");
        // 10. The check box's variable, false.
        tk::set_var(ip, w->blnhide, "0");
        // 11. The check box.
        tk::eval(ip, {"checkbutton", w->ckrm.path, "-variable", w->blnhide, "-text", "remove hide"});
        place(w->ckrm, 200, 120);
    });
    return w;
}

void run_window() { Tk_MainLoop(); }

}  // namespace gui

#if defined(__SANITIZE_ADDRESS__)
// Tk's fonts keep fontconfig's data until the process ends; LeakSanitizer would
// report that at every exit of the program and of every test that opens a window.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
#endif
