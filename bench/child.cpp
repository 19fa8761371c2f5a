#include "child.h"

#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <system_error>

namespace bench {
namespace {

[[noreturn]] void fail(const char* what) {
    throw std::system_error(errno, std::generic_category(), what);
}

// Peak resident memory of this process so far, in kB.
long peak_kb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    }
    return -1;
}

// What the child sends back through the pipe, as plain bytes.
struct message {
    double seconds = 0;
    long peak_before_kb = 0;
    long peak_after_kb = 0;
    char error[400] = {};
};

}  // namespace

child_report in_child(const std::function<void()>& work) {
    int fds[2];
    if (::pipe(fds) != 0) fail("cannot make a pipe");
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0) fail("cannot fork");
    if (pid == 0) {
        ::close(fds[0]);
        message m;
        // Start from what the child holds: free heap memory back to the system,
        // and the peak reset to the present size.
        ::malloc_trim(0);
        std::ofstream("/proc/self/clear_refs") << "5";
        m.peak_before_kb = peak_kb();
        // Timed also when it throws: a refusal is work whose cost is measured.
        const auto start = std::chrono::steady_clock::now();
        try {
            work();
        } catch (const std::exception& e) {
            std::snprintf(m.error, sizeof m.error, "%s", e.what());
        }
        m.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        m.peak_after_kb = peak_kb();
        const bool sent = ::write(fds[1], &m, sizeof m) == static_cast<ssize_t>(sizeof m);
        ::_exit(sent ? 0 : 1);
    }
    ::close(fds[1]);
    message m;
    std::size_t got = 0;
    while (got < sizeof m) {
        const ssize_t n = ::read(fds[0], reinterpret_cast<char*>(&m) + got, sizeof m - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    child_report r;
    if (got != sizeof m) {
        r.error =
            "the child process ended without a report (wait status " + std::to_string(status) + ")";
        return r;
    }
    r.seconds = m.seconds;
    r.peak_bytes = static_cast<double>(m.peak_after_kb - m.peak_before_kb) * 1024;
    r.error = m.error;
    return r;
}

}  // namespace bench
