/*
 * Runs one GetBulk over SNMPv2c and hands over header and results as one text. The shared frame
 * prepares session, target and PDU; the PDU then takes the answer, from which lines and outcome
 * are made.
 */
#include "community_frame.h"
#include "frame.h"
#include "ops/outcome.h"
#include "ops/v2c/workers.h"
#include "results.h"

namespace ops {

void run_get_bulk(std::string address, std::string port, std::string community, std::string timeout,
                  std::string oid, AppendOutput append_output, FinishRun finish_run,
                  std::u16string masked_community) {
  const snmp::WipedAtExit<std::string> wiped(community);  // the worker's own copy
  const V2cInputs in{address, port, community, timeout, oid, append_output, finish_run, masked_community};
  CommunityRun run;
  // The true asks for the header's bulk tail. On false the run is already finished, finish_run
  // included.
  if (!begin_community_run(run, in, kGetBulkLeadIns, true, oid)) return;

  const int status = run.session->get_bulk(run.pdu, run.target, kNonRepeaters, kMaxRepetitions);
  if (status != snmp::SNMP_CLASS_SUCCESS) {
    run.out += error_line(kGetBulkLeadIns.error, status, &run.pdu);
  } else {
    // Every binding the device returned, an end of the view included.
    write_get_bulk_results(run.pdu, run.out);
  }
  // Read from run.pdu while run is intact; the next line moves its text away.
  set_run_outcome(answer_outcome(Request::get_bulk, status, run.pdu));
  end_run(std::move(run.out), append_output, finish_run);
}

}  // namespace ops
