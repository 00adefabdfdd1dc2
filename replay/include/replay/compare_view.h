// The comparison of two snapshots as people read it: lines for a terminal and
// CSV for a spreadsheet, each object by name, with both values.
#pragma once

#include <string>
#include <vector>

#include "mib/store.h"
#include "snapshot/compare.h"

namespace replay {

// "-" only in the first, "+" only in the second, "~" changed.
char mark(snapshot::Difference::Kind kind);
// "only in first", "only in second", "changed".
std::string group_name(snapshot::Difference::Kind kind);

// "- OID  Value = ...", "+ OID  Value = ...", "~ OID  Value = OLD -> NEW",
// each ending in a line feed.
std::string difference_line(const mib::Store& names, const snapshot::Difference& d);

// RFC 4180: a header "change,object,oid,first,second" and one record a difference.
std::string differences_csv(const mib::Store& names, const std::vector<snapshot::Difference>& differences);

}  // namespace replay
