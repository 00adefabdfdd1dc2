// The link to one device: a socket, the target of the device's version and,
// over SNMPv3, an engine of the session's own with its user. Every request
// type is one call, whatever the version. The requests of one session share
// what its engine learns of the device (its engine ID and time): a session
// that lives for many requests (a poller's) discovers the device's engine
// once.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ops/device.h"
#include "ops/v3/usm_setup.h"
#include "snmp/cancel.h"
#include "snmp/snmp_pp.h"

namespace ops {

// The SNMPv3 engine the notifications of a session come from: its engine ID,
// its boots, and when they last changed (its time counts from then).
struct LocalEngine {
  std::vector<std::uint8_t> engine_id;
  std::uint32_t boots = 0;
  std::chrono::steady_clock::time_point started;
};

class Session {
 public:
  struct Options {
    int retries = 1;                       // resends after the first send of each request
    unsigned long timeout_hundredths = 100;  // per send
    std::shared_ptr<snmp::Cancel> cancel;  // ends the wait of a request at once
    std::function<void()> idle;            // see snmp::Snmp::set_idle
    std::chrono::milliseconds idle_after{0};
    // SNMPv3: the engine the session's traps come from (none: a trap fails
    // with SNMPv3_MP_INVALID_ENGINEID); also the contextEngineID of its informs.
    std::optional<LocalEngine> local_engine;
  };

  // Opens a socket for requests to `address` (its port set) with the version
  // and credentials of `device` (SNMPv1 and SNMPv2c: its community; SNMPv3:
  // its user, and its community field as the contextName). On failure:
  // nullptr, and `status` is the failed socket's status, or
  // SNMPv3_MP_ERROR when the SNMPv3 engine could not be made (written to
  // standard output, as the set-up always did).
  static std::unique_ptr<Session> open(const Device& device, const snmp::UdpAddress& address, const Options& options,
                                       int& status);
  // The same for a device with several addresses (a name's, in the
  // resolver's order; at least one): until one of them has answered, a
  // request that gets no answer within one time-out (or cannot be sent
  // there) goes to the next one, the last one with the full retries; the
  // first that answers serves every later request.
  static std::unique_ptr<Session> open(const Device& device, std::vector<snmp::UdpAddress> addresses,
                                       const Options& options, int& status);
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  snmp::snmp_version version() const { return version_; }
  // SNMPv3: the user's security values.
  const UsmParams& usm() const { return usm_; }

  // SNMPv3: the user the session's requests go out as from now on, with its
  // protocols, pass phrases and security level (the device's engine, once
  // discovered, stays known).
  void use_user(const UsmParams& usm);
  // SNMPv3: one discovery probe to the device (snmp::Snmp::discover_engine);
  // the session's requests after it need no probe of their own.
  int discover(snmp::EngineReport& report);
  // SNMPv3: the device's engine ID, once discovered (empty before).
  const snmp::OctetStr& engine_id() const { return user_target_.get_engine_id(); }

  // A request Pdu with `count` bindings, carrying the session's security
  // level and contextName over SNMPv3.
  snmp::Pdu request(const snmp::Vb* bindings, int count) const;
  // The address requests go to now.
  const snmp::UdpAddress& address() const { return addresses_[current_]; }
  // Whether requests go to one address for good: the device has only one,
  // or one of them has answered. Until then only the blocking requests move
  // on to the next address.
  bool settled() const { return settled_ || addresses_.size() <= 1; }

  // Blocking requests, as snmp::Snmp's: the Pdu is replaced by the answer.
  int get(snmp::Pdu& pdu);
  int get_next(snmp::Pdu& pdu);
  int get_bulk(snmp::Pdu& pdu, int non_repeaters, int max_repetitions);
  int set(snmp::Pdu& pdu);
  // Notifications, as snmp::Snmp's: a trap (SNMPv1: with `v1`'s fields) is
  // sent once; an inform waits for its acknowledgement, which replaces the Pdu.
  int trap(snmp::Pdu& pdu, const snmp::V1TrapFields* v1 = nullptr);
  int inform(snmp::Pdu& pdu);
  // A GetBulk sent ahead of its wait (snmp::Snmp::send_get_bulk), and the wait
  // for its answer.
  void send_get_bulk(const snmp::Pdu& pdu, int non_repeaters, int max_repetitions);
  int await(snmp::Pdu& pdu);

  // Requests side by side (snmp::Snmp::start_request): a GetNext
  // (max_repetitions 0; SNMPv1 asks every request so) or a GetBulk.
  std::uint64_t start_request(const snmp::Pdu& pdu, int max_repetitions);
  snmp::RequestEvent wait_requests(std::chrono::milliseconds idle);
  void resend_request(std::uint64_t request);
  void give_up_request(std::uint64_t request);
  void forget_request(std::uint64_t request);

  // What the session was opened with.
  int retries() const { return options_.retries; }
  std::chrono::milliseconds timeout() const;
  // The front end's hook for a wait that has gone on (Options::idle), and
  // after how long; does nothing without one.
  void idle() const;
  std::chrono::milliseconds idle_after() const { return options_.idle_after; }

 private:
  Session() = default;
  snmp::SnmpTarget& target();
  // Runs one request, moving on to the next address as open() says.
  template <typename Request>
  int with_fallback(snmp::Pdu& pdu, const Request& request);

  snmp::snmp_version version_ = snmp::version2c;
  Options options_;
  UsmParams usm_;
  snmp::OctetStr context_;
  std::unique_ptr<snmp::v3MP> mp_;  // destroyed after snmp_, which uses it
  std::unique_ptr<snmp::Snmp> snmp_;
  snmp::CTarget community_target_;
  snmp::UTarget user_target_;
  std::vector<snmp::UdpAddress> addresses_;
  std::size_t current_ = 0;
  bool settled_ = false;  // an address has answered: it serves the rest
  // A GetBulk to send in await(), while no address has answered yet.
  struct Pending {
    snmp::Pdu pdu;
    int non_repeaters = 0;
    int max_repetitions = 0;
  };
  std::optional<Pending> pending_;
};

// The session to a device as a run opens it (the device's resends and
// time-out), for the front ends' requests that are not runs (the SNMPv3 check,
// the changes of SNMPv3 users). nullptr, with `problem` holding the line that
// says why, when the address text makes no valid address or the port,
// time-out or session makes none.
std::unique_ptr<Session> open_device_session(const Device& device, std::shared_ptr<snmp::Cancel> cancel,
                                             std::u16string& problem);

}  // namespace ops
