// A plain fixed-cube octree, for comparison with the project's own reduction.
#pragma once

#include "picture.h"

namespace bench {

// Pixels counted into a fixed cube of 4 bits per channel, then the deepest
// nodes with the fewest pixels merged first until at most `max_colors`
// remain; every pixel takes the mean of its node.
void fixed_octree_quantize(picture::image& img, int max_colors);

}  // namespace bench
