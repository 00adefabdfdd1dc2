// The mistakes vendors' MIB texts commonly make, repaired in a copy of the
// text for a second reading when the parser gives up on a module: clauses of
// an OBJECT-TYPE out of their order, a comma missing (or one too many) in an
// import list, a comma before the closing brace of a list, a MODULE-IDENTITY
// without LAST-UPDATED. Lines stay where they were, so that what the parser
// says of the copy names the lines of the original.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace mib::detail {

struct TextRepair {
  std::string module;  // the module the repaired text belongs to
  int line = 0;        // of the original text
  std::string what;    // e.g. "DEFVAL put after DESCRIPTION in rtLevel"
};

struct RepairedText {
  std::string text;
  std::vector<TextRepair> repairs;  // in the order of the text; none: nothing to repair
};

RepairedText repair_vendor_mistakes(std::string_view text);

}  // namespace mib::detail
