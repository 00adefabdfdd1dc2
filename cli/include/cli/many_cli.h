// One question to many devices on the command line: `--devices GROUP` (the
// saved devices of a group) or several ADDRESS arguments before the OIDs
// ("snmp-browser-cli --request Get 192.0.2.1 192.0.2.2 sysName.0
// sysUpTime.0"). Each line is the device's name, a colon and a space, then
// the line as one device's run prints it; --json prints one object a line
// with a "device" field. At most --at-once devices are asked at a time.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "cli/command_line.h"

namespace cli {

// Whether the arguments ask many devices: --devices or --at-once among
// them, or a second ADDRESS before the first OID.
bool is_many_devices(const std::vector<std::string>& args);

// Runs the question; answers the exit status: 0 when every device answered
// (or the first Ctrl+C stopped the runs), 3 when some did not, 1 when the
// output could not be written, 2 for values refused, 64 on a usage error.
// The summary goes to standard error.
int run_many(const std::vector<std::string>& args, const EnvLookup& env, std::FILE* in, std::FILE* out,
             std::FILE* err);

}  // namespace cli
