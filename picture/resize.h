// Scaling a picture to a new size.
#pragma once

#include <cstddef>

#include "picture.h"

namespace picture {

// `src` scaled to `width` x `height`: each new pixel is the source pixel under
// its centre, source column floor((x + 0.5) * src.width / width), likewise for
// rows. Throws std::invalid_argument when `src` is empty and the new size is not.
image resize_nearest(const image& src, std::size_t width, std::size_t height);

}  // namespace picture
