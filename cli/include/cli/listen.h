// snmp-browser-cli --listen: the notification receiver on a terminal.
#pragma once

#include <cstdio>
#include <memory>

#include "cli/command_line.h"
#include "mib/store.h"

namespace cli {

// Receives notifications on the command's address and port until SIGINT or
// SIGTERM, printing each to `out` as a block as it arrives (names from
// `names` with --names). Where it listens, warnings and, at the end, the
// counts of what was refused go to `err`. Answers the exit status: 0; 1 when
// `out` could not be written; 2 when it cannot listen or read its users.
int run_listen(const CommandLine& command, std::shared_ptr<const mib::Store> names, std::FILE* out,
               std::FILE* err);

}  // namespace cli
