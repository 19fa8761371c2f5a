// Writes a file whole or, failing, leaves it as it was.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>

namespace plinthcast {

// Hands bytes on to be written, in order.
using byteswriter = std::function<void(std::span<const std::uint8_t>)>;

// Writes the `size` bytes that `fill` hands to its writer to `path`, with the
// result of opening `path` for writing and writing them: the same writers are
// allowed or refused, links are followed, an existing file keeps its owner, group,
// mode and other names, and a FIFO or device is written to, never replaced.
//
// Where it gives that same result (no file yet, or a regular file with one name
// whose owner, group and mode the writer can carry over, in a folder the writer may
// write), the bytes go to an unnamed new file in the same folder that takes the old
// one's place only when complete, flushed to disk if it replaces one. A failure or
// a kill then leaves an existing file as it was and nothing new behind.
// Elsewhere the file itself is rewritten, its new size reserved first, so that a
// full disk is found before an old byte is overwritten; a failure after that
// leaves it partly rewritten.
//
// Failures throw std::system_error "cannot write '<path>': <the system's reason>".
void replacefile(const std::string& path, std::uint64_t size,
                 const std::function<void(const byteswriter&)>& fill);

}  // namespace plinthcast
