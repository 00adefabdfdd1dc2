#include "walk.h"

#include "lines.h"
#include "ops/v3/failure.h"
#include "ops/v3/workers.h"
#include "user_frame.h"
#include "v3_lines.h"

namespace ops {

void run_walk_v3(std::string address, std::string port, std::string context, std::string timeout,
                 std::string oid, AppendOutput append_output, FinishRun finish_run,
                 std::u16string masked_community, std::string auth_protocol, std::string user_name,
                 std::string auth_password, std::string priv_protocol, std::string priv_password) {
  const snmp::WipedAtExit<std::string> wiped_auth(auth_password), wiped_priv(priv_password);
  const V3Inputs in{address,       port,      context,     timeout,       oid,
                    append_output, finish_run, masked_community, auth_protocol, user_name,
                    auth_password, priv_protocol, priv_password};
  UserRun run;
  if (!begin_user_run(run, in)) return;

  run.out += header_line(kWalkLeadIns.header, address, 3, run.numbers.timeout_ms, false);
  run.out += u"\n";
  run.out += security_line(run.usm.user_name, run.usm.security_level, snmp::SNMP_SECURITY_MODEL_USM);
  // The header goes first; a stop pending now is consumed without effect.
  (void)append_output(std::move(run.out));

  // A report the engine hands back in place of the response ends the walk
  // with its line alone; its bindings are not counted.
  const AnswerEndsWalk report_ends_walk = [](const snmp::Pdu& answer, const snmp::Vb& first,
                                             std::u16string& cycle) {
    if (answer.get_type() != snmp::sNMP_PDU_REPORT) return false;
    cycle += report_line(first.get_oid());
    note_failure(v3_failure_sentence(first.get_oid()));
    return true;
  };
  const WalkResult result =
      walk(*run.session, run.target, run.pdu, kWalkLeadIns.error, append_output, report_ends_walk);
  if (result.end == WalkEnd::failed) note_v3_outcome(run, result.status);
  set_run_outcome(walk_outcome(result.end));
  close_user_run(run, in);
}

}  // namespace ops
