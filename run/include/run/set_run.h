// Changing values on the device the window's fields name, and reading the
// values to be changed, through run control.
#pragma once

#include <functional>
#include <vector>

#include "ops/set.h"
#include "run/run_control.h"
#include "snmp/vb.h"

namespace run {

// Start for a Set: one SetRequest with `bindings` (values already checked by
// the caller) to the device of the window's fields; the OID field and the
// request type are not read. It goes through the same states, panes and lines
// as any run (ops::run_set writes them). False when the settings were refused:
// the warnings were shown, nothing was sent.
bool start_set_run(std::vector<snmp::Vb> bindings, const RunOptions& options = RunOptions{});

// Reads the current values of `oids` from the device of the window's fields,
// with one GetRequest, as a quiet run: Start and Stop and the inputs change as
// for any run, the panes and the kept lines do not. on_done gets the result on
// the window's thread, just before the window returns to idle (not at all when
// the window has gone). False when the settings were refused.
bool start_value_read(std::vector<snmp::Oid> oids, std::function<void(ops::ReadResult)> on_done);

}  // namespace run
