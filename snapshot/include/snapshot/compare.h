// Comparing two snapshots: the objects only in the first, only in the second,
// and those whose value changed.
#pragma once

#include <functional>
#include <vector>

#include "snapshot/snapshot.h"

namespace snapshot {

struct Difference {
  enum class Kind { kOnlyFirst, kOnlySecond, kChanged };
  Kind kind = Kind::kChanged;
  Oid oid;
  Binding first;   // empty for kOnlySecond
  Binding second;  // empty for kOnlyFirst
  // A change of a value that always moves (left out unless asked for).
  bool moving = false;
};

struct CompareOptions {
  // Also list the changes of values that always move.
  bool include_moving = false;
  // Objects (OID prefixes) the operator also counts as always moving.
  std::vector<Oid> also_moving;
  // Whether the MIB gives the object under this OID a syntax that always
  // moves (Counter32, Counter64, TimeTicks): for bindings whose type was
  // guessed from printed lines.
  std::function<bool(const Oid& oid)> moving_syntax;
};

// Whether a changed value counts as one that always moves: sysUpTime, the
// Counter32, Counter64 and TimeTicks types, the objects in also_moving and
// those moving_syntax names.
bool is_moving(const Binding& binding, const CompareOptions& options);

// The differences in OID order.
std::vector<Difference> compare(const Snapshot& first, const Snapshot& second, const CompareOptions& options = {});

}  // namespace snapshot
