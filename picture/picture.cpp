#include "picture.h"

#include "formats.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace picture {

namespace {

// The largest picture this program accepts fits well within this; the limit
// stops a huge file, or a device or pipe without end, from filling memory.
constexpr std::size_t max_file_bytes = std::size_t{1} << 31;

[[noreturn]] void too_large(const std::string& path) {
    fail(path, "the file is too large to be a picture (over 2 GiB)");
}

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

// One read of at most `size` bytes into `into`; 0 at the end of the file.
std::size_t read_some(int fd, std::uint8_t* into, std::size_t size, const std::string& path) {
    for (;;) {
        const ssize_t n = ::read(fd, into, size);
        if (n >= 0) return static_cast<std::size_t>(n);
        if (errno != EINTR) fail_errno(path, errno);
    }
}

[[noreturn]] void not_a_picture(const std::string& name) {
    throw std::runtime_error("'" + name + "' is not a picture this program can read");
}

// Enough of a file's start to tell whether it is of a format read here.
constexpr std::size_t signature_bytes = 8;

bool has_signature(std::span<const std::uint8_t> bytes) { return is_png(bytes) || is_ico(bytes); }

// Devices and pipes are read into blocks up to this size; each block stays
// where it is, so growing copies nothing, and blocks this large go back to
// the system as soon as they are joined.
constexpr std::size_t largest_block = std::size_t{64} << 20;

// Reads from `fd` until its end, after the `used` bytes already in `first`,
// into `first` and then into blocks of growing size; returns them joined.
std::vector<std::uint8_t> read_rest(int fd, std::vector<std::uint8_t> first, std::size_t used,
                                    const std::string& path) {
    std::vector<std::vector<std::uint8_t>> blocks;
    blocks.push_back(std::move(first));
    std::size_t total = used;
    for (;;) {
        if (total > max_file_bytes) too_large(path);
        if (used == blocks.back().size()) {
            blocks.emplace_back(std::min(blocks.back().size() * 2, largest_block));
            used = 0;
        }
        std::vector<std::uint8_t>& block = blocks.back();
        const std::size_t n = read_some(fd, block.data() + used, block.size() - used, path);
        if (n == 0) break;
        used += n;
        total += n;
    }
    blocks.back().resize(used);
    if (blocks.size() == 1) return std::move(blocks.front());
    std::vector<std::uint8_t> bytes;
    bytes.reserve(total);
    for (std::vector<std::uint8_t>& block : blocks) {
        bytes.insert(bytes.end(), block.begin(), block.end());
        std::vector<std::uint8_t>().swap(block);
    }
    return bytes;
}

// `png` or `ico` of `bytes`, as their content shows.
template <class Png, class Ico>
auto by_format(std::span<const std::uint8_t> bytes, const std::string& name, Png png, Ico ico) {
    try {
        if (is_png(bytes)) return png(bytes, name);
        if (is_ico(bytes)) return ico(bytes, name);
    } catch (const std::bad_alloc&) {
        out_of_memory(name);
    }
    not_a_picture(name);
}

std::vector<std::uint8_t> read_whole(const std::string& path) {
    // Non-blocking only for the open, so that a pipe without a writer cannot hang it.
    file_descriptor f(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (f.fd < 0) fail_errno(path, errno);
    if (::fcntl(f.fd, F_SETFL, 0) != 0) fail_errno(path, errno);
    struct stat st {};
    if (::fstat(f.fd, &st) != 0) fail_errno(path, errno);
    if (S_ISDIR(st.st_mode)) fail_errno(path, EISDIR);

    std::uint8_t head[signature_bytes];
    std::size_t used = 0;
    while (used < signature_bytes) {
        const std::size_t n = read_some(f.fd, head + used, signature_bytes - used, path);
        if (n == 0) break;
        used += n;
    }
    if (!has_signature({head, used})) not_a_picture(path);

    const bool regular = S_ISREG(st.st_mode);
    if (regular && static_cast<std::uintmax_t>(st.st_size) > max_file_bytes) too_large(path);
    // A regular file fits one buffer of its size (one byte more shows that it
    // grew meanwhile); anything else is read in blocks.
    std::vector<std::uint8_t> first(
        std::max(regular ? static_cast<std::size_t>(st.st_size) + 1 : 65536, used + 1));
    std::copy(head, head + used, first.begin());
    return read_rest(f.fd, std::move(first), used, path);
}

}  // namespace

void fail(const std::string& name, const std::string& reason) {
    throw std::runtime_error("cannot read picture '" + name + "': " + reason);
}

void out_of_memory(const std::string& name) {
    throw std::runtime_error("not enough memory to read picture '" + name + "'");
}

void check_size(std::size_t width, std::size_t height, const std::string& name) {
    // Compared by division so that width * height cannot overflow.
    if (width != 0 && height > max_pixels / width)
        fail(name, std::to_string(width) + " x " + std::to_string(height) +
                       " pixels is more than the " + std::to_string(max_pixels) +
                       " pixels this program can read");
}

std::vector<std::uint8_t> read_file(const std::string& path) {
    try {
        return read_whole(path);
    } catch (const std::bad_alloc&) {
        out_of_memory(path);
    }
}

dimensions measure(std::span<const std::uint8_t> bytes, const std::string& name) {
    return by_format(bytes, name, measure_png, measure_ico);
}

image decode(std::span<const std::uint8_t> bytes, const std::string& name) {
    return by_format(bytes, name, decode_png, decode_ico);
}

image load(const std::string& path) { return decode(read_file(path), path); }

}  // namespace picture
