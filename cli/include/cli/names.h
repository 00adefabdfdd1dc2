// MIB names on the command line: which modules to read, their problems, result
// lines with names, and --translate.
#pragma once

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "cli/command_line.h"
#include "mib/load.h"
#include "mib/store.h"

namespace cli {

// Whether the run needs names at all: a name typed for the OID, --names,
// --translate, a module the user named, or a Set (its values are checked
// against the MIB). A run by numbers alone reads no MIB file.
bool needs_names(const CommandLine& command);

mib::LoadOptions mib_load_options(const CommandLine& command);

// Reads the modules and reports their problems to `err`, each as
// "MIB: FILE:LINE: message": always for the files and directories the user named,
// for the default directories only with --mib-warnings.
std::shared_ptr<const mib::Store> load_names(const CommandLine& command, std::FILE* err);

// A binding line ("Oid = 1.3.6.1.2.1.1.5.0  Value = ...") with its OID as
// MODULE::name.index; any other line, or an OID with no known name, as it is.
std::string with_names(const mib::Store& store, std::string_view line);

// --translate: a name to its dotted OID, an OID to MODULE::name.index by its
// longest known prefix; nothing when the text is neither.
std::optional<std::string> translate(const mib::Store& store, std::string_view text);

}  // namespace cli
