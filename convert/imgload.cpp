/*
 * Loads the picture, then quantizes it in place before returning it.
 */
#include "imgload.h"

#include "quantize.h"

namespace plinthcast {

picture::image imgload(const std::string& fname) {
    picture::image img = picture::load(fname);
    quantize(img, 255);
    return img;
}

}  // namespace plinthcast
