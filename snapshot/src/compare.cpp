/*
 * Walks two snapshots side by side, as in a merge, and lists what was added, removed or changed.
 * Both must be in strictly increasing OID order, or equal objects would miss each other. Changed
 * values pass through is_moving, which lets counters and clocks be left out.
 */
#include "snapshot/compare.h"

#include <algorithm>

namespace snapshot {

namespace {

bool starts_with(const Oid& oid, const Oid& prefix) {
  // Compares whole arcs, so 1.3.6.1.2.1.1.30 does not match the prefix ending in 3. The size test
  // keeps std::equal within oid.
  return oid.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), oid.begin());
}

}  // namespace

bool is_moving(const Binding& binding, const CompareOptions& options) {
  static const Oid kSysUpTime{1, 3, 6, 1, 2, 1, 1, 3};
  if (starts_with(binding.oid, kSysUpTime)) return true;
  // A guessed type proves nothing, so such bindings rely on the OID tests below.
  if (binding.typed && (binding.type == Type::kCounter32 || binding.type == Type::kCounter64 ||
                        binding.type == Type::kTimeTicks)) {
    return true;
  }
  for (const Oid& prefix : options.also_moving) {
    if (starts_with(binding.oid, prefix)) return true;
  }
  return options.moving_syntax && options.moving_syntax(binding.oid);
}

std::vector<Difference> compare(const Snapshot& first, const Snapshot& second, const CompareOptions& options) {
  std::vector<Difference> out;
  const auto& a = first.bindings;
  const auto& b = second.bindings;
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < a.size() || j < b.size()) {
    Difference d;
    // The end tests come first because they guard the subscripts.
    if (j == b.size() || (i < a.size() && a[i].oid < b[j].oid)) {
      d.kind = Difference::Kind::kOnlyFirst;
      d.oid = a[i].oid;
      d.first = a[i++];
    } else if (i == a.size() || b[j].oid < a[i].oid) {
      d.kind = Difference::Kind::kOnlySecond;
      d.oid = b[j].oid;
      d.second = b[j++];
    } else {
      const Binding& x = a[i++];
      const Binding& y = b[j++];
      if (same_value(x, y)) continue;
      d.kind = Difference::Kind::kChanged;
      d.oid = x.oid;
      d.first = x;
      d.second = y;
      // Either side is enough, since the two may differ in type.
      d.moving = is_moving(x, options) || is_moving(y, options);
      if (d.moving && !options.include_moving) continue;
    }
    out.push_back(std::move(d));
  }
  return out;
}

}  // namespace snapshot
