// The records a handler gets for the event that ran it.
#pragma once

#include <string>
#include <vector>

namespace gui {

// Tk's event record, as far as a binding passes it on.
struct event {
    std::string widget;  // %W: the widget the event reached
    std::string keysym;  // %K: the key's name, for key events
    std::string text;    // %A: the key's character, for key events
};

// The fields of a binding's script that fill an event, in the order above.
inline constexpr const char* event_fields = "%W %K %A";

// The event of a binding run with the words `event_fields` gives.
inline event event_from(const std::vector<std::string>& args) {
    event e;
    if (args.size() > 0) e.widget = args[0];
    if (args.size() > 1) e.keysym = args[1];
    if (args.size() > 2) e.text = args[2];
    return e;
}

// The drag-and-drop event record.
struct DnDEvent {
    std::string widget;  // the drop target
    std::string action;  // the action the drag source offers, e.g. "copy"
    std::string data;    // the drop's data text
};

}  // namespace gui
