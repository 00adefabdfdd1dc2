// Why an SNMPv3 run failed, in plain words: the window's status line and the
// command line's standard error say it (a run tells it with its outcome,
// ops/run.h); the result lines stay as they are.
#pragma once

#include <optional>
#include <string>

#include "snmp/oid.h"

namespace ops {

// The sentence for a run that ended with a report whose first binding is
// report_counter (usmStats and the message processing counters), or, without
// a counter, for a run with privacy that ended with no answer at all.
std::u16string v3_failure_sentence(const std::optional<snmp::Oid>& report_counter);

}  // namespace ops
