// The blocking request engine behind Snmp::get, get_next and get_bulk. Kept
// apart from the Snmp class so tests can run it over a fake transport and clock.
#pragma once

#include <functional>

#include "snmp/pdu.h"
#include "snmp/snmp.h"
#include "snmp/target.h"
#include "snmp/v3.h"
#include "transport.h"

namespace snmp::detail {

// What one Snmp object lends to a request: its socket and clock, the SNMPv3
// engine its SNMPv3 requests use (none: they fail with -1407) and the handle
// that ends a request's wait.
struct SessionContext {
  Transport& transport;
  Clock now;
  v3MP::Impl* mp = nullptr;
  const Cancel* cancel = nullptr;
  const std::function<void()>* idle = nullptr;  // see Snmp::set_idle
  std::chrono::milliseconds idle_after{0};
};

// One request, with the checks and changes made before sending: an invalid Pdu
// gives -11; an invalid or plain target, a CTarget set to version 3 or a
// UTarget for v1/v2c with a security model other than 1/2 gives -12; a target
// without a port gets 161 written into its address. The Pdu then takes the
// request type, a new request id and error-index 0; GetBulk writes its
// non-repeaters and max-repetitions into the error fields (on SNMPv1 it goes out
// as a GetNext). Bindings are sent with NULL values, except in a SetRequest,
// which carries each binding's own value, error-status 0 and, for a CTarget,
// the write community. A UTarget set to version 3
// is handed to the SNMPv3 path (attempt.h).
//
// An answer is taken only from the target's address and port, only when it is
// a well-formed RESPONSE of the request's version with the request's id; the
// Pdu is then replaced by it and its error-status is returned (0 for
// success). A RESPONSE of that version and id whose bindings cannot be read
// ends the request at once with SNMPv3_MP_PARSE_ERROR (-1408), as over
// SNMPv3. -5 after (retries + 1) time-outs with no such answer.
int run_request(SessionContext& session, Pdu& pdu, SnmpTarget& target, unsigned short type, int non_repeaters,
                int max_reps);

// SNMPv3 engine discovery alone, with the checks of run_request
// (Snmp::discover_engine).
int run_discovery(SessionContext& session, UTarget& target, EngineReport& report);
// Notifications (Snmp::trap, Snmp::inform): the checks and changes of
// run_request, the receiver's port 162 for a target without one, every
// binding with its own value. A trap is sent once (SNMPv1: a Trap-PDU with
// `v1`'s fields; SNMPv3: v3_trap); an inform is a request awaiting its
// Response, as run_request's (SNMPv1 has none: SNMP_CLASS_UNSUPPORTED).
int run_trap(SessionContext& session, Pdu& pdu, SnmpTarget& target, const V1TrapFields* v1);
int run_inform(SessionContext& session, Pdu& pdu, SnmpTarget& target);

// A request sent ahead of its wait: `status` is a failure found before or in
// its send (0: it went out), and `finish` waits for its answer.
struct Ahead {
  int status = 0;
  std::function<int(SessionContext& session, Pdu& pdu, const SnmpTarget& target)> finish;
};

// Makes the request as run_request would and sends it at once without waiting;
// false when it cannot go ahead (SNMPv3, whose phases run when it is awaited).
bool send_ahead(SessionContext& session, Pdu& pdu, SnmpTarget& target, unsigned short type, int non_repeaters,
                int max_reps, Ahead& ahead);

// What every exchange of a request to `target` waits with: its endpoint,
// retries and time-out, and the session's Stop and idle hook.
ExchangeParams exchange_params(const SessionContext& session, const SnmpTarget& target);

// The target's time-out as a duration (it counts hundredths of a second).
std::chrono::milliseconds target_timeout(const SnmpTarget& target);
Endpoint target_endpoint(const SnmpTarget& target);

}  // namespace snmp::detail
