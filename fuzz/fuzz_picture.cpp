// Arbitrary bytes into the picture reader: each input must end in a picture of
// consistent size or in an exception.
#include "picture.h"

#include <cstdlib>
#include <exception>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        picture::image img = picture::decode({data, size}, "fuzz input");
        if (img.width == 0 || img.height == 0 || img.width * img.height > picture::max_pixels ||
            img.rgba.size() != img.width * img.height * 4)
            std::abort();
    } catch (const std::exception&) {
    }
    return 0;
}
