// What the MIB library (libsmi) holds after a load, turned into our nodes and
// problems. Used only inside the MIB reader program.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "mib/records.h"

// smi.h names a parameter "class", which C++ reserves.
#define class smi_class
#include <smi.h>
#undef class

namespace mib::reader {

// Whether a module was read from the stand-in text of a built-in module.
using IsBuiltin = std::function<bool(SmiModule*)>;
// Where an imported module was found, by its name (loading it if need be).
using Locate = std::function<records::Dependency(const std::string& module)>;

// The objects of `module`, appended to `nodes`. An object whose OID rests on a
// name that is neither defined nor imported is left out, with one problem per
// object right below the unknown name; a walk that comes back to a node it has
// seen ends there, with a problem. Problems name `file`.
// `names`: the names the file's text defines objects by, so that objects the
// library keeps out of its tree are found too.
void read_module(SmiModule* module, const std::string& file, const std::vector<std::string>& names,
                 const IsBuiltin& is_builtin, std::vector<Node>& nodes, std::vector<Problem>& problems);

// The imports of a module the library could not find (it keeps no name for them).
using MissingImports = std::function<std::vector<std::string>(SmiModule*)>;

// The modules that `modules` import, directly or through others, each once,
// with where it was found.
std::vector<records::Dependency> dependencies(const std::vector<SmiModule*>& modules, const Locate& locate,
                                              const MissingImports& missing);

}  // namespace mib::reader
