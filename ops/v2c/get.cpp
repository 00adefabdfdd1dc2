/*
 * Runs one SNMPv2c Get from frame to hand-over. The session leaves the answer in the same Pdu that
 * carried the request, and both the lines and the outcome are read from it.
 */
#include "community_frame.h"
#include "frame.h"
#include "ops/outcome.h"
#include "ops/v2c/workers.h"
#include "results.h"

namespace ops {

void run_get(std::string address, std::string port, std::string community, std::string timeout, std::string oid,
             AppendOutput append_output, FinishRun finish_run, std::u16string masked_community) {
  const V2cInputs in{address, port, community, timeout, oid, append_output, finish_run, masked_community};
  CommunityRun run;
  if (!begin_community_run(run, in, kGetLeadIns, false, oid)) return;

  const int status = run.session->get(run.pdu, run.target);
  if (status != snmp::SNMP_CLASS_SUCCESS) {
    run.out += error_line_with_code(kGetLeadIns.error, status, &run.pdu);
  } else {
    write_get_results(run.pdu, run.out);
  }
  // Must precede end_run, whose finish_run takes the outcome. An exception binding counts as
  // failed here even with status 0.
  set_run_outcome(answer_outcome(Request::get, status, run.pdu));
  end_run(std::move(run.out), append_output, finish_run);
}

}  // namespace ops
