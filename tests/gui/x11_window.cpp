#include "x11_window.h"

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <thread>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace gui_test {

namespace {

struct display_closer {
    void operator()(Display* d) const { XCloseDisplay(d); }
};
using display_ptr = std::unique_ptr<Display, display_closer>;

// Other programs' windows may vanish while they are looked at: not our error.
int ignore_errors(Display*, XErrorEvent*) { return 0; }

display_ptr open_display() {
    // The handler belongs to the process, not to this connection. Xlib's default one would end the
    // process when a window dies between being listed and being read.
    XSetErrorHandler(ignore_errors);
    display_ptr d(XOpenDisplay(nullptr));
    if (!d) throw std::runtime_error("cannot open the X display named by DISPLAY");
    return d;
}

// Looks at the root's direct children only. The names and the child list are Xlib's memory and are
// freed here; a failed query gives an empty list.
std::vector<unsigned long> find(Display* d, const std::string& title) {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int n = 0;
    std::vector<unsigned long> found;
    if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &n)) return found;
    for (unsigned int i = 0; i < n; ++i) {
        char* name = nullptr;
        if (XFetchName(d, children[i], &name) && name) {
            if (title == name) found.push_back(children[i]);
            XFree(name);
        }
    }
    if (children) XFree(children);
    return found;
}

}  // namespace

std::vector<unsigned long> windows_titled(const std::string& title) { return find(open_display().get(), title); }

unsigned long wait_for_new_window(const std::string& title, const std::vector<unsigned long>& before,
                                  std::chrono::milliseconds limit) {
    display_ptr d = open_display();
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        for (unsigned long w : find(d.get(), title)) {
            XWindowAttributes a{};
            // Mapped: the start-up is over and the event loop runs.
            if (std::find(before.begin(), before.end(), w) == before.end() && XGetWindowAttributes(d.get(), w, &a) &&
                a.map_state == IsViewable)
                return w;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return 0;
}

std::vector<unsigned long> window_icon(unsigned long window) {
    display_ptr d = open_display();
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<unsigned long> icon;
    // A missing property still returns Success, with format 0 and null data, so the two later
    // conditions are what leave the result empty.
    if (XGetWindowProperty(d.get(), window, XInternAtom(d.get(), "_NET_WM_ICON", False), 0, 1L << 24, False,
                           AnyPropertyType, &type, &format, &count, &after, &data) == Success &&
        data && format == 32) {
        const auto* values = reinterpret_cast<const unsigned long*>(data);  // Xlib hands format 32 as longs
        // With 64-bit longs the pixel 0xff000000 can arrive as 0xffffffffff000000; the mask
        // restores it.
        for (unsigned long i = 0; i < count; ++i) icon.push_back(values[i] & 0xffffffffUL);  // may come sign-extended
    }
    if (data) XFree(data);
    return icon;
}

std::pair<std::string, std::string> window_class(unsigned long window) {
    display_ptr d = open_display();
    XClassHint hint{};
    std::pair<std::string, std::string> names;
    if (XGetClassHint(d.get(), window, &hint)) {
        if (hint.res_name) names.first = hint.res_name;
        if (hint.res_class) names.second = hint.res_class;
    }
    if (hint.res_name) XFree(hint.res_name);
    if (hint.res_class) XFree(hint.res_class);
    return names;
}

void ask_to_close(unsigned long window) {
    display_ptr d = open_display();
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = window;
    ev.xclient.message_type = XInternAtom(d.get(), "WM_PROTOCOLS", False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = static_cast<long>(XInternAtom(d.get(), "WM_DELETE_WINDOW", False));
    ev.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server delivers the event to the client that created the
    // window.
    XSendEvent(d.get(), window, False, NoEventMask, &ev);
    // Waits until the server has handled the send, not until the program has closed.
    XSync(d.get(), False);
}

}  // namespace gui_test
