// The benchmark's two parts and what they share.
#pragma once

#include <chrono>
#include <string>

namespace bench {

// mainfunc on the largest model, beside a plain write of as many bytes, with
// the conversion's peak memory. Works in `folder`.
void conversion_figures(const std::string& folder);

// Writing the largest model's bytes to a new file, over an existing model and over
// a hard-linked one, each beside a plain write of the same bytes. Works in `folder`.
void writing_figures(const std::string& folder);
// mainfunc on pictures it refuses: a decompression bomb, alone and inside an
// icon, and a large sparse file that is no picture; time and peak memory.
// Works in `folder`.
void refusal_figures(const std::string& folder);

// Colour reduction of two made-up photos and of the picture at
// `picture_path` if it is not empty: ours, a fixed-cube octree and Pillow's
// fast octree, time and mean squared error. Works in `folder`.
void colour_figures(const std::string& folder, const std::string& picture_path);

// Seconds taken by the fastest of `runs` calls of `f`.
template <class F>
double best_seconds(int runs, F&& f) {
    double best = 0;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        f();
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        if (i == 0 || took.count() < best) best = took.count();
    }
    return best;
}

}  // namespace bench
