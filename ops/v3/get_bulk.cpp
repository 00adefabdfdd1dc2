/*
 * Performs one SNMPv3 GETBULK within the limits kNonRepeaters and kMaxRepetitions and writes the
 * results or an error line. The frame prepares session, target and PDU; the answer takes the
 * request's place in the PDU, from which text and outcome are both made.
 */
#include "lines.h"
#include "ops/outcome.h"
#include "ops/v3/workers.h"
#include "results.h"
#include "user_frame.h"

namespace ops {

void run_get_bulk_v3(std::string address, std::string port, std::string context, std::string timeout,
                     std::string oid, AppendOutput append_output, FinishRun finish_run,
                     std::u16string masked_community, std::string auth_protocol, std::string user_name,
                     std::string auth_password, std::string priv_protocol, std::string priv_password) {
  const snmp::WipedAtExit<std::string> wiped_auth(auth_password), wiped_priv(priv_password);
  // Holds references to this function's parameters, so it must not outlive the call.
  const V3Inputs in{address,       port,      context,     timeout,       oid,
                    append_output, finish_run, masked_community, auth_protocol, user_name,
                    auth_password, priv_protocol, priv_password};
  UserRun run;
  if (!begin_user_run(run, in)) return;

  // The one SNMPv3 header with a community line: the masked community (or a
  // context's first character) is shown, though nothing of it is sent.
  run.out += header_line(kGetBulkLeadIns.header, address, 3, run.numbers.timeout_ms, true);
  run.out += community_line(masked_community);
  const int status = run.session->get_bulk(run.pdu, run.target, kNonRepeaters, kMaxRepetitions);
  // Success can still mean a report, which is recognised by the type of run.pdu; a time-out gets a
  // reason only at security level 3, authentication with privacy.
  note_v3_outcome(run, status);
  if (status != snmp::SNMP_CLASS_SUCCESS)
    run.out += error_line(kGetBulkLeadIns.error, status, &run.pdu);
  else
    write_get_bulk_results(run.pdu, run.out);
  set_run_outcome(answer_outcome(Request::get_bulk, status, run.pdu));
  end_user_run(run, std::move(run.out), in);
}

}  // namespace ops
