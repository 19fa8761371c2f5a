#include "convertvox.h"

namespace gui {

void convertvox(window&, const event&) {}

}  // namespace gui
