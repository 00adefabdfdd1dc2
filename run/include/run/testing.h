// Seams for tests of run control: a control's worker table and thread
// creation can be replaced, so that run control can be driven by test workers
// of the same argument list as the classic workers.
//
// A control with a test table runs the chosen worker with callbacks bound to
// the control (RunControl::append_output and finish_run); what the worker
// hands to finish_run tells the run's outcome: "answered" or "stopped", and
// anything else counts as failed. A control without one runs its requests
// through the run engine (ops/run.h).
#pragma once

#include "ops/worker.h"

namespace run {

// One worker per request type and version.
struct WorkerTable {
  ops::V2cWorker get;
  ops::V2cWorker get_next;
  ops::V2cWorker get_bulk;
  ops::V2cWorker walk;
  ops::V3Worker get_v3;
  ops::V3Worker get_next_v3;
  ops::V3Worker get_bulk_v3;
  ops::V3Worker walk_v3;
  // SNMPv1 has no GetBulk.
  ops::V2cWorker get_v1;
  ops::V2cWorker get_next_v1;
  ops::V2cWorker walk_v1;
};

// The classic workers (the adapters on the run engine).
const WorkerTable& default_worker_table();

}  // namespace run
