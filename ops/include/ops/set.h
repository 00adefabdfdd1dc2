// Changing values (a SetRequest) and reading the current ones, over SNMPv1,
// SNMPv2c and SNMPv3, through the run engine (ops/run.h).
#pragma once

#include <string>
#include <vector>

#include "ops/device.h"
#include "ops/worker.h"
#include "snmp/pdu.h"
#include "snmp/vb.h"

namespace ops {

// The Set worker: one SetRequest with `bindings`, each with its own value, in
// their order. Lines: the header ("SNMP++ Set to " + address, as the other
// workers write it) and, for SNMPv1 and SNMPv2c, the community line; then on
// success one binding line for each binding the device sends back; on a
// failure the error line with code ("SNMP++ Set Error, ") and, when the device
// answered with an error-status, its line by name with the failing binding
// (error_status_line); for an SNMPv3 report in place of the answer, the
// report line. append_output is called once, finish_run last. Whether the
// device took the Set: set_answered.
void run_set(Device device, std::vector<snmp::Vb> bindings, AppendOutput append_output, FinishRun finish_run);

// Whether a Set's request status and answer mean the device took every
// binding: status 0 and a Response (not an SNMPv3 report).
bool set_answered(int status, const snmp::Pdu& answer);

// The values of `oids` read with one GetRequest and shown nowhere, for a front
// end that shows the value before it is changed. Blocking: call it off the
// window's thread.
struct ReadResult {
  bool answered = false;         // a Response with error-status 0 came back
  std::vector<snmp::Vb> values;  // its bindings, in their order (an exception is a binding's value)
  std::u16string problem;        // otherwise: the lines a Get would have shown after its header
};
ReadResult read_values(const Device& device, const std::vector<snmp::Oid>& oids);

}  // namespace ops
