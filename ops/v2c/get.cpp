/*
 * Runs one Get with a community, over SNMPv2c or SNMPv1, and hands its lines over as one text.
 * Both workers wrap their arguments as V2cInputs and share one function, which differs by version
 * only in the frame and in an extra error line. The PDU that carries the request holds the answer
 * afterwards, so results, error lines and outcome are all read from it.
 */
#include "community_frame.h"
#include "frame.h"
#include "ops/outcome.h"
#include "ops/v1/workers.h"
#include "ops/v2c/workers.h"
#include "results.h"

namespace ops {
namespace {

// The Get over SNMPv2c or SNMPv1.
void get(const V2cInputs& in, snmp::snmp_version version) {
  CommunityRun run;
  // On false the frame has already handed over its text and called finish_run, so ending the run
  // again would report it twice.
  if (!begin_community_run(run, in, kGetLeadIns, false, in.oid, version)) return;

  const int status = run.session->get(run.pdu, run.target);
  if (status != snmp::SNMP_CLASS_SUCCESS) {
    run.out += error_line_with_code(kGetLeadIns.error, status, &run.pdu);
    if (version == snmp::version1) run.out += error_status_line(status, run.pdu);
  } else {
    write_get_results(run.pdu, run.out);
  }
  // Set before end_run, which receives finish_run, the worker's last call to the window.
  set_run_outcome(answer_outcome(Request::get, status, run.pdu));
  end_run(std::move(run.out), in.append_output, in.finish_run);
}

}  // namespace

void run_get(std::string address, std::string port, std::string community, std::string timeout, std::string oid,
             AppendOutput append_output, FinishRun finish_run, std::u16string masked_community) {
  const snmp::WipedAtExit<std::string> wiped(community);  // the worker's own copy
  get({address, port, community, timeout, oid, append_output, finish_run, masked_community}, snmp::version2c);
}

void run_get_v1(std::string address, std::string port, std::string community, std::string timeout,
                std::string oid, AppendOutput append_output, FinishRun finish_run,
                std::u16string masked_community) {
  const snmp::WipedAtExit<std::string> wiped(community);  // the worker's own copy
  get({address, port, community, timeout, oid, append_output, finish_run, masked_community}, snmp::version1);
}

}  // namespace ops
