// The built-in table of standard objects, read from the data embedded in the library.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "mib/store.h"

namespace mib::detail {

// The embedded table's text.
std::string_view builtin_text();

// The nodes of a table in the built-in format, in increasing precedence. Lines
// that do not parse are skipped.
std::vector<Node> parse_builtin(std::string_view text);

// The built-in table's nodes, parsed once.
const std::vector<Node>& builtin_nodes();

// A textual convention of a built-in module, as far as MIB files that import it
// need to know it.
struct Convention {
  std::string module;
  std::string name;
  std::string syntax;  // as Node::syntax
  std::string size;    // "SIZE (6)", "SIZE (0..255)" or empty
  std::vector<NamedNumber> named_numbers;
  std::string display_hint;
};

std::vector<Convention> parse_conventions(std::string_view text);
const std::vector<Convention>& builtin_conventions();

}  // namespace mib::detail
