#include "walk.h"

#include "community_frame.h"
#include "frame.h"
#include "ops/v2c/workers.h"

namespace ops {

void run_walk(std::string address, std::string port, std::string community, std::string timeout, std::string oid,
              AppendOutput append_output, FinishRun finish_run, std::u16string masked_community) {
  const V2cInputs in{address, port, community, timeout, oid, append_output, finish_run, masked_community};
  CommunityRun run;
  // An empty OID walks the device's whole view.
  if (!begin_community_run(run, in, kWalkLeadIns, false, oid.empty() ? std::string_view("1") : oid)) return;

  // The header goes first; a stop pending now is consumed without effect.
  (void)append_output(std::move(run.out));
  set_run_outcome(walk_outcome(walk(*run.session, run.target, run.pdu, kWalkLeadIns.error, append_output).end));
  release_socket_layer();
  finish_run(u"");
}

}  // namespace ops
