// Arbitrary bytes into the picture reader: each input must end in a picture of
// consistent size or in an exception, and the size from the header alone must
// be the decoded one, or fail as decoding does.
#include "picture.h"

#include <cstdlib>
#include <exception>
#include <optional>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::optional<picture::dimensions> measured;
    std::string measure_error, decode_error;
    try {
        measured = picture::measure({data, size}, "fuzz input");
    } catch (const std::exception& e) {
        measure_error = e.what();
    }
    try {
        picture::image img = picture::decode({data, size}, "fuzz input");
        if (img.width == 0 || img.height == 0 || img.width * img.height > picture::max_pixels ||
            img.rgba.size() != img.width * img.height * 4)
            std::abort();
        if (measured != picture::dimensions{img.width, img.height}) std::abort();
    } catch (const std::exception& e) {
        decode_error = e.what();
    }
    if (!measured && measure_error != decode_error) std::abort();
    return 0;
}
