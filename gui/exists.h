// Whether a path names anything at all.
#pragma once

#include <string>

namespace gui {

// True when something is under `path` (UTF-8): a file, a folder, a link (even
// one that points nowhere) or any other kind. A path the system cannot examine
// counts as free: the writer meets it later and reports it then.
bool anything_at(const std::string& path);

}  // namespace gui
