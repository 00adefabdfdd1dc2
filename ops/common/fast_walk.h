// The fast walk (WalkOptions::fast): the walk from after `start` read in
// parts side by side, with the events and hand-overs of the plain walk of
// the same data (walk_cycles): the same bindings in the same order, the same
// ending, the same object count; only the request count is its own.
#pragma once

#include "ops/run.h"
#include "ops/session.h"
#include "snmp/oid.h"
#include "walk_rules.h"

namespace ops {

WalkResult fast_walk(Session& session, const snmp::Oid& start, const WalkOptions& options, RunSink& sink);

}  // namespace ops
