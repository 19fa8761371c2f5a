#include "picture_input.h"

#include "pathparts.h"
#include "preview.h"

namespace gui {

namespace {

// The path becomes the dialog's next folder and the path field's text, then
// the preview follows it; the preview's refusal or failure is its own.
void take_path(window& w, const std::string& path) {
    w.dir1 = folder_part(path);
    settext(w.txtbox1, path);
    reload1(w);
}

}  // namespace

void filedlg1(window& w, const event&) {
    // One pair, as Tk's list: {{png file} *.png}.
    std::string ftype = tk::eval(w.ip, {"list", tk::eval(w.ip, {"list", "png file", "*.png"})});
    std::string fname = tk::eval(w.ip, {"tk_getOpenFile", "-filetypes", ftype, "-initialdir", w.dir1});
    if (fname.empty()) return;  // cancelled
    take_path(w, fname);
}

void drop1(window& w, const DnDEvent& e) { take_path(w, e.data); }

}  // namespace gui
