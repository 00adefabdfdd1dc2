// The seam between the request engine and the SNMPv3 message processing.
//
// run_request (session.h) calls v3_request for every UTarget whose version is
// version3, after these steps are done: Pdu valid (else -11), target valid
// (else -12), port 0 replaced by 161 in the caller's target (which clears its
// engine ID). Everything after that is v3_request's: request ids (use
// new_request_id), the PDU changes of a request (type, error-index 0, bulk
// fields), discovery and report phases, encoding, and the send / wait / resend
// loop, for which exchange() in transport.h takes an encoded message and an
// "is this the answer?" callback (the callback only sees datagrams from the
// target's address and port that fit the 65,507-byte buffer). target_timeout()
// and target_endpoint() give the time-out and the destination.
//
// pdu_type is sNMP_PDU_GET, sNMP_PDU_GETNEXT, sNMP_PDU_GETBULK, sNMP_PDU_SET or
// sNMP_PDU_INFORM (the two sent with the bindings' values, and with
// error-status 0; an inform's contextEngineID is the v3MP's own engine ID
// unless the Pdu names one); for GetBulk
// non_repeaters and max_reps are the caller's numbers. The return value is
// what Snmp::get etc. return.
#pragma once

#include "session.h"
#include "snmp/target.h"

namespace snmp::detail {

int v3_request(SessionContext& session, Pdu& pdu, UTarget& target, unsigned short pdu_type, int non_repeaters,
               int max_reps);

// One discovery probe to the target and its report (Snmp::discover_engine);
// the engine found is remembered in the session's v3MP and written into the
// target.
int v3_discover(SessionContext& session, UTarget& target, EngineReport& report);
// An SNMPv3 trap from the session's v3MP as the authoritative engine: its
// engine ID (5 to 32 bytes, else SNMPv3_MP_INVALID_ENGINEID), boots and time,
// the user's keys localised to that engine ID, the contextEngineID the same
// unless the Pdu names one; not reportable, sent once. 0 once sent.
int v3_trap(SessionContext& session, Pdu& pdu, UTarget& target);

}  // namespace snmp::detail
