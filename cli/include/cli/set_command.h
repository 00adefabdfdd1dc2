// --request Set on the command line: the OID TYPE VALUE triples made into the
// bindings of one SetRequest, each checked against the MIB before anything is
// sent.
#pragma once

#include <cstdio>
#include <optional>
#include <vector>

#include "cli/command_line.h"
#include "mib/store.h"
#include "snmp/vb.h"

namespace cli {

// The bindings, in the order given; nothing when one of them may not be sent:
// a value that cannot be read as its type or an unknown object (always), or
// what the MIB refuses (read-only, another type, outside the ranges, sizes or
// labels) without --force. Every reason goes to err, one line each; with
// --force, what the MIB refuses is reported there as sent anyway.
std::optional<std::vector<snmp::Vb>> set_bindings(const CommandLine& command, const mib::Store& store,
                                                  std::FILE* err);

}  // namespace cli
