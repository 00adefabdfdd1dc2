// One request of the command line, run to its end on the calling thread: a
// Get, GetNext, GetBulk, Walk or Set, the walk of --table, or a notification
// sent (--send-trap, --send-inform), its settings
// checked as the window checks them, its events written to the terminal.
#pragma once

#include <cstdio>
#include <future>
#include <memory>
#include <optional>
#include <vector>

#include "cli/command_line.h"
#include "cli/terminal.h"
#include "mib/store.h"
#include "run/run_control.h"
#include "run/settings.h"
#include "snmp/vb.h"
#include "table/table.h"

namespace cli {

struct Request {
  run::RequestSettings settings;
  std::optional<table::TableShape> table;             // --table
  std::optional<std::vector<snmp::Vb>> set_bindings;  // --request Set, checked
  std::optional<run::OwnRun> notification;            // --send-trap, --send-inform: made and checked
  // --names: the store the lines are named by, once it is read.
  std::shared_future<std::shared_ptr<const mib::Store>> names;
  // --fast: where the walk may split its parts (the names at hand).
  std::shared_ptr<const mib::Store> subtrees;
};

// The exit status: 0 when the run got the answer it asked for or `stop`
// (Ctrl+C) stopped it, 3 when it did not, 2 when the settings were refused
// (the reasons on `err`) or the device's name has no address (nothing was
// sent), 1 when the output or the --save-snmprec file could
// not be written.
int run_request(const CommandLine& command, Request request, StopSwitch& stop, std::FILE* out, std::FILE* err);

}  // namespace cli
