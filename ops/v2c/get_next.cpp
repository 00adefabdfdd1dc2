/*
 * Runs one GetNext over SNMPv2c and hands over header and result as one text. The shared frame
 * prepares session, target and PDU, and the PDU then holds the answer that both the lines and the
 * outcome are read from.
 */
#include "community_frame.h"
#include "frame.h"
#include "ops/outcome.h"
#include "ops/v2c/workers.h"
#include "results.h"

namespace ops {

void run_get_next(std::string address, std::string port, std::string community, std::string timeout,
                  std::string oid, AppendOutput append_output, FinishRun finish_run,
                  std::u16string masked_community) {
  const V2cInputs in{address, port, community, timeout, oid, append_output, finish_run, masked_community};
  CommunityRun run;
  // On false the frame has already called finish_run, so nothing more may be reported.
  if (!begin_community_run(run, in, kGetNextLeadIns, false, oid)) return;

  const int status = run.session->get_next(run.pdu, run.target);
  if (status != snmp::SNMP_CLASS_SUCCESS) {
    run.out += error_line_with_code(kGetNextLeadIns.error, status, &run.pdu);
  } else {
    // Only the first binding is shown; an answer without any says so.
    write_get_next_result(run.pdu, kGetNextLeadIns.error, run.out);
  }
  set_run_outcome(answer_outcome(Request::get_next, status, run.pdu));
  end_run(std::move(run.out), append_output, finish_run);
}

}  // namespace ops
