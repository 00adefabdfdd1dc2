// The process and its children as the operating system sees them.
#pragma once

#include <string>
#include <vector>

namespace platform {

// The environment a child program gets: the least a program needs (a PATH and
// the C locale), never this process's variables, which may hold a community or
// a pass phrase.
std::vector<std::string> child_environment();

// Makes this process non-dumpable: no core file is written when it crashes,
// and no other process of the same user may read its memory. For a process
// that holds a community, a pass phrase or keys. Answers whether it took.
bool keep_out_of_core_dumps();

// Whether this process is dumpable now (tests).
bool dumpable();

}  // namespace platform
