// Running one piece of work in a forked child, so that its peak memory is
// measured apart from the rest of the benchmark.
#pragma once

#include <functional>
#include <string>

namespace bench {

struct child_report {
    double seconds = 0;
    // The child's peak resident memory (VmHWM) after the work, less its
    // resident memory before it (free heap returned, peak reset): what the
    // work itself needed at most, in bytes.
    double peak_bytes = 0;
    std::string error;  // empty, or what the work threw
};

child_report in_child(const std::function<void()>& work);

}  // namespace bench
