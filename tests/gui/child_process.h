// Running a program in a child process with a changed environment, a time
// limit and its standard error stream kept.
#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace gui_test {

struct child_result {
    int status = -1;         // exit status; -1 when it did not exit by itself
    bool timed_out = false;  // killed at the time limit
    std::string err;         // what it wrote to standard error
};

class child_process {
public:
    // Starts `argv[0]` with `env` applied: a value sets a variable, no value removes it.
    child_process(const std::vector<std::string>& argv,
                  const std::map<std::string, std::optional<std::string>>& env = {});
    child_process(const child_process&) = delete;
    child_process& operator=(const child_process&) = delete;
    ~child_process();  // kills the child if it still runs

    pid_t pid() const { return pid_; }
    // Waits for the end, killing the child once `limit` has passed.
    child_result wait(std::chrono::milliseconds limit);

private:
    pid_t pid_ = -1;
    std::string err_path_;
};

// Runs to the end (or the limit) in one call.
child_result run_child(const std::vector<std::string>& argv,
                       const std::map<std::string, std::optional<std::string>>& env = {},
                       std::chrono::milliseconds limit = std::chrono::seconds(20));

}  // namespace gui_test
