// MIB names on the command line: which modules to read, their problems, and
// --translate.
#pragma once

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// --translate: a name to its dotted OID, an OID to MODULE::name.index by its
// longest known prefix; nothing when the text is neither.
std::optional<std::string> translate(const mib::Store& store, std::string_view text);

// --translate TEXT...: the other form of each text, one line each on `out`, in
// order; a text "-" stands for the lines of `in` (each one text, empty lines
// skipped). Each unknown text is named on `err` and gets no line. Answers 0,
// or 2 when any text was unknown.
int translate_all(const mib::Store& store, const std::vector<std::string>& texts, std::FILE* in, std::FILE* out,
                  std::FILE* err);

}  // namespace cli
