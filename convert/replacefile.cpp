#include "replacefile.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>
#include <string_view>
#include <system_error>
#include <vector>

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

// An open file, closed at the end of scope.
struct openfile {
    int fd = -1;
    openfile() = default;
    explicit openfile(int f) : fd(f) {}
    openfile(const openfile&) = delete;
    openfile& operator=(const openfile&) = delete;
    ~openfile() {
        if (fd >= 0) ::close(fd);
    }
    // Closes it now; false, with errno set, when close reports an error.
    bool close() {
        const int f = fd;
        fd = -1;
        return ::close(f) == 0;
    }
};

// The new file that takes an old one's place: unnamed where the file system allows,
// so that a killed process leaves nothing behind; otherwise a hidden named file,
// removed unless it has been renamed into place.
struct tempfile {
    openfile file;
    std::string name;
    bool placed = false;
    ~tempfile() { discard(); }
    void discard() {
        if (file.fd >= 0) file.close();
        if (!placed && !name.empty()) ::unlink(name.c_str());
        name.clear();
    }
};

// Calls `make` with hidden names in `folder` until one is free; the name taken, or
// "" with errno set when `make` fails otherwise.
std::string hiddenname(const std::string& folder,
                       const std::function<bool(const std::string&)>& make) {
    std::random_device rd;
    for (int attempt = 0; attempt <= 100; ++attempt) {
        char name[48];
        std::snprintf(name, sizeof name, "/.plinthcast-%08x%08x.tmp", rd(), rd());
        if (make(folder + name)) return folder + name;
        if (errno != EEXIST) break;
    }
    return "";
}

// The file in `folder`; false, with errno set, when none can be made.
bool maketemp(const std::string& folder, tempfile& tmp) {
    // An unnamed file is named later through /proc; without it, kernels before 6.10
    // let only root link by descriptor, so the named file is the one that can be placed.
    if (::access("/proc/self/fd", X_OK) == 0 || ::geteuid() == 0) {
        // 0666 lets the umask decide, as for any newly created file.
        tmp.file.fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
        if (tmp.file.fd >= 0) return true;
        // These say that the kernel or the file system has no unnamed files.
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return false;
    }
    tmp.name = hiddenname(folder, [&](const std::string& name) {
        tmp.file.fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        return tmp.file.fd >= 0;
    });
    return !tmp.name.empty();
}

// Gives the unnamed file `fd` the name `name`; false, with errno set, when it cannot.
bool linkunnamed(int fd, const std::string& name) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0)
        return true;
    // Without /proc, a privileged process can still link by the descriptor itself.
    return errno == ENOENT && ::linkat(fd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0;
}

// Renames the complete temporary file over `target`, closing it first so that a
// late write error is reported while the old file still stands.
void place(tempfile& tmp, const std::string& target, const std::string& path) {
    if (tmp.name.empty()) {
        // A hidden name for the last microseconds before the rename.
        tmp.name = hiddenname(folderof(target), [&](const std::string& name) {
            return linkunnamed(tmp.file.fd, name);
        });
        if (tmp.name.empty()) fail(path, errno);
    }
    if (!tmp.file.close()) fail(path, errno);
    if (::rename(tmp.name.c_str(), target.c_str()) != 0) fail(path, errno);
    tmp.placed = true;
}

