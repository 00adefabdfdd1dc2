// Why an SNMPv3 run failed, in plain words: the window's status line and the
// command line's standard error say it; the result lines stay as they are.
#pragma once

#include <optional>
#include <string>

#include "snmp/oid.h"

namespace ops {

// The sentence for a run that ended with a report whose first binding is
// report_counter (usmStats and the message processing counters), or, without
// a counter, for a run with privacy that ended with no answer at all.
std::u16string v3_failure_sentence(const std::optional<snmp::Oid>& report_counter);

// Where the SNMPv3 workers leave that sentence, on the worker's thread: one
// receiver for the process, set by run control before a worker starts
// (nullptr: nobody listens).
using FailureNote = void (*)(std::u16string sentence);
void set_failure_note(FailureNote note);
void note_failure(std::u16string sentence);

}  // namespace ops
