#include "preview.h"

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "dnd.h"
#include "numberfield.h"
#include "picture.h"
#include "resize.h"

namespace gui {

namespace {

constexpr int max_side = 255;
constexpr const char* canvas_path = ".canvas1";

// The modal information box; returns once the user has dismissed it.
void showinfo(Tcl_Interp* ip, const std::string& title, const std::string& message) {
    tk::eval(ip, {"tk_messageBox", "-type", "ok", "-icon", "info", "-title", title, "-message", message});
}

// The width field's value, the picture's width when the field is empty.
int front_width(const window& w, int picture_width) {
    std::string text = tk::entry_text(w.txtbox1w1);
    return text.empty() ? picture_width : field_integer(text);
}

// Swaps in a new canvas showing `photo` in place of the old one.
void show(window& w, tk::photo photo, const preview_size& size) {
    if (w.canvas1) {
        tk::eval(w.ip, {"destroy", w.canvas1->path});
        w.canvas1.reset();
    }
    tk::widget canvas{w.ip, canvas_path};
    tk::eval(w.ip, {"canvas", canvas.path, "-width", std::to_string(size.sw), "-height", std::to_string(size.sh)});
    w.canvas1 = canvas;
    canvas.call({"configure", "-background", "pink"});
    canvas.call({"create", "image", "0", "0", "-anchor", "nw", "-image", photo.name()});
    // The old photo goes only now, with the canvas that showed it already gone.
    w.imgphoto1 = std::move(photo);
    tk::eval(w.ip, {"place", canvas.path, "-x", "100", "-y", "300"});
    register_drop_target(canvas);
}

void mark_front_width(window& w) {
    std::optional<preview_size> size = reload1(w);
    if (!size) throw std::runtime_error("the preview was refused, so no front width is marked");
    std::string w1str = tk::entry_text(w.txtbox1w1);
    if (w1str.empty()) return;
    int w1 = field_integer(w1str);
    double perw = w1 / static_cast<double>(size->width);
    // Wide enough for any int front width: a hugely negative one lies far left.
    long long w1p = static_cast<long long>(std::trunc(size->sw * perw)) + 2;
    std::string x = std::to_string(w1p);
    w.canvas1->call({"create", "line", x, "0", x, std::to_string(size->sh), "-fill", "blue", "-width", "4"});
}

}  // namespace

preview_size scaled_size(int width, int height) {
    double s1 = 400.0 / (width > height ? width : height);
    return {width, height, static_cast<int>(s1 * width), static_cast<int>(s1 * height)};
}

std::optional<preview_size> reload1(window& w) {
    w.fname1 = tk::entry_text(w.txtbox1);
    const std::vector<std::uint8_t> bytes = picture::read_file(w.fname1);
    // Everything up to the resize needs only the header's size, so a picture that is
    // refused costs no decoding. The reader refuses pictures beyond max_pixels, so
    // both sides fit an int.
    const picture::dimensions header = picture::measure(bytes, w.fname1);
    int width = static_cast<int>(header.width);
    int height = static_cast<int>(header.height);
    if (front_width(w, width) > max_side) {
        showinfo(w.ip, "error", "front image width over. >255");
        return std::nullopt;
    }
    if (height > max_side) {
        showinfo(w.ip, "error", "front image height over. >255");
        return std::nullopt;
    }
    preview_size size = scaled_size(width, height);
    if (size.sw == 0 || size.sh == 0)
        throw std::runtime_error("cannot preview '" + w.fname1 + "': a " + std::to_string(width) + " x " +
                                 std::to_string(height) + " picture scales to " + std::to_string(size.sw) + " x " +
                                 std::to_string(size.sh) + " pixels");
    const picture::image img1 = picture::decode(bytes, w.fname1);
    picture::image rsimage = picture::resize_nearest(img1, size.sw, size.sh);
    show(w, tk::make_photo(w.ip, rsimage), size);
    return size;
}

void reloadfunc1(window& w, const event&) { reload1(w); }

void setwidth1(window& w, const event&) { mark_front_width(w); }

}  // namespace gui
