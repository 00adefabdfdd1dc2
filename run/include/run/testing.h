// Seams for tests of run control: the worker table and thread creation can be
// replaced, so that run control can be driven by test workers of the same
// signature as the real ones.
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

// The real workers.
const WorkerTable& default_worker_table();
// Replaces the table start_run picks from (until reset). Call only while idle.
void set_worker_table_for_testing(const WorkerTable& table);
void reset_worker_table_for_testing();

// When set, the next worker threads cannot be created: start_run behaves as if
// the system refused a new thread.
void set_thread_creation_fails_for_testing(bool fails);

}  // namespace run
