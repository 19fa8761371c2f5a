#include "plinthcast.h"

namespace plinthcast {

std::string mainfunc(const std::string&, const std::string& voxpath, int, int, bool) {
    throw std::runtime_error("cannot write '" + voxpath + "': not implemented yet");
}

}  // namespace plinthcast
