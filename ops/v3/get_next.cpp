/*
 * Sends one SNMPv3 GETNEXT and writes the answer, or an error line with its code, as one text.
 * Setup and ending come from the user frame, and run.pdu carries the request out and the answer
 * back.
 */
#include "lines.h"
#include "ops/outcome.h"
#include "ops/v3/workers.h"
#include "results.h"
#include "user_frame.h"

namespace ops {

void run_get_next_v3(std::string address, std::string port, std::string context, std::string timeout,
                     std::string oid, AppendOutput append_output, FinishRun finish_run,
                     std::u16string masked_community, std::string auth_protocol, std::string user_name,
                     std::string auth_password, std::string priv_protocol, std::string priv_password) {
  // Declared before run, so they are destroyed after it, on the early return as well.
  const snmp::WipedAtExit<std::string> wiped_auth(auth_password), wiped_priv(priv_password);
  const V3Inputs in{address,       port,      context,     timeout,       oid,
                    append_output, finish_run, masked_community, auth_protocol, user_name,
                    auth_password, priv_protocol, priv_password};
  UserRun run;
  if (!begin_user_run(run, in)) return;

  run.out += header_line(kGetNextLeadIns.header, address, 3, run.numbers.timeout_ms, false);
  const int status = run.session->get_next(run.pdu, run.target);
  note_v3_outcome(run, status);
  if (status != snmp::SNMP_CLASS_SUCCESS)
    run.out += error_line_with_code(kGetNextLeadIns.error, status, &run.pdu);
  else
    write_get_next_result(run.pdu, kGetNextLeadIns.error, run.out);
  // Goes before end_user_run, which calls finish_run: the outcome has to be set by the time the
  // run is reported finished.
  set_run_outcome(answer_outcome(Request::get_next, status, run.pdu));
  end_user_run(run, std::move(run.out), in);
}

}  // namespace ops
