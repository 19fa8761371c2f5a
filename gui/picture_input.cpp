#include "picture_input.h"

namespace gui {

void filedlg1(window&, const event&) {}

void drop1(window&, const DnDEvent&) {}

}  // namespace gui
