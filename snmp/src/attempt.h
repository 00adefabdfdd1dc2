// One request on its way, apart from how it waits: the message it sends now
// and what it makes of the datagrams that come back. The blocking path
// (run_request) drives one at a time through exchange(); requests side by
// side (flights.h) drive several over one socket.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "session.h"
#include "snmp/pdu.h"
#include "snmp/target.h"

namespace snmp::detail {

class Attempt {
 public:
  virtual ~Attempt() = default;

  // The message to send now: the first send and every resend of a phase send
  // these bytes; after settle() answered false, the next phase's.
  virtual std::span<const std::uint8_t> message() const = 0;
  // What an answer to message() carries to tell it from others: the request
  // id (SNMPv1, SNMPv2c) or the msgID (SNMPv3); see answer_key().
  virtual std::int32_t key() const = 0;
  // A datagram from the target: nullopt to drop it (the wait goes on), else
  // the phase is over with that status (0: an answer was taken).
  virtual std::optional<int> judge(std::span<const std::uint8_t> datagram) = 0;
  // The phase is over with `status`, judge()'s or the wait's (a time-out,
  // Stop, a failed send). True: the request is over with the status it now
  // holds, `pdu` (the request's) replaced by the answer where there is one.
  // False: another phase goes out (SNMPv3 discovery and time
  // synchronisation), and `pdu` carries its request id.
  virtual bool settle(int& status, Pdu& pdu) = 0;
};

// The checks and changes every request gets (see run_request), then the
// request made ready in `out`; `pdu` takes the request's changes. A status
// other than 0: the request cannot go (nothing is made).
int make_attempt(SessionContext& session, Pdu& pdu, SnmpTarget& target, unsigned short type, int non_repeaters,
                 int max_reps, std::unique_ptr<Attempt>& out);

// The key (Attempt::key) a datagram carries: the request id of an SNMPv1 or
// SNMPv2c message, the msgID of an SNMPv3 message; false when it has none
// that reads.
[[nodiscard]] bool answer_key(std::span<const std::uint8_t> datagram, std::int32_t& key);

// The SNMPv3 request path's attempt (v3_request.cpp), for a UTarget of
// version3 that passed run_request's checks (Pdu valid, target valid, port 0
// replaced by 161). Types: Get, GetNext, GetBulk, Set and InformRequest (a
// Set and an inform go with the bindings' values and error-status 0; an
// inform's contextEngineID is the v3MP's own engine ID unless the Pdu names
// one). From there on everything is its own: request ids and
// msgIDs, the Pdu's changes of a request (type, error-index 0, bulk fields),
// discovery and the report phases, encoding, and judging what comes back.
// Without the session's SNMPv3 engine it fails with -1407; `status` says why
// when it answers nullptr.
std::unique_ptr<Attempt> v3_attempt(SessionContext& session, Pdu& pdu, UTarget& target, unsigned short type,
                                    int non_repeaters, int max_reps, int& status);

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
