// Snapshots on the command line: --compare, --snapshot (a file served in place
// of the device) and --save-snmprec (a walk kept as a file).
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "cli/command_line.h"
#include "mib/store.h"
#include "replay/responder.h"
#include <functional>
#include <span>
#include <vector>

#include "snmp/vb.h"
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

// --save-snmprec FILE: every binding the walk prints, kept as it comes (the
// recorder, called on the run's thread) ...
class WalkRecording {
 public:
  std::function<void(std::span<const snmp::Vb>)> recorder();
  // ... and, once the walk has ended, written (redacted with --redact) to
  // the file. False, with the reason on `err`, when it could not be written.
  bool save(const CommandLine& command, std::FILE* err) const;

 private:
  std::vector<snmp::Vb> walk_;
};

}  // namespace cli
