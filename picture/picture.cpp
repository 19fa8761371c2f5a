#include "picture.h"

#include "formats.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace picture {

namespace {

// The largest picture this program accepts fits well within this; the limit
// stops a huge file, or a device or pipe without end, from filling memory.
constexpr std::size_t max_file_bytes = std::size_t{1} << 31;

struct file_descriptor {
    int fd;
    explicit file_descriptor(int f) : fd(f) {}
    ~file_descriptor() {
        if (fd >= 0) ::close(fd);
    }
    file_descriptor(const file_descriptor&) = delete;
    file_descriptor& operator=(const file_descriptor&) = delete;
};

[[noreturn]] void fail_errno(const std::string& path, int err) {
    fail(path, std::strerror(err));
}

}  // namespace

void fail(const std::string& name, const std::string& reason) {
    throw std::runtime_error("cannot read picture '" + name + "': " + reason);
}

void check_size(std::size_t width, std::size_t height, const std::string& name) {
    // Compared by division so that width * height cannot overflow.
    if (width != 0 && height > max_pixels / width)
        fail(name, std::to_string(width) + " x " + std::to_string(height) +
                       " pixels is more than the " + std::to_string(max_pixels) +
                       " pixels this program can read");
}

std::vector<std::uint8_t> read_file(const std::string& path) {
    // Non-blocking only for the open, so that a pipe without a writer cannot hang it.
    file_descriptor f(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (f.fd < 0) fail_errno(path, errno);
    if (::fcntl(f.fd, F_SETFL, 0) != 0) fail_errno(path, errno);
    struct stat st {};
    if (::fstat(f.fd, &st) != 0) fail_errno(path, errno);
    if (S_ISDIR(st.st_mode)) fail_errno(path, EISDIR);

    auto too_large = [&] { fail(path, "the file is too large to be a picture (over 2 GiB)"); };
    if (S_ISREG(st.st_mode) && static_cast<std::uintmax_t>(st.st_size) > max_file_bytes) too_large();

    // A regular file fits one buffer of its size (one byte more shows that it
    // grew meanwhile); anything else grows as it is read.
    std::vector<std::uint8_t> bytes(S_ISREG(st.st_mode) ? static_cast<std::size_t>(st.st_size) + 1
                                                        : 65536);
    std::size_t used = 0;
    for (;;) {
        if (used == bytes.size()) {
            if (used > max_file_bytes) too_large();
            bytes.resize(std::min(bytes.size() * 2, max_file_bytes + 1));
        }
        ssize_t n = ::read(f.fd, bytes.data() + used, bytes.size() - used);
        if (n < 0) {
            if (errno == EINTR) continue;
            fail_errno(path, errno);
        }
        if (n == 0) break;
        used += static_cast<std::size_t>(n);
    }
    bytes.resize(used);
    return bytes;
}

image decode(std::span<const std::uint8_t> bytes, const std::string& name) {
    if (is_png(bytes)) return decode_png(bytes, name);
    if (is_ico(bytes)) return decode_ico(bytes, name);
    throw std::runtime_error("'" + name + "' is not a picture this program can read");
}

image load(const std::string& path) { return decode(read_file(path), path); }

}  // namespace picture
