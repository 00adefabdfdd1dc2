// A blocking SNMP session over UDP.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "snmp/cancel.h"
#include "snmp/oid.h"
#include "snmp/pdu.h"
#include "snmp/status.h"
#include "snmp/target.h"
#include "snmp/v3.h"

namespace snmp {

// What happens to one of the requests a session has side by side
// (Snmp::start_request).
struct RequestEvent {
  enum class Kind : std::uint8_t {
    // The request is over: `status` as get_bulk would answer it, `pdu` the
    // answer (or, when there is none, the request as it went).
    done,
    // No answer within the time-out of its latest send. It is still waited
    // for, and a late answer is still taken, until it is resent, given up or
    // forgotten.
    timed_out,
    // Nothing happened for the wait's idle time (or no request is left).
    idle,
    // The session's Cancel was triggered: nothing more is sent.
    stopped,
  };
  Kind kind = Kind::idle;
  std::uint64_t request = 0;
  int status = 0;
  Pdu pdu;
  std::size_t bytes = 0;  // done with an answer: the size of its datagram
};

// What an SNMPv1 Trap-PDU carries beside its bindings (RFC 1157 4.1.6).
struct V1TrapFields {
  Oid enterprise;
  std::array<std::uint8_t, 4> agent_address{};
  std::int32_t generic_trap = 0;  // 0..6, 6 enterpriseSpecific
  std::int32_t specific_trap = 0;
  std::uint32_t time_stamp = 0;  // TimeTicks
};

class Snmp {
 public:
  // Opens a UDP socket on the IPv4 wildcard address (bind_ipv6: the IPv6
  // one) and the given local port (0: any free port); a request to a device
  // of the other family opens a socket of that family on a free port beside
  // it. status is 0 on success, else a class code.
  explicit Snmp(int& status, unsigned short port = 0, bool bind_ipv6 = false);
  ~Snmp();
  Snmp(const Snmp&) = delete;
  Snmp& operator=(const Snmp&) = delete;

  // The SNMPv3 engine (message processing with its USM, users and learned
  // engine IDs) that this session's SNMPv3 requests use; nullptr, the
  // default, makes them fail with SNMPv3_MP_NOT_INITIALIZED (-1407). Several
  // sessions may share one, or each have its own; it must outlive the
  // requests that use it.
  void use_v3mp(v3MP* mp);
  // Once `cancel` is triggered, a request of this session ends its wait at
  // once with SNMP_CLASS_SHUTDOWN ("SNMP++: Blocked Mode Shutdown") and sends
  // nothing more, until it is reset. nullptr: requests run their course.
  void set_cancel(std::shared_ptr<const Cancel> cancel);
  // A request that has waited `after` for its answer calls `idle` once,
  // on its own thread, and waits on (a front end writes out what it has held
  // back meanwhile). Empty: nothing is called.
  void set_idle(std::chrono::milliseconds after, std::function<void()> idle);

  // Blocking requests. The request is sent, then resent once per retry of the
  // target when no acceptable answer comes within the target's time-out; the
  // call returns after at most (retries + 1) x time-out with -5. On an answer
  // the Pdu is replaced by the received one. 0 is success (which, over SNMPv3,
  // may also be a report PDU the engine did not consume); a non-zero
  // error-status of a response is returned as is.
  int get(Pdu& pdu, SnmpTarget& target);
  int get_next(Pdu& pdu, SnmpTarget& target);
  int get_bulk(Pdu& pdu, SnmpTarget& target, int non_repeaters, int max_reps);
  // SNMPv3 engine discovery alone (RFC 3414 4): one probe (resent once per
  // retry of the target), its report's engine ID, boots and time in
  // `report`. The session's v3MP keeps what it learned and the target takes
  // the engine ID, so later requests to the target go out without a probe of
  // their own. 0, -5 when nothing answered, -1406 when the answer named no
  // engine, or what a request would return for the target.
  int discover_engine(UTarget& target, EngineReport& report);
  // A SetRequest with the bindings' own values (a CTarget sends its write
  // community); otherwise as get.
  int set(Pdu& pdu, SnmpTarget& target);

  // Notifications, each binding sent with its own value; a target without a
  // port gets 162. A trap goes out once and nobody answers it: 0 once sent.
  // Over SNMPv1 it is a Trap-PDU with `v1`'s fields and the Pdu's bindings
  // (without `v1`: SNMP_CLASS_INVALID_PDU); over SNMPv2c an SNMPv2-Trap-PDU;
  // over SNMPv3 it comes from the session's v3MP as the authoritative engine
  // (RFC 3414 3.1.1: its own engine ID, boots and time, see
  // v3MP::set_engine_start; keys localised to that engine ID).
  int trap(Pdu& pdu, SnmpTarget& target, const V1TrapFields* v1 = nullptr);
  // An InformRequest (SNMPv2c and SNMPv3; SNMPv1 has none:
  // SNMP_CLASS_UNSUPPORTED), sent, awaited and resent as a request is, the
  // receiver's engine discovered as an agent's is. The receiver's Response
  // replaces the Pdu: 0 when it acknowledged the inform.
  int inform(Pdu& pdu, SnmpTarget& target);

  // A GetBulk sent at once (SNMPv1: a GetNext), whose answer the next await()
  // waits for, as get_bulk would; the caller does other work meanwhile (a
  // walk writes the lines of the answer before). The target must live until
  // await(). One request of a session is in flight at a time: another
  // request, or the session's end, abandons it. Over SNMPv3 it goes out when
  // it is awaited.
  void send_get_bulk(Pdu pdu, SnmpTarget& target, int non_repeaters, int max_reps);
  // The answer of the request send_get_bulk sent (the Pdu replaced by it, as
  // get_bulk replaces it) and its status.
  int await(Pdu& pdu);

  // Requests side by side on this session's socket (a walk in parallel
  // parts). start_request() sends a GetNext (sNMP_PDU_GETNEXT) or GetBulk
  // (sNMP_PDU_GETBULK) at once, made as get_next or get_bulk make it, and
  // answers its number; wait_requests() gives what happens next to any of
  // them. Nothing is resent on its own: on each time-out the caller resends,
  // gives up (the request then ends as a blocking one ends after its last
  // time-out) or forgets. The target must live as long as its requests. Not
  // to be mixed with the blocking requests above while any is left.
  std::uint64_t start_request(Pdu pdu, SnmpTarget& target, unsigned short type, int non_repeaters, int max_reps);
  RequestEvent wait_requests(std::chrono::milliseconds idle);
  void resend_request(std::uint64_t request);
  void give_up_request(std::uint64_t request);
  void forget_request(std::uint64_t request);
  // Requests sent and waited for (neither over nor timed out).
  std::size_t requests_waiting() const;

  // The text of a status number.
  static const char* error_msg(int status);
  // The text for a report's counter OID (usmStats*, snmpMPD*), else that of 19.
  static const char* error_msg(const Oid& oid);
  static int error_code(const Oid& oid);

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace snmp
