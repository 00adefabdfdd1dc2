// What the devices file and its exports need of files beyond platform/'s
// reading and writing: telling a missing file from one that cannot be read,
// a private folder for the file, and keeping a damaged file aside.
#pragma once

#include <cstddef>
#include <string>

namespace devices {

enum class ReadResult { read, missing, refused };

// Reads the whole of `path`, a regular file of at most `max_bytes`, without
// ever blocking (platform::read_file). A file that does not exist is
// `missing`; anything else that is not read is `refused` with the reason in
// `why` ("a FIFO, not a file", "larger than 64 MiB (...)").
ReadResult read_small_file(const std::string& path, std::size_t max_bytes, std::string& out, std::string& why);

// Writes `bytes` as the whole of `path` (a link writes the file it names),
// through a temporary file beside it; a new file and the folders made for it
// are readable by their owner alone. When `keep_regular_file_aside`, a regular
// file there is first renamed to PATH.damaged (or PATH.damaged.N, the first
// name free) and `kept_as` says where it went; nothing that is not a regular
// file is ever moved or replaced.
bool write_private_file(const std::string& path, const std::string& bytes, bool keep_regular_file_aside,
                        std::string& kept_as, std::string& error);

// Makes the folder (and those above it that are missing) readable by its
// owner alone.
bool make_private_folder(const std::string& folder, std::string& error);

}  // namespace devices