// The name that opening `path` opens or creates: `path` with the links at its end
// followed, as the kernel follows them.
std::string linkfollowed(const std::string& path) {
    std::string name = path;
    for (int hops = 0;; ++hops) {
        struct stat st {};
        if (::lstat(name.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return name;
        if (hops == 40) fail(path, ELOOP);
        std::string to(PATH_MAX, '\0');
        const ssize_t n = ::readlink(name.c_str(), to.data(), to.size());
        if (n < 0) fail(path, errno);
        to.resize(static_cast<std::size_t>(n));
        name = to.starts_with('/') ? to : folderof(name) + "/" + to;
    }
}

// Extended attributes other than the security labels that a new file in the same
// folder gets anyway (access control lists among them) are lost by a rename.
bool hasattributes(int fd) {
    const ssize_t n = ::flistxattr(fd, nullptr, 0);
    if (n <= 0) return false;
    std::vector<char> names(static_cast<std::size_t>(n));
    const ssize_t got = ::flistxattr(fd, names.data(), names.size());
    if (got < 0) return true;  // changed meanwhile: better rewrite in place
    for (const char* at = names.data(); at < names.data() + got; at += std::strlen(at) + 1)
        if (std::string_view(at).substr(0, 9) != "security.") return true;
    return false;
}

// Gives `fd` the owner, group and mode of `old`; false when the writer cannot.
bool takeover(int fd, const struct stat& old) {
    // Owner first: changing it clears the set-id bits.
    if (::fchown(fd, old.st_uid, old.st_gid) != 0 || ::fchmod(fd, old.st_mode & 07777) != 0)
        return false;
    struct stat now {};
    return ::fstat(fd, &now) == 0 && now.st_uid == old.st_uid && now.st_gid == old.st_gid &&
           (now.st_mode & 07777) == (old.st_mode & 07777);
}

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

// Rewrites the open file `old` itself, as opening it for writing would.
void rewrite(openfile& old, const struct stat& st, std::uint64_t size,
             const std::function<void(const byteswriter&)>& fill, const std::string& path) {
    const bool regular = S_ISREG(st.st_mode);
    if (regular && size > 0) {
        int err;
        do err = ::posix_fallocate(old.fd, 0, static_cast<off_t>(size));
        while (err == EINTR);
        // Where the file system cannot reserve, a full disk is found while writing.
        if (err == ENOSPC || err == EDQUOT || err == EFBIG || err == EIO) {
            // A reservation that failed part way may have lengthened the file.
            (void)::ftruncate(old.fd, st.st_size);
            fail(path, err);
        }
    }
    std::uint64_t written = 0;
    fill([&](std::span<const std::uint8_t> data) {
        writeall(old.fd, data, path);
        written += data.size();
    });
    // What is left of a longer old file goes.
    if (regular && ::ftruncate(old.fd, static_cast<off_t>(written)) != 0) fail(path, errno);
    if (!old.close()) fail(path, errno);
}

}  // namespace

void replacefile(const std::string& path, std::uint64_t size,
                 const std::function<void(const byteswriter&)>& fill) {
    if (path.empty()) fail(path, ENOENT);

    // Opening an existing file for writing, without emptying it, is the check that
    // the writer may write it; a FIFO waits here for its reader, as it would anyway.
    openfile old(::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC));
    if (old.fd < 0 && errno != ENOENT) fail(path, errno);
    struct stat st {};
    if (old.fd >= 0 && ::fstat(old.fd, &st) != 0) fail(path, errno);
    const bool exists = old.fd >= 0;

    const std::string target = linkfollowed(path);
    if (!exists && target.ends_with('/')) fail(path, EISDIR);
    if (exists) {
        struct stat named {};
        const bool renamable = S_ISREG(st.st_mode) && st.st_nlink == 1 &&
                               ::stat(target.c_str(), &named) == 0 && named.st_dev == st.st_dev &&
                               named.st_ino == st.st_ino && !hasattributes(old.fd);
        if (!renamable) return rewrite(old, st, size, fill, path);
    }

    tempfile tmp;
    if (!maketemp(folderof(target), tmp)) {
        // A folder the writer may not write still lets an existing file be rewritten.
        if (exists && (errno == EACCES || errno == EPERM || errno == EROFS))
            return rewrite(old, st, size, fill, path);
        fail(path, errno);
    }
    if (exists && !takeover(tmp.file.fd, st)) {
        tmp.discard();
        return rewrite(old, st, size, fill, path);
    }

    fill([&](std::span<const std::uint8_t> data) { writeall(tmp.file.fd, data, path); });
    // Flushed before it takes the old file's place, so that a power cut leaves one
    // of the two whole; a new file has nothing to lose.
    if (exists && ::fsync(tmp.file.fd) != 0) fail(path, errno);
    place(tmp, target, path);
}

}  // namespace plinthcast
