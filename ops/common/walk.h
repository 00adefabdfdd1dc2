// The loop of a walk, shared by the SNMPv1, SNMPv2c and SNMPv3 walks: one
// GetBulk (non-repeaters 0, max-repetitions 10) per cycle, or over SNMPv1 one
// GetNext, each continuing after the last binding of the previous answer, each
// cycle's lines handed over as soon as the answer is read. Its stop rules are
// kept together in walk.cpp.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "ops/outcome.h"
#include "ops/worker.h"
#include "snmp/pdu.h"
#include "snmp/snmp.h"
#include "snmp/target.h"

namespace ops {

// Looked at when the first binding of an answer is about to be examined.
// Answers true when that answer ends the walk (for SNMPv3: a report), after
// writing its line into the cycle text; its bindings are then not counted.
using AnswerEndsWalk = std::function<bool(const snmp::Pdu& answer, const snmp::Vb& first, std::u16string& cycle)>;

enum class WalkEnd {
  end_of_view,     // an endOfMibView binding (SNMPv1: noSuchName): end line and totals handed over
  end_of_subtree,  // subtree only (ops/walk_options.h): an OID past the start's subtree; end line and totals
  failed,          // a request failed: error line handed over (SNMPv1: and its error-status line)
  answer_ended,    // answer_ends_walk said so: its cycle text handed over
  broken,          // an answer broke the walk's rules (an OID not increasing,
                   // no binding at all): error line handed over
  stopped,         // append_output reported a stop after a cycle, or Stop ended a request's wait
  observer_done,   // the walk observer had seen enough (ops/walk_observer.h)
  observer_full,   // the walk observer could take no more: its line handed over
};

struct WalkResult {
  WalkEnd end = WalkEnd::failed;
  std::int64_t requests = 0;
  std::int64_t objects = 0;
  int status = 0;  // of the failed request, when the walk failed
};

// Runs the cycles from `request` (its one binding is the start OID; the caller
// has set everything else the request needs, such as a security level) until
// the walk ends. Every cycle text goes to append_output; only the answer to a
// cycle that did not end the walk is looked at. The caller then releases what
// it holds and calls finish_run.
WalkResult walk(snmp::Snmp& session, snmp::SnmpTarget& target, const snmp::Pdu& request,
                std::u16string_view error_lead_in, AppendOutput append_output,
                const AnswerEndsWalk& answer_ends_walk = nullptr);

// How a walk's ending counts (ops/outcome.h).
RunOutcome walk_outcome(WalkEnd end);

}  // namespace ops
