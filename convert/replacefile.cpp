#include "replacefile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <system_error>

namespace plinthcast {

namespace {

[[noreturn]] void fail(const std::string& path, int err) {
    throw std::system_error(err, std::generic_category(), "cannot write '" + path + "'");
}

std::string folderof(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// The temporary file: closed, and removed unless it has been renamed into place.
struct tempfile {
    std::string name;
    int fd = -1;
    bool placed = false;

    ~tempfile() {
        if (fd >= 0) ::close(fd);
        if (!placed && !name.empty()) ::unlink(name.c_str());
    }
};

void writeall(int fd, std::span<const std::uint8_t> data, const std::string& path) {
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), std::min<std::size_t>(data.size(), 1u << 30));
        if (n < 0) {
            if (errno == EINTR) continue;
            fail(path, errno);
        }
        data = data.subspan(static_cast<std::size_t>(n));
    }
}

}  // namespace

void replacefile(const std::string& path, const std::function<void(const byteswriter&)>& fill) {
    if (path.empty()) fail(path, ENOENT);

    // Writing through a link replaces the file it points to, as opening it would.
    std::string target = path;
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        if (char* real = ::realpath(path.c_str(), nullptr)) {
            target = real;
            std::free(real);
        }
    }
    const bool exists = ::stat(target.c_str(), &st) == 0;
    if (exists && S_ISDIR(st.st_mode)) fail(path, EISDIR);

    tempfile tmp;
    std::random_device rd;
    const std::string stem = folderof(target) + "/.plinthcast-";
    for (int attempt = 0; tmp.fd < 0; ++attempt) {
        char suffix[32];
        std::snprintf(suffix, sizeof suffix, "%08x%08x.tmp", rd(), rd());
        // 0666 lets the umask decide, as for any newly created file.
        const int fd =
            ::open((stem + suffix).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            tmp.fd = fd;
            tmp.name = stem + suffix;
        } else if (errno != EEXIST || attempt == 100) {
            fail(path, errno);
        }
    }
    // A rewritten file keeps its permissions where the file system has them.
    if (exists && ::fchmod(tmp.fd, st.st_mode & 07777) != 0 && errno != EPERM && errno != ENOTSUP)
        fail(path, errno);

    fill([&](std::span<const std::uint8_t> data) { writeall(tmp.fd, data, path); });
    const int fd = tmp.fd;
    tmp.fd = -1;  // closed even when close reports an error
    if (::close(fd) != 0) fail(path, errno);
    if (::rename(tmp.name.c_str(), target.c_str()) != 0) fail(path, errno);
    tmp.placed = true;
}

}  // namespace plinthcast
