// The MIB reader's sandbox, entered once its folders are made and before the
// MIB library reads a single text: no new privileges, and a system-call filter
// that lets it read files, write its answer and end, nothing more (no file
// opened for writing, no folder or link made, no socket, no program run).
#pragma once

#include <string>

namespace mib::reader {

enum class Sandbox {
  filtered,      // no new privileges, and the filter is in place
  no_filter,     // no new privileges; this system takes no filter (resource limits only)
};

// Enters the sandbox; `why` says what was missing when no filter could be set.
Sandbox enter_sandbox(std::string& why);

}  // namespace mib::reader
