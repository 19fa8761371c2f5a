// The state one conversion shares among its stages. Each mainfunc call makes
// its own, so concurrent conversions never see each other's palette or options.
#pragma once

#include "palette.h"

namespace plinthcast {

struct context {
    // A pixel or palette entry is solid only when its alpha is above this.
    int limitalpha = 31;
    bool removehide = false;
    palettemap col;
    palettelist colindex;
};

}  // namespace plinthcast
