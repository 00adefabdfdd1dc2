// How the walks of the coming runs end, beside the rules every walk keeps
// (end of the MIB view, a failed request, a report, Stop).
#pragma once

namespace ops {

struct WalkOptions {
  // The walk ends as soon as the agent answers with an OID outside the start
  // OID's subtree: "End of Subtree Reached" and the totals, and nothing of the
  // answer from that binding on. Off: the walk runs on to the end of the view.
  bool subtree_only = false;
};

// One setting for the process, read by each walk when it starts. Set it only
// while no walk runs (run control does, before it starts a worker).
void set_walk_options(const WalkOptions& options);
WalkOptions walk_options();

}  // namespace ops
