// --send-trap and --send-inform on the command line: the notification made
// from the MIB's definition (its OBJECTS as instances of --index), the values
// typed as a Set's, taken from the index or read from a device with one Get,
// and every one checked before anything is sent; then sent as the terminal's
// run.
#pragma once

#include <cstdio>
#include <optional>

#include "cli/command_line.h"
#include "mib/store.h"
#include "run/run_control.h"

namespace cli {

// The run that sends it, or nothing once the reasons went to `err`; `status`
// is then the exit status (2: refused, 3: the values could not be read).
// Secrets a saved device of --values-from needs are asked for on `in`.
std::optional<run::OwnRun> notification_run(const CommandLine& command, const mib::Store& store,
                                            const EnvLookup& env, std::FILE* in, std::FILE* err, int& status);

}  // namespace cli
