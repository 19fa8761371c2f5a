// Bringing a picture path into the window: the open-file dialog and file drops.
#pragma once

#include "events.h"
#include "window.h"

namespace gui {

// "..." button: lets the user pick a PNG file.
void filedlg1(window& w, const event& e);

// Files dropped onto the path field, the preview area or the preview.
void drop1(window& w, const DnDEvent& e);

}  // namespace gui
