// The texts a MIB library is given for the built-in modules, so that MIB files
// that import them load with none of their files present.
#pragma once

#include <map>
#include <string>

namespace mib::detail {

// Module name -> module text, for every built-in module: the base modules
// (SNMPv2-SMI, SNMPv2-TC, SNMPv2-CONF, RFC1155-SMI, RFC-1212, RFC-1215) and a
// minimal text of each other module with its textual conventions and objects.
std::map<std::string, std::string> builtin_module_texts();

}  // namespace mib::detail
