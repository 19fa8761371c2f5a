// Arbitrary bytes as a picture file for a whole conversion: each input must end
// in a written model or in an exception (an oversize picture included).
#include "plinthcast.h"

#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

std::string temp_path(const char* suffix) {
    return (std::filesystem::temp_directory_path() /
            ("plinthcast-fuzz-" + std::to_string(::getpid()) + suffix))
        .string();
}

// The picture and model files of this process, removed when it exits.
struct files {
    std::string in = temp_path(".png");
    std::string out = temp_path(".vox");
    ~files() {
        std::remove(in.c_str());
        std::remove(out.c_str());
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const files tmp;
    const std::string& in = tmp.in;
    const std::string& out = tmp.out;
    {
        std::ofstream f(in, std::ios::binary | std::ios::trunc);
        f.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        if (!f) return 0;
    }
    try {
        plinthcast::mainfunc(in, out, 0, 3, false);
    } catch (const std::exception&) {
    }
    std::remove(out.c_str());
    return 0;
}
