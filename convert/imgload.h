// Reads the picture of a conversion and reduces it to at most 255 colours.
#pragma once

#include <functional>
#include <string>

#include "picture.h"

namespace plinthcast {

// Called with the picture's size, read from its header, before any pixel is
// decoded; throws to end the load there.
using sizecheck = std::function<void(const picture::dimensions&)>;

// The whole picture, every pixel holding the four values of its reduced colour.
picture::image imgload(const std::string& fname, const sizecheck& checksize);

}  // namespace plinthcast
