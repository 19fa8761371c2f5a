// The conversion engine: one picture file in, one .vox model file out.
#pragma once

#include <stdexcept>
#include <string>

namespace plinthcast {

// The front part is wider, or the picture taller, than 255 pixels. The program's
// top level turns this into exit status 1 without a message; nothing is written.
struct oversize : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Converts the picture at `picpath` (UTF-8) into the model file `voxpath` and
// returns `voxpath`. `w1` > 0 keeps only the first w1 columns; `d1` is the depth
// (1 to 256); `removehide` drops enclosed voxels. Throws on every failure.
std::string mainfunc(const std::string& picpath, const std::string& voxpath, int w1, int d1,
                     bool removehide);

}  // namespace plinthcast
