// The "convert vox file" button.
#pragma once

#include "events.h"
#include "window.h"

namespace gui {

// Converts the picture named in the path field into a model file beside it,
// asking before an existing name is reused and offering numbered names instead.
// A bad field or a failed conversion throws; nothing is shown then.
void convertvox(window& w, const event& e);

}  // namespace gui
