// Files the program writes and reads, with one behaviour for all of them.
//
// Writing: a regular file (or a new one) gets its new content in a temporary
// file beside it, which replaces it only when complete, so that a failure
// leaves the old content whole. A symbolic link is followed and the file it
// names is written; the link stays. A character device or a FIFO is written in
// place (a FIFO only while a program reads it, never waiting without end); a
// folder, a block device or a socket is refused. Nothing that is not a regular
// file is ever replaced.
//
// Reading: a regular file only, opened without blocking, so that neither a
// FIFO nor a device can hang the program; at most a given size.
//
// A failure's reason says what happened ("No space left on device" for
// /dev/full, "a folder, not a file"); the caller puts the path before it.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace platform {

struct WriteOptions {
  // The permission bits of a file that does not exist yet (less the umask);
  // an existing file keeps its own.
  unsigned mode = 0666;
  // How long a FIFO or a device may take nothing before the write gives up.
  std::chrono::milliseconds stall{10'000};
};

// Writes `bytes` as the whole content of `path`. On failure answers false and
// puts the reason in `error`.
bool write_file(const std::string& path, std::string_view bytes, std::string& error, const WriteOptions& options = {});

// The same with the content made a piece at a time: `next` puts the next
// piece into its argument and answers true, or answers false at the end. When
// `stopped` answers true between pieces, the write ends with the error
// "stopped" and a file that was there is left as it was.
bool write_file_in_pieces(const std::string& path, const std::function<bool(std::string& piece)>& next,
                          const std::function<bool()>& stopped, std::string& error, const WriteOptions& options = {});

// Reads the whole of `path`, a regular file of at most `max_bytes` bytes.
// Anything else (missing, a folder, a FIFO, a device, too large) is refused
// with the reason in `error`; `too_large` (when given) says whether the size
// was the reason.
bool read_file(const std::string& path, std::size_t max_bytes, std::string& out, std::string& error,
               bool* too_large = nullptr);

// Opens `path` for reading when it is a regular file, without blocking on the
// way: the descriptor (blocking from then on, close-on-exec), or -1 with the
// reason in `error`.
int open_regular_file(const std::string& path, std::string& error);

// The first line of `path` (without its line end), at most `max_bytes` read:
// a regular file, or a FIFO or character device that a program writes (a
// secret handed over as <(command)), read without blocking and given up
// after `wait` without a whole line. Folders, sockets and block devices are
// refused. A line longer than `max_bytes` comes back cut at that length.
bool read_first_line(const std::string& path, std::size_t max_bytes, std::string& out, std::string& error,
                     std::chrono::milliseconds wait = std::chrono::milliseconds(5000));

// What a file of this mode is, in words: "a folder", "a FIFO", "a character
// device", ...
const char* kind_of(unsigned mode);

}  // namespace platform
