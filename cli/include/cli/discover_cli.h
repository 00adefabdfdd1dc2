// --discover on the command line: the agents among many addresses, one row
// per device as it is found (text, --csv or --json), the totals on standard
// error.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "cli/command_line.h"

namespace cli {

// Whether the arguments ask for a discovery (--discover among them).
bool is_discover_command(const std::vector<std::string>& args);

// Runs it; answers the exit status: 0 when the scan ran to its end or the
// first Ctrl+C stopped it, 1 when the output could not be written, 2 for
// targets or options refused, 64 on a usage error.
int run_discover(const std::vector<std::string>& args, const EnvLookup& env, std::FILE* in, std::FILE* out,
                 std::FILE* err);

}  // namespace cli
