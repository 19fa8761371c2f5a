/*
 * Measures and decodes one read of the file, so the size check and decoder see the same bytes,
 * then reduces the colours.
 */
#include "imgload.h"

#include <new>
#include <stdexcept>
#include <vector>

#include "quantize.h"

namespace plinthcast {

picture::image imgload(const std::string& fname, const sizecheck& checksize) {
    picture::image img;
    {
        // Freed at the block's end, before the reduction runs.
        const std::vector<std::uint8_t> bytes = picture::read_file(fname);
        checksize(picture::measure(bytes, fname));
        img = picture::decode(bytes, fname);
    }
    // A bad_alloc thrown above this try is not reworded.
    try {
        quantize(img, 255);
    } catch (const std::bad_alloc&) {
        throw std::runtime_error("not enough memory to reduce the colours of picture '" + fname + "'");
    }
    return img;
}

}  // namespace plinthcast
