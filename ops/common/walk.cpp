#include "walk.h"

#include <vector>

#include "lines.h"
#include "ops/walk_observer.h"

namespace ops {

WalkResult walk(snmp::Snmp& session, snmp::SnmpTarget& target, const snmp::Pdu& request,
                std::u16string_view error_lead_in, AppendOutput append_output,
                const AnswerEndsWalk& answer_ends_walk) {
  WalkResult result;
  // A table view, for one, takes the typed bindings as well as the lines.
  const WalkObserver observer = walk_observer();
  std::vector<snmp::Vb> seen;
  // The next request. The session replaces the Pdu it is given by the answer,
  // so each cycle sends a copy; an answer without bindings leaves this as it
  // was, and the same request goes out again.
  snmp::Pdu next = request;
  snmp::Pdu pdu;
  std::u16string cycle;
  // SNMPv1 has no GetBulk: its walk asks for one successor at a time, and
  // the agent answers noSuchName at the end of its view.
  const bool v1 = target.get_version() == snmp::version1;
  const auto reached_end = [&] {
    cycle += end_of_mib_line();
    cycle += request_total_line(result.requests);
    cycle += object_total_line(result.objects);
    if (observer) (void)observer(seen);
    (void)append_output(std::move(cycle));
    result.end = WalkEnd::end_of_view;
    return result;
  };
  for (;;) {
    cycle.clear();
    pdu = next;
    const int status =
        v1 ? session.get_next(pdu, target) : session.get_bulk(pdu, target, kNonRepeaters, kMaxRepetitions);
    ++result.requests;
    if (v1 && status == snmp::SNMP_ERROR_NO_SUCH_NAME) {
      seen.clear();
      ++result.objects;  // the end of the view counts as an endOfMibView binding does
      return reached_end();
    }
    if (status != snmp::SNMP_CLASS_SUCCESS) {
      cycle += error_line(error_lead_in, status);
      if (v1) cycle += error_status_line(status, pdu);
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
      ++result.objects;
      if (vb.get_syntax() == snmp::sNMP_SYNTAX::ENDOFMIBVIEW) return reached_end();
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
