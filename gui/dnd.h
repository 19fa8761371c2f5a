// File drops through the tkdnd extension.
#pragma once

#include <string>

#include "tcltk.h"
#include "window.h"

namespace gui {

// tkdnd's drop type for lists of files.
inline constexpr const char* DND_FILES = "DND_Files";

// Loads tkdnd into the interpreter (Tk must be up): the copy in
// tkinterdnd2/tkdnd/<platform> beside the program when that folder exists,
// else the system's. Throws tk::error when it cannot be loaded.
void load_tkdnd(Tcl_Interp* ip);

// Where load_tkdnd looks first, beside the program in `program_dir`.
std::string tkdnd_folder(const std::string& program_dir);

// Creates the Tcl commands of a drop: the one every "<<Drop>>" binding runs,
// which accepts the drop with the action the source offered and leaves drop1
// to an idle callback (the drag source waits until the binding returns), and
// "drop1", which hands the DnDEvent (target, action, data text) to drop1.
void create_drop_command(window& w);

// Makes `target` accept dropped file lists, each drop running drop1.
void register_drop_target(const tk::widget& target);

// The data text drop1 gets from tkdnd's %D text `raw` (a Tcl list of the
// dropped paths): a single path unwrapped from its list quoting, several paths
// as the list text. Percent-decoded UTF-8 that tkdnd handed over as Latin-1
// characters is read as the UTF-8 it is.
std::string drop_data_text(const std::string& raw);

// `text` unchanged, unless every character is below U+0100, at least one is
// above U+007F, and their bytes form valid UTF-8: then the text those bytes
// spell.
std::string utf8_from_latin1(const std::string& text);

}  // namespace gui
