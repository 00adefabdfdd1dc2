// --watch: the objects polled every interval, each sample printed as it
// arrives, until --count polls or Ctrl+C.
#pragma once

#include <cstdio>
#include <memory>

#include "cli/command_line.h"
#include "mib/store.h"

namespace cli {

// Runs a --watch command line to its end and answers the exit status: 0 when
// it ended by --count or Ctrl+C (SNMP errors are part of the output), 1 when
// the output could not be written, 2 when the settings or an OID were
// refused (the reasons on standard error). `names` is the store the OIDs are
// looked up in (nullptr when none was needed); with --names the objects are
// printed by name. Blocks SIGINT in the calling thread before any thread
// exists, and takes it with sigwait.
int run_watch(const CommandLine& command, std::shared_ptr<const mib::Store> names, std::FILE* out, std::FILE* err);

}  // namespace cli
