#include "convertvox.h"

#include <optional>
#include <stdexcept>
#include <string>

#include "exists.h"
#include "numberfield.h"
#include "pathparts.h"
#include "plinthcast.h"

namespace gui {

namespace {

// The field's integer, or `empty_value` for an empty field; a bad text ends
// the press with the field named in the error.
int field_value(const tk::widget& field, const char* name, int empty_value) {
    std::string text = tk::entry_text(field);
    if (text.empty()) return empty_value;
    try {
        return field_integer(text);
    } catch (const std::invalid_argument& e) {
        throw std::invalid_argument(std::string(name) + ": " + e.what());
    }
}

enum class answer { yes, no, cancel };

answer ask_overwrite(const window& w, const std::string& voxpath) {
    std::string reply = tk::eval(w.ip, {"tk_messageBox", "-type", "yesnocancel", "-icon", "question", "-title",
                                        "waring", "-message", "overwrite? " + voxpath});
    if (reply == "yes") return answer::yes;
    if (reply == "no") return answer::no;
    return answer::cancel;  // also a closed box: nothing gets touched
}

// The first candidate that is free or that the user lets be replaced;
// nothing when the user cancels. Numbered names always build on the
// picture's own base name: cat, cat_1, cat_2, ...
std::optional<std::string> choose_voxpath(const window& w, const std::string& dirname,
                                          const std::string& picname0) {
    std::string picname1 = picname0;
    for (unsigned long long no = 0;;) {
        // A bare picture name keeps its model beside it, in the working folder.
        std::string voxpath = (dirname.empty() ? "" : dirname + "/") + picname1 + ".vox";
        if (!anything_at(voxpath)) return voxpath;
        switch (ask_overwrite(w, voxpath)) {
            case answer::yes:
                return voxpath;
            case answer::cancel:
                return std::nullopt;
            case answer::no:
                picname1 = picname0 + "_" + std::to_string(++no);
                break;
        }
    }
}

}  // namespace

void convertvox(window& w, const event&) {
    const int w1 = field_value(w.txtbox1w1, "width1", 0);
    const std::string fname1 = tk::entry_text(w.txtbox1);
    const int d1 = field_value(w.txtboxd1, "d1", 3);
    const bool removehide = tk::get_bool_var(w.ip, w.blnhide);

    const std::string dirname = folder_part(fname1);
    const std::string picname0 = file_stem(fname1);
    std::optional<std::string> voxpath = choose_voxpath(w, dirname, picname0);
    if (!voxpath) return;

    const std::string& picpath = fname1;
    std::string written = plinthcast::mainfunc(picpath, *voxpath, w1, d1, removehide);
    tk::eval(w.ip, {"tk_messageBox", "-type", "ok", "-icon", "info", "-title", "convert", "-message", "done " + written});
}

}  // namespace gui
