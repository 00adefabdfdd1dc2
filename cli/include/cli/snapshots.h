// Snapshots on the command line: --compare, --snapshot (a file served in place
// of the device) and --save-snmprec (a walk kept as a file).
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "cli/command_line.h"
#include "mib/store.h"
#include "replay/responder.h"
#include "run/run_control.h"
#include "run/settings.h"

namespace cli {

// --compare A B: prints the differences to `out`, problems to `err`; answers
// the exit status (0 same, 1 different, 2 a file unreadable or the output
// not written).
int run_compare(const CommandLine& command, std::FILE* out, std::FILE* err);

// --snapshot FILE: reads the file and serves it on 127.0.0.1, and points the
// settings at it (address, port, SNMPv2c, the responder's community).
// Nothing, with the reason on `err`, when the file cannot be read.
std::unique_ptr<replay::Responder> serve_snapshot(const CommandLine& command, run::RequestSettings& settings,
                                                  std::FILE* err);

// --save-snmprec FILE: keeps every binding the coming walk of `control` prints ...
void record_walk(run::RunControl& control);
// ... and, once it has ended, writes them (redacted with --redact) to the file.
// False, with the reason on `err`, when the file could not be written.
bool save_recorded_walk(const CommandLine& command, std::FILE* err);

}  // namespace cli
