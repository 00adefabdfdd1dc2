// Running the MIB reader program: MIB files are parsed in a process of their
// own, so that whatever the parser does with a text costs only that text.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "mib/records.h"

namespace mib::detail {

struct ReaderLimits {
  std::chrono::milliseconds time{10'000};  // CPU time per file; twice this on the wall clock
  std::uint64_t memory = 1ull << 30;       // the reader's address space
};

struct ReadOutcome {
  enum class State : std::uint8_t {
    read,           // the reader read it: `result` holds what it gave
    parser_failed,  // the parser crashed, ran out of time or memory on it: one problem
    not_run,        // the reader could not be run: one problem
  };
  State state = State::not_run;
  records::FileResult result;
};

// Reads `files` with the reader program (one run for all, a new run after a
// file the parser failed on), each import found through `modules` (but for
// the modules of a file the parser failed on: no later file reads them
// again). Answers one outcome per file, in order.
// `builtin_dir`: where the built-in modules' texts are kept between runs (empty: nowhere).
std::vector<ReadOutcome> read_files(const std::string& program,
                                    const std::vector<records::ReaderRequest::Module>& modules,
                                    const std::vector<records::ReaderRequest::File>& files,
                                    const ReaderLimits& limits, const std::string& builtin_dir = {});

// The folders of readers still running are removed, and the readers stopped,
// when the process ends; this does it now.
void stop_readers();

// Removes the work folders that readers of processes no longer running left
// behind in the temporary folder.
void remove_stale_work_dirs();

}  // namespace mib::detail
