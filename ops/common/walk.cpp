#include "walk.h"

#include <algorithm>
#include <vector>

#include "lines.h"
#include "ops/walk_observer.h"
#include "ops/walk_options.h"

namespace ops {

WalkResult walk(snmp::Snmp& session, snmp::SnmpTarget& target, const snmp::Pdu& request,
                std::u16string_view error_lead_in, AppendOutput append_output,
                const AnswerEndsWalk& answer_ends_walk) {
  WalkResult result;
  // A table view, for one, takes the typed bindings as well as the lines.
  const WalkObserver observer = walk_observer();
  const bool subtree_only = walk_options().subtree_only;
  snmp::Vb start;
  (void)request.get_vb(start, 0);
  const std::vector<std::uint32_t>& root = start.get_oid().arcs();
  // Strictly below the start OID: the start itself is not in its subtree.
  const auto in_subtree = [&root](const snmp::Vb& vb) {
    const std::vector<std::uint32_t>& arcs = vb.get_oid().arcs();
    return arcs.size() > root.size() && std::equal(root.begin(), root.end(), arcs.begin());
  };
  std::vector<snmp::Vb> seen;
  // The next request. The session replaces the Pdu it is given by the answer,
  // so each cycle sends a copy; an answer without bindings leaves this as it
  // was, and the same request goes out again.
  snmp::Pdu next = request;
  snmp::Pdu pdu;
  std::u16string cycle;
  // The end of the walk at a binding: its line, the totals, the last hand-over.
  const auto end_with = [&](const std::u16string& end_line, WalkEnd end) {
    cycle += end_line;
    cycle += request_total_line(result.requests);
    cycle += object_total_line(result.objects);
    if (observer) (void)observer(seen);
    (void)append_output(std::move(cycle));
    result.end = end;
    return result;
  };
  for (;;) {
    cycle.clear();
    pdu = next;
    const int status = session.get_bulk(pdu, target, kNonRepeaters, kMaxRepetitions);
    ++result.requests;
    if (status == snmp::SNMP_CLASS_SHUTDOWN) {
      // Stop ended the wait: the walk ends as after a stop between cycles,
      // and this hand-over (of nothing) reports that stop.
      (void)append_output(std::u16string());
      result.end = WalkEnd::stopped;
      return result;
    }
    if (status != snmp::SNMP_CLASS_SUCCESS) {
      result.status = status;
      cycle += error_line(error_lead_in, status);
      (void)append_output(std::move(cycle));
      result.end = WalkEnd::failed;
      return result;
    }
    // The bindings are read in place; only the last one is copied, into the
    // next request (and each one for an observer, when there is one).
    const std::vector<snmp::Vb>& vbs = pdu.vbs();
    cycle.reserve(vbs.size() * 64);
    seen.clear();
    for (std::size_t i = 0; i < vbs.size(); ++i) {
      const snmp::Vb& vb = vbs[i];
      if (i == 0 && answer_ends_walk && answer_ends_walk(pdu, vb, cycle)) {
        (void)append_output(std::move(cycle));
        result.end = WalkEnd::answer_ended;
        return result;
      }
      // Nothing past the subtree is shown or counted.
      if (subtree_only && vb.get_syntax() != snmp::sNMP_SYNTAX::ENDOFMIBVIEW && !in_subtree(vb))
        return end_with(end_of_subtree_line(), WalkEnd::end_of_subtree);
      ++result.objects;
      if (vb.get_syntax() == snmp::sNMP_SYNTAX::ENDOFMIBVIEW) return end_with(end_of_mib_line(), WalkEnd::end_of_view);
      append_binding_line(cycle, vb);
      if (observer) seen.push_back(vb);
    }
    const bool enough = observer && observer(seen);
    if (!vbs.empty()) (void)next.set_vblist(&vbs.back(), 1);
    if (append_output(std::move(cycle))) {
      result.end = WalkEnd::stopped;
      return result;
    }
    if (enough) {
      result.end = WalkEnd::observer_done;
      return result;
    }
  }
}

}  // namespace ops
