/*
 * Performs one SNMPv3 GET and hands its text over in one piece. begin_user_run fills the session,
 * target and PDU, the request leaves its answer in that same PDU, and the lines gather in run.out
 * until end_user_run delivers them.
 */
#include "lines.h"
#include "ops/outcome.h"
#include "ops/v3/workers.h"
#include "results.h"
#include "user_frame.h"

namespace ops {

void run_get_v3(std::string address, std::string port, std::string context, std::string timeout,
                std::string oid, AppendOutput append_output, FinishRun finish_run,
                std::u16string masked_community, std::string auth_protocol, std::string user_name,
                std::string auth_password, std::string priv_protocol, std::string priv_password) {
  const snmp::WipedAtExit<std::string> wiped_auth(auth_password), wiped_priv(priv_password);
  const V3Inputs in{address,       port,      context,     timeout,       oid,
                    append_output, finish_run, masked_community, auth_protocol, user_name,
                    auth_password, priv_protocol, priv_password};
  UserRun run;
  // On false the run has already handed over its text and called finish_run, so calling
  // end_user_run here would finish it twice.
  if (!begin_user_run(run, in)) return;

  run.out += header_line(kGetLeadIns.header, address, 3, run.numbers.timeout_ms, false);
  // A report handed back in place of the response is written like one.
  const int status = run.session->get(run.pdu, run.target);
  note_v3_outcome(run, status);
  if (status != snmp::SNMP_CLASS_SUCCESS)
    run.out += error_line_with_code(kGetLeadIns.error, status, &run.pdu);
  else
    write_get_results(run.pdu, run.out);
  set_run_outcome(answer_outcome(Request::get, status, run.pdu));
  end_user_run(run, std::move(run.out), in);
}

}  // namespace ops
