#include "walk.h"

#include "community_frame.h"
#include "frame.h"
#include "ops/outcome.h"
#include "ops/v1/workers.h"
#include "ops/v2c/workers.h"

namespace ops {
namespace {

// The Walk over SNMPv2c or SNMPv1 (whose walk the loop runs with GetNext).
void walk_community(const V2cInputs& in, snmp::snmp_version version) {
  CommunityRun run;
  // An empty OID walks the device's whole view.
  const std::string_view start = in.oid.empty() ? std::string_view("1") : std::string_view(in.oid);
  if (!begin_community_run(run, in, kWalkLeadIns, false, start, version)) return;

  // The header goes first; a stop pending now is consumed without effect.
  (void)in.append_output(std::move(run.out));
  set_run_outcome(walk_outcome(walk(*run.session, run.target, run.pdu, kWalkLeadIns.error, in.append_output).end));
  release_socket_layer();
  in.finish_run(u"");
}

}  // namespace

void run_walk(std::string address, std::string port, std::string community, std::string timeout, std::string oid,
              AppendOutput append_output, FinishRun finish_run, std::u16string masked_community) {
  const snmp::WipedAtExit<std::string> wiped(community);  // the worker's own copy
  walk_community({address, port, community, timeout, oid, append_output, finish_run, masked_community},
                 snmp::version2c);
}

void run_walk_v1(std::string address, std::string port, std::string community, std::string timeout,
                 std::string oid, AppendOutput append_output, FinishRun finish_run,
                 std::u16string masked_community) {
  const snmp::WipedAtExit<std::string> wiped(community);  // the worker's own copy
  walk_community({address, port, community, timeout, oid, append_output, finish_run, masked_community},
                 snmp::version1);
}

}  // namespace ops
