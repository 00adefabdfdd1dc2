#include "walk.h"

#include <algorithm>
#include <vector>

#include "lines.h"
#include "ops/walk_observer.h"
#include "ops/walk_options.h"

namespace ops {
namespace {

// What the stop rules make of one binding of an answer.
enum class Verdict { go_on, past_subtree, end_of_view, not_increasing };

// Strictly below `root`: the start OID itself is not in its subtree.
bool in_subtree(const std::vector<std::uint32_t>& root, const snmp::Vb& vb) {
  const std::vector<std::uint32_t>& arcs = vb.get_oid().arcs();
  return arcs.size() > root.size() && std::equal(root.begin(), root.end(), arcs.begin());
}

// The walk's stop rules for a binding, in the order they apply; `previous` is
// the OID the binding must follow (the request's, for an answer's first), and
// `subtree`, for a walk that stays in its start OID's subtree, that OID.
// An agent that answers an OID at or before the one asked after would make
// the walk go round for ever, so that ends it, as net-snmp's walks end.
Verdict check_binding(const snmp::Oid& previous, const snmp::Vb& vb, const std::vector<std::uint32_t>* subtree) {
  const bool end_of_view = vb.get_syntax() == snmp::sNMP_SYNTAX::ENDOFMIBVIEW;
  if (subtree != nullptr && !end_of_view && !in_subtree(*subtree, vb)) return Verdict::past_subtree;
  if (end_of_view) return Verdict::end_of_view;
  if (!(previous < vb.get_oid())) return Verdict::not_increasing;
  return Verdict::go_on;
}

// The error line of a broken answer; the walk's earlier lines stay.
std::u16string not_increasing_line(std::u16string_view error_lead_in, const snmp::Oid& previous,
                                   const snmp::Vb& vb) {
  return std::u16string(error_lead_in) + u"OID not increasing: " + widen(previous.get_printable()) + u" >= " +
         widen(vb.get_printable_oid()) + u"\n";
}

}  // namespace

WalkResult walk(snmp::Snmp& session, snmp::SnmpTarget& target, const snmp::Pdu& request,
                std::u16string_view error_lead_in, AppendOutput append_output,
                const AnswerEndsWalk& answer_ends_walk) {
  WalkResult result;
  // A table view, for one, takes the typed bindings as well as the lines.
  const WalkObserver observer = walk_observer();
  const bool subtree_only = walk_options().subtree_only;
  snmp::Vb start;
  (void)request.get_vb(start, 0);
  const std::vector<std::uint32_t>* subtree = subtree_only ? &start.get_oid().arcs() : nullptr;
  std::vector<snmp::Vb> seen;
  // The next request. The session replaces the Pdu it is given by the answer,
  // so each cycle sends a copy.
  snmp::Pdu next = request;
  snmp::Pdu pdu;
  std::u16string cycle;
  // Ends the walk: the observer sees what this answer gave it, then the cycle
  // text goes over; a full observer turns any ending into its own.
  const auto end = [&](WalkEnd how) {
    if (observer && observer(seen, cycle) == Observed::full) how = WalkEnd::observer_full;
    (void)append_output(std::move(cycle));
    result.end = how;
    return result;
  };
  // The end of the view or of the subtree: its line and the totals.
  const auto end_with_totals = [&](const std::u16string& line, WalkEnd how) {
    cycle += line;
    cycle += request_total_line(result.requests);
    cycle += object_total_line(result.objects);
    return end(how);
  };
  const auto end_of_view = [&] { return end_with_totals(end_of_mib_line(), WalkEnd::end_of_view); };
  // SNMPv1 has no GetBulk: its walk asks for one successor at a time, and
  // the agent answers noSuchName at the end of its view.
  const bool v1 = target.get_version() == snmp::version1;
  for (;;) {
    cycle.clear();
    seen.clear();
    pdu = next;
    const int status =
        v1 ? session.get_next(pdu, target) : session.get_bulk(pdu, target, kNonRepeaters, kMaxRepetitions);
    ++result.requests;
    if (status == snmp::SNMP_CLASS_SHUTDOWN) {
      // Stop ended the wait: the walk ends as after a stop between cycles,
      // and this hand-over (of nothing) reports that stop.
      (void)append_output(std::u16string());
      result.end = WalkEnd::stopped;
      return result;
    }
    if (v1 && status == snmp::SNMP_ERROR_NO_SUCH_NAME) {
      ++result.objects;  // the end of the view counts as an endOfMibView binding does
      return end_of_view();
    }
    if (status != snmp::SNMP_CLASS_SUCCESS) {
      result.status = status;
      cycle += error_line(error_lead_in, status, &pdu);
      if (v1) cycle += error_status_line(status, pdu);
      (void)append_output(std::move(cycle));
      result.end = WalkEnd::failed;
      return result;
    }
    // The bindings are read in place; only the last one is copied, into the
    // next request (and each one for an observer, when there is one).
    const std::vector<snmp::Vb>& vbs = pdu.vbs();
    if (vbs.empty()) {
      // Asking the same again would get the same again, for ever.
      cycle += empty_answer_line(error_lead_in);
      return end(WalkEnd::broken);
    }
    const snmp::Oid* previous = &next.vbs().front().get_oid();
    cycle.reserve(vbs.size() * 64);
    for (std::size_t i = 0; i < vbs.size(); ++i) {
      const snmp::Vb& vb = vbs[i];
      if (i == 0 && answer_ends_walk && answer_ends_walk(pdu, vb, cycle)) {
        (void)append_output(std::move(cycle));
        result.end = WalkEnd::answer_ended;
        return result;
      }
      const Verdict verdict = check_binding(*previous, vb, subtree);
      // Nothing past the subtree is shown or counted.
      if (verdict != Verdict::past_subtree) ++result.objects;
      switch (verdict) {
        case Verdict::past_subtree:
          return end_with_totals(end_of_subtree_line(), WalkEnd::end_of_subtree);
        case Verdict::end_of_view:
          return end_of_view();
        case Verdict::not_increasing:
          cycle += not_increasing_line(error_lead_in, *previous, vb);
          return end(WalkEnd::broken);
        case Verdict::go_on:
          break;
      }
      append_binding_line(cycle, vb);
      if (observer) seen.push_back(vb);
      previous = &vb.get_oid();
    }
    const Observed observed = observer ? observer(seen, cycle) : Observed::more;
    (void)next.set_vblist(&vbs.back(), 1);
    if (append_output(std::move(cycle))) {
      result.end = observed == Observed::full ? WalkEnd::observer_full : WalkEnd::stopped;
      return result;
    }
    if (observed != Observed::more) {
      result.end = observed == Observed::full ? WalkEnd::observer_full : WalkEnd::observer_done;
      return result;
    }
  }
}

}  // namespace ops
