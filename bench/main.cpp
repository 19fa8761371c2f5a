// Prints the project's figures: the conversion of the largest model, the cost
// of pictures that are refused, and the colour reduction of photo-like pictures.
// Usage: plinthcast_bench [PICTURE]  (PICTURE: a PNG whose reduction to compare too)
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string>

#include "bench.h"

namespace {

// A folder of the benchmark's own, removed with everything in it at the end.
struct scratch_folder {
    std::string path;
    scratch_folder() {
        std::string name =
            (std::filesystem::temp_directory_path() / "plinthcast-bench-XXXXXX").string();
        if (::mkdtemp(name.data()) == nullptr) {
            throw std::filesystem::filesystem_error(
                "cannot make a scratch folder", name,
                std::error_code(errno, std::generic_category()));
        }
        path = name;
    }
    ~scratch_folder() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    scratch_folder(const scratch_folder&) = delete;
    scratch_folder& operator=(const scratch_folder&) = delete;
};

}  // namespace

int main(int argc, char** argv) {
    try {
        const scratch_folder folder;
        std::printf("plinthcast benchmark, working in %s\n\n", folder.path.c_str());
        bench::conversion_figures(folder.path);
        std::printf("\n");
        bench::refusal_figures(folder.path);
        bench::writing_figures(folder.path);
        std::printf("\n");
        bench::colour_figures(folder.path, argc > 1 ? argv[1] : "");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "plinthcast_bench: %s\n", e.what());
        return 1;
    }
    return 0;
}
