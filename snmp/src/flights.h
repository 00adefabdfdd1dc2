// Requests side by side over one socket: each is sent at once, and all are
// waited for together; an answer finds its request by the key it carries
// (attempt.h). Nothing is resent on its own: every time-out is told to the
// caller, who resends, gives up or forgets (a walk in parallel parts decides
// how many it keeps in flight). Kept apart from the Snmp class so tests can
// run it over a fake transport and clock.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "attempt.h"
#include "session.h"
#include "snmp/snmp.h"

namespace snmp::detail {

class Flights {
 public:
  // Sends the request now (as run_request would make it) and answers its
  // number. One that cannot go, or whose send fails, is over at once: its
  // `done` event comes with the next wait. The target must outlive it.
  std::uint64_t start(SessionContext& session, Pdu pdu, SnmpTarget& target, unsigned short type, int non_repeaters,
                      int max_reps);
  // A request that is over before it is made (its session has no socket):
  // its number; its `done` event with `status` comes with the next wait.
  std::uint64_t refuse(Pdu pdu, int status);
  // The next event already due, else idle.
  RequestEvent take_due();
  // The next event: an event already due, else whatever comes first of an
  // answer, a time-out of a request waited for, Stop, or `idle` without any
  // of these (idle). With no request left at all: idle at once.
  RequestEvent wait(SessionContext& session, std::chrono::milliseconds idle);
  // Sends a request's latest message again and waits for it anew.
  void resend(SessionContext& session, std::uint64_t request);
  // Ends a request as its last time-out ends a blocking one (-5, or over
  // SNMPv3 the unauthenticated report kept aside, which may lead to one more
  // phase, sent at once); its `done` event comes with the next wait.
  void give_up(SessionContext& session, std::uint64_t request);
  // Drops a request: nothing more is told of it, a late answer is dropped.
  void forget(std::uint64_t request);
  // Requests sent and waited for (neither over nor timed out).
  std::size_t waiting() const;

 private:
  struct Flight {
    std::uint64_t id = 0;
    std::unique_ptr<Attempt> attempt;
    Pdu pdu;
    SnmpTarget* target = nullptr;
    Endpoint to;
    std::chrono::milliseconds timeout{0};
    std::chrono::steady_clock::time_point deadline;
    bool waiting = false;
  };
  Flight* find(std::uint64_t id);
  // Sends the flight's message; false (and the flight over) when it failed.
  bool send(SessionContext& session, Flight& f);
  // The flight is over with `status`: its event is due, it is dropped.
  void over(Flight& f, int status, std::size_t bytes);
  // Settles a phase; the flight goes on with its next phase or is over.
  void settle(SessionContext& session, Flight& f, int status, std::size_t bytes);

  std::vector<std::unique_ptr<Flight>> flights_;
  std::deque<RequestEvent> due_;
  std::uint64_t next_id_ = 1;
};

}  // namespace snmp::detail
