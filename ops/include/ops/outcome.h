// Whether a run got the answer it asked for: the one decision behind the
// command line's exit status, made by the run (ops/run.h) and told to its sink.
#pragma once

#include <cstdint>

#include "snmp/pdu.h"

namespace ops {

enum class RunOutcome : std::uint8_t {
  failed,    // no answer, an error status, a report, an answer without bindings,
             // an exception for a Get, a walk that broke off with an error
  answered,  // the answer asked for; for a walk, the end of the view (or of its table)
  stopped,   // Stop (or output that could not be written) ended a walk before its end
  unresolved,  // the device's name has no address (or none came in time): nothing was sent
};

// The request types.
enum class Request : std::uint8_t { get, get_next, get_bulk, walk, set };

// One request's result: answered when the status is 0 and the answer is a
// Response (not a report) with at least one binding, none of which carries an
// exception when the request was a Get; failed otherwise. `answer` is the Pdu
// the request was made with, as the session left it.
RunOutcome answer_outcome(Request request, int status, const snmp::Pdu& answer);


}  // namespace ops
