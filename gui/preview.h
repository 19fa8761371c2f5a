// The preview: the picture of the path field, scaled, on a canvas over the
// preview area, with the front-width marker.
#pragma once

#include <optional>

#include "events.h"
#include "window.h"

namespace gui {

// The picture's size and the preview's size of one rebuild.
struct preview_size {
    int width = 0;
    int height = 0;
    int sw = 0;
    int sh = 0;
};

// The preview's size for a picture of `width` x `height`: both sides times
// 400.0 / the longer side, each product truncated (so the longer side may come
// out as 399).
preview_size scaled_size(int width, int height);

// Rebuilds the preview from the path and width fields; no value when a size
// check refused the picture. Throws on every other failure, leaving the
// previous preview as it was.
std::optional<preview_size> reload1(window& w);

// "reload" button: rebuilds the preview.
void reloadfunc1(window& w, const event& e);

// Every key in the width field: rebuilds the preview and marks the front width.
// Its errors go to the background error handler rather than to the caller, so
// that the key still reaches the field.
void setwidth1(window& w, const event& e);

}  // namespace gui
