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

// Creates the Tcl command that every "<<Drop>>" binding runs: it hands a
// DnDEvent to drop1 and accepts the drop with the action the source offered.
void create_drop_command(window& w);

// Makes `target` accept dropped file lists, each drop running drop1.
void register_drop_target(const tk::widget& target);

// The data text drop1 gets from tkdnd's %D text.
std::string drop_data_text(const std::string& raw);

}  // namespace gui
