// Colour reduction over all four channels together, without dithering.
#pragma once

#include "picture.h"

namespace plinthcast {

// Reduces `img` in place to at most `max_colors` (2 to 256) distinct RGBA
// colours: every pixel is replaced by the four values of its palette colour.
// First every pixel with alpha 0 takes the red, green and blue of the first
// such pixel in reading order. A picture with at most `max_colors` colours
// then keeps every pixel as it is. Otherwise each palette colour is the
// rounded mean of the pixels it replaces, and no colour covers pixels from
// both sides of alpha 31 (solid above it, transparent up to it). The same
// picture always gives the same result. Throws std::invalid_argument for a
// limit out of range or a picture whose bytes do not match its size.
void quantize(picture::image& img, int max_colors = 255);

}  // namespace plinthcast
