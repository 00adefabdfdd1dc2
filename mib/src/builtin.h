// The built-in table of standard objects, read from the data embedded in the library.
#pragma once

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

}  // namespace mib::detail
