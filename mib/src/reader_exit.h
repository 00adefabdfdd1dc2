// How the MIB reader program ends, for the process that runs it.
#pragma once

namespace mib::reader {

inline constexpr int kExitBadRequest = 2;  // the request did not decode, or its folder was unusable
inline constexpr int kExitMemory = 3;      // an allocation failed under the memory limit
inline constexpr int kExitTime = 4;        // a file used up its CPU time
inline constexpr int kExitOutput = 5;      // standard output failed (the caller went away)

}  // namespace mib::reader
