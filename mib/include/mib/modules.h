// The modules a store knows, where each came from and what went wrong: a
// module loaded with warnings is loaded, and told apart from what could not
// be loaded at all.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "mib/store.h"

namespace mib {

struct ModuleSummary {
  std::string name;
  std::string file;          // the MIB file it was read from; empty: built in
  std::size_t objects = 0;   // the definitions the store holds from it
  std::vector<Problem> warnings;  // what was said about it, the module loaded all the same
  // Why only part of it could be read (the parser broke off; what came
  // before is loaded). Also among the failures: objects of it are missing.
  std::optional<Problem> read_in_part;
};

struct ModuleList {
  std::vector<ModuleSummary> modules;  // by name
  // What could not be loaded: modules and files not loaded, modules read in
  // part, files and folders that are no MIB source; in the order the load met
  // them.
  std::vector<Problem> failures;
  std::size_t warnings = 0;  // of all the modules
};

// The modules of `store`. A warning that names no module counts for the first
// module read from its file; a warning whose module or file holds no loaded
// module is a failure (the file was not loaded).
ModuleList list_modules(const Store& store);

// "loaded", "loaded with 1 warning", "loaded with N warnings"; "loaded with
// repairs" (and "... and N warnings") for a module read from a copy of its
// text with vendors' common mistakes repaired (its warnings "MODULE repaired:
// ..."); for a module read in part "loaded in part", with its warnings the
// same way.
std::string module_state(const ModuleSummary& module);

// "FILE:LINE: message" (the line only when known, the file only when named).
std::string problem_line(const Problem& problem);

}  // namespace mib
