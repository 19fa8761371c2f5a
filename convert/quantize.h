// Colour reduction over all four channels together, without dithering.
#pragma once

#include "picture.h"

namespace plinthcast {

// Reduces `img` in place to at most `max_colors` distinct RGBA colours: every
// pixel is replaced by the four values of its palette colour.
void quantize(picture::image& img, int max_colors = 255);

}  // namespace plinthcast
