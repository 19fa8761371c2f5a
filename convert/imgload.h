// Reads the picture of a conversion and reduces it to at most 255 colours.
#pragma once

#include <string>

#include "picture.h"

namespace plinthcast {

// The whole picture, every pixel holding the four values of its reduced colour.
picture::image imgload(const std::string& fname);

}  // namespace plinthcast
