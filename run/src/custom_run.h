// Runs whose worker is not one of the worker table's: a Set, or the quiet
// reading of current values. They go through run control's states like any
// run, so that one run at a time still holds.
#pragma once

#include <functional>
#include <string>

#include "run/run_control.h"
#include "run/settings.h"

namespace run::detail {

struct CustomRun {
  // What validation takes the run for, in place of the window's request type
  // and OID field (which the run does not use).
  std::u16string request_type;
  std::u16string oid;
  // A quiet run leaves the panes, the kept lines and the pane in view as they
  // are, from Start to the return to idle.
  bool quiet = false;
  // The worker, on the worker's thread, with the settings validation accepted;
  // it reports through append_output and ends with finish_run, as every worker.
  std::function<void(const RequestSettings& settings)> work;
};

// Start for such a run. False when the settings were refused (the warnings
// were shown and the window is idle again).
bool start_custom_run(CustomRun run, const RunOptions& options);

}  // namespace run::detail
