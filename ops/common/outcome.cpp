/*
 * Judges how a request or a walk ended, and keeps a run's outcome in a slot of the thread. The
 * outcome must be set and taken on the same thread, as another thread sees only its own slot.
 */
#include "ops/outcome.h"

#include "lines.h"
#include "snmp/snmp.h"
#include "walk.h"

namespace ops {
namespace {

thread_local RunOutcome t_outcome = RunOutcome::failed;

}  // namespace

RunOutcome answer_outcome(Request request, int status, const snmp::Pdu& answer) {
  if (status != snmp::SNMP_CLASS_SUCCESS || answer.get_type() != snmp::sNMP_PDU_RESPONSE) return RunOutcome::failed;
  if (answer.vbs().empty()) return RunOutcome::failed;
  // For a Get, one exception among several bindings fails the whole answer; other requests count
  // as answered with it.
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
    case WalkEnd::observer_done:
      return RunOutcome::answered;
    case WalkEnd::stopped:
      return RunOutcome::stopped;
    case WalkEnd::failed:
    case WalkEnd::answer_ended:
    case WalkEnd::broken:
    case WalkEnd::observer_full:
      break;
  }
  return RunOutcome::failed;
}

void set_run_outcome(RunOutcome outcome) { t_outcome = outcome; }

RunOutcome take_run_outcome() {
  const RunOutcome outcome = t_outcome;
  // Back to failed, so a later run on this thread that sets nothing does not inherit this outcome.
  t_outcome = RunOutcome::failed;
  return outcome;
}

}  // namespace ops
