// The window state: one record that lives as long as the process and that every
// handler reaches through its Tcl command.
#pragma once

#include <optional>
#include <string>

#include "picture.h"
#include "tcltk.h"

namespace gui {

struct window {
    explicit window(Tcl_Interp* interp) : ip(interp) {}
    window(const window&) = delete;
    window& operator=(const window&) = delete;

    Tcl_Interp* ip;  // owned by whoever built the window; outlives this record

    tk::widget root{ip, "."};
    // The twelve widgets, in creation order.
    tk::widget txtbox1{ip, ".txtbox1"};        // path field
    tk::widget btnfile1{ip, ".btnfile1"};      // "..."
    tk::widget btnreload1{ip, ".btnreload1"};  // "reload"
    tk::widget labelframe{ip, ".labelframe"};  // group box
    tk::widget labelframe1{ip, ".labelframe1"};  // preview area
    tk::widget btnrun{ip, ".btnrun"};          // "convert vox file"
    tk::widget lbl1{ip, ".lbl1"};              // "width1"
    tk::widget txtbox1w1{ip, ".txtbox1w1"};    // width field
    tk::widget lbl11{ip, ".lbl11"};            // "[Enter]"
    tk::widget lbld1{ip, ".lbld1"};            // "d1"
    tk::widget txtboxd1{ip, ".txtboxd1"};      // depth field
    tk::widget ckrm{ip, ".ckrm"};              // "remove hide"

    std::string fname1;                      // path the preview last opened or tried
    std::string dir1;                        // folder of the last chosen or dropped path
    std::optional<tk::widget> canvas1;       // the preview canvas, once there is one
    std::optional<tk::photo> imgphoto1;      // the photo shown on canvas1
    std::optional<picture::image> imgicon;   // the icon picture
    std::optional<tk::photo> imgphotoicon;   // the root window's icon photo
    std::string blnhide = "blnhide";         // name of the check box's boolean variable
};

// Replaces the entry's whole text by `text`.
void settext(const tk::widget& e, const std::string& text);

}  // namespace gui
