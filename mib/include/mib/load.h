// Building a store: the built-in table of standard modules, and the MIB files a
// user has.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "mib/store.h"

namespace mib {

struct LoadOptions {
  std::vector<std::string> dirs;   // directories the user named, searched first
  std::vector<std::string> files;  // module files the user named
  bool default_path = true;        // also the directories of default_search_path()
};

// The directories searched for MIB files: those in MIBDIRS (colon-separated; it
// replaces the default list, or adds to it when it starts with "+"), else
// ~/.snmp/mibs, /usr/share/snmp/mibs, /usr/share/snmp/mibs/iana, /usr/share/snmp/mibs/ietf.
std::vector<std::string> default_search_path();

// The standard modules known with no MIB file.
std::shared_ptr<const Store> builtin();

// The built-in modules plus every module of the named files and directories (and of
// the default path). A module from a file wins over the built-in one of the same
// name. What cannot be read is listed in the store's problems(); loading never
// fails as a whole.
std::shared_ptr<const Store> load(const LoadOptions& options);

}  // namespace mib
