/*
 * Reduces what a request or a walk came back with to the single RunOutcome that run() reports,
 * keeping no state and writing no lines.
 */
#include "ops/outcome.h"

#include "lines.h"
#include "ops/run.h"
#include "snmp/snmp.h"

namespace ops {

RunOutcome answer_outcome(Request request, int status, const snmp::Pdu& answer) {
  if (status == snmp::SNMP_CLASS_SHUTDOWN) return RunOutcome::stopped;  // Stop ended the wait
  if (status != snmp::SNMP_CLASS_SUCCESS || answer.get_type() != snmp::sNMP_PDU_RESPONSE) return RunOutcome::failed;
  if (answer.vbs().empty()) return RunOutcome::failed;
  // One exception binding among several is enough to fail a Get; the other requests count as
  // answered even when they carry one.
  if (request == Request::get) {
    for (const snmp::Vb& vb : answer.vbs()) {
      if (is_exception_syntax(vb.get_syntax())) return RunOutcome::failed;
    }
  }
  return RunOutcome::answered;
}

RunOutcome walk_outcome(WalkEnd end) {
  switch (end) {
    case WalkEnd::end_of_view:
    case WalkEnd::end_of_subtree:
    case WalkEnd::enough:
      return RunOutcome::answered;
    case WalkEnd::stopped:
      return RunOutcome::stopped;
    case WalkEnd::failed:
    case WalkEnd::report:
    case WalkEnd::broken:
    case WalkEnd::full:
      break;
  }
  return RunOutcome::failed;
}

}  // namespace ops
