// The "convert vox file" button.
#pragma once

#include "events.h"
#include "window.h"

namespace gui {

// Converts the picture named in the path field into a model file beside it.
void convertvox(window& w, const event& e);

}  // namespace gui
