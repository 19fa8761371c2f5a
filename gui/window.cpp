/*
 * Replaces an entry's text by emptying it, then inserting at 0.
 */
#include "window.h"

namespace gui {

void settext(const tk::widget& e, const std::string& text) {
    e.call({"delete", "0", "end"});
    e.call({"insert", "0", text});
}

}  // namespace gui
