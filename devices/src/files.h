// The file operations the devices file and its exports need: reading a small
// regular file without ever blocking on a FIFO or a device, and writing one
// readable by its owner alone, through a temporary file that replaces it
// when complete. Nothing that is not a regular file is ever replaced.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace devices {

enum class ReadResult { read, missing, refused };

// Reads the whole of `path`, a regular file of at most `max_bytes`. A file
// that does not exist is `missing`; anything else that is not read is
// `refused` with the reason in `why` ("a FIFO, not a file", "larger than ...").
ReadResult read_small_file(const std::string& path, std::size_t max_bytes, std::string& out, std::string& why);

// Where writing `path` goes: the path itself, or the regular file a link
// names. Refused (with the reason) when it names something other than a
// regular file or a file yet to be made.
bool writable_target(const std::string& path, std::string& target, std::string& error);

// Renames the file at `path` to PATH.damaged (or PATH.damaged.N, the first
// that is free); `kept_as` says where it went.
bool keep_aside(const std::string& path, std::string& kept_as, std::string& error);

// Makes the folder (and those above it that are missing) readable by its
// owner alone.
bool make_private_folder(const std::string& folder, std::string& error);

// Writes `bytes` to a temporary file beside `path`, mode 0600, and renames it
// over `path` once it is complete and on disk.
bool write_private_file(const std::string& path, std::string_view bytes, std::string& error);

}  // namespace devices
