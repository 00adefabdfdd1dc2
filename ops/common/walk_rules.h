// The stop rules every walk keeps, the plain walk's cycles and the fast
// walk's parts alike, and what a walk tells the run when it is over.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "ops/run.h"
#include "snmp/oid.h"
#include "snmp/vb.h"

namespace ops {

// What the stop rules make of one binding of an answer.
enum class Verdict { go_on, past_subtree, end_of_view, not_increasing };

inline bool starts_with(const std::vector<std::uint32_t>& arcs, const std::vector<std::uint32_t>& prefix) {
  return arcs.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), arcs.begin());
}

// Strictly below `root`: the start OID itself is not in its subtree.
inline bool in_subtree(const std::vector<std::uint32_t>& root, const std::vector<std::uint32_t>& arcs) {
  return arcs.size() > root.size() && std::equal(root.begin(), root.end(), arcs.begin());
}

// The walk's stop rules for a binding, in the order they apply; `previous` is
// the OID the binding must follow (the request's, for an answer's first), and
// `subtree`, for a walk that stays in its start OID's subtree, that OID.
// An agent that answers an OID at or before the one asked after would make
// the walk go round for ever, so that ends it, as net-snmp's walks end.
inline Verdict check_binding(const snmp::Oid& previous, const snmp::Vb& vb,
                             const std::vector<std::uint32_t>* subtree) {
  const bool end_of_view = vb.get_syntax() == snmp::sNMP_SYNTAX::ENDOFMIBVIEW;
  if (subtree != nullptr && !end_of_view && !in_subtree(*subtree, vb.get_oid().arcs())) return Verdict::past_subtree;
  if (end_of_view) return Verdict::end_of_view;
  if (!(previous < vb.get_oid())) return Verdict::not_increasing;
  return Verdict::go_on;
}

struct WalkResult {
  WalkEnd end = WalkEnd::failed;
  int status = 0;                    // of the failed request
  std::optional<snmp::Oid> counter;  // of the report
};

}  // namespace ops
