/*
 * Starts a program by fork and exec with its standard error sent to a temporary file, then polls
 * for its end and returns exit status and error text together. The constructor starts the child,
 * wait reaps it and reads the file, and the destructor kills a child not yet waited for and
 * removes the file. run_child does all of this in one call.
 */
#include "child_process.h"

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace gui_test {

child_process::child_process(const std::vector<std::string>& argv,
                             const std::map<std::string, std::optional<std::string>>& env) {
    char name[] = "/tmp/plinthcast-child-stderr-XXXXXX";
    int fd = mkstemp(name);
    if (fd < 0) throw std::runtime_error("cannot make a file for the child's stderr");
    err_path_ = name;
    pid_ = fork();
    if (pid_ < 0) {
        close(fd);
        throw std::runtime_error("cannot start a child process");
    }
    if (pid_ == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);  // no orphan when a test dies
        for (const auto& [key, value] : env) {
            if (value)
                setenv(key.c_str(), value->c_str(), 1);
            else
                unsetenv(key.c_str());
        }
        dup2(fd, 2);
        int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        // Reached only if execv fails. _exit skips the exit handlers and stdio buffers copied from
        // the parent, and the caller sees status 127.
        _exit(127);
    }
    close(fd);
}

child_process::~child_process() {
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (!err_path_.empty()) unlink(err_path_.c_str());
}

child_result child_process::wait(std::chrono::milliseconds limit) {
    child_result r;
    auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (true) {
        // Polling comes before the deadline check, so a child that has already ended is reported
        // as ended even with a limit of zero.
        pid_t done = waitpid(pid_, &status, WNOHANG);
        if (done == pid_) break;
        if (std::chrono::steady_clock::now() >= deadline) {
            kill(pid_, SIGKILL);
            waitpid(pid_, &status, 0);
            r.timed_out = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // The child is reaped by now and its pid may be reused, so the destructor must not signal it.
    pid_ = -1;
    if (!r.timed_out && WIFEXITED(status)) r.status = WEXITSTATUS(status);
    std::ifstream in(err_path_);
    std::ostringstream text;
    text << in.rdbuf();
    r.err = text.str();
    return r;
}

child_result run_child(const std::vector<std::string>& argv,
                       const std::map<std::string, std::optional<std::string>>& env,
                       std::chrono::milliseconds limit) {
    child_process child(argv, env);
    return child.wait(limit);
}

}  // namespace gui_test
