/*
 * Runs several requests at once over one transport: each is a Flight in flights_ from start()
 * until it is done or forgotten, and its results queue in due_ as events. wait() hands out one
 * event per call; it matches a datagram to its flight, lets the attempt judge it, and settle()
 * then either queues the done event or sends the next phase. After a timed_out event the flight
 * stays in flights_, and the caller moves it on with resend(), give_up() or forget().
 */
#include "flights.h"

#include <algorithm>
#include <utility>

#include "snmp/cancel.h"
#include "snmp/octetstr.h"
#include "snmp/status.h"
#include "transport.h"

namespace snmp::detail {

namespace {

bool stopped(const SessionContext& session) { return session.cancel != nullptr && session.cancel->triggered(); }

RequestEvent event_of(RequestEvent::Kind kind, std::uint64_t request = 0) {
  RequestEvent e;
  e.kind = kind;
  e.request = request;
  return e;
}

}  // namespace

std::uint64_t Flights::start(SessionContext& session, Pdu pdu, SnmpTarget& target, unsigned short type,
                             int non_repeaters, int max_reps) {
  auto made = std::make_unique<Flight>();
  Flight& f = *made;
  f.id = next_id_++;
  // Copied because over() and a failed send() can destroy the flight before the return.
  const std::uint64_t id = f.id;
  f.pdu = std::move(pdu);
  f.target = &target;
  const int status = make_attempt(session, f.pdu, target, type, non_repeaters, max_reps, f.attempt);
  flights_.push_back(std::move(made));
  if (status != SNMP_CLASS_SUCCESS) {
    over(f, status, 0);
    return id;
  }
  // The checks have written the agent port into a target without one.
  f.to = target_endpoint(target);
  f.timeout = target_timeout(target);
  (void)send(session, f);
  return id;
}

std::uint64_t Flights::refuse(Pdu pdu, int status) {
  RequestEvent e = event_of(RequestEvent::Kind::done, next_id_++);
  e.status = status;
  e.pdu = std::move(pdu);
  due_.push_back(std::move(e));
  return due_.back().request;
}

RequestEvent Flights::take_due() {
  if (due_.empty()) return event_of(RequestEvent::Kind::idle);
  RequestEvent e = std::move(due_.front());
  due_.pop_front();
  return e;
}

Flights::Flight* Flights::find(std::uint64_t id) {
  for (const auto& f : flights_) {
    if (f->id == id) return f.get();
  }
  return nullptr;
}

// A false return can mean that settle() has destroyed f, so callers must not touch it afterwards.
bool Flights::send(SessionContext& session, Flight& f) {
  // Stop sends nothing more.
  const int status = stopped(session) ? SNMP_CLASS_SHUTDOWN : session.transport.send(f.attempt->message(), f.to);
  if (status != SNMP_CLASS_SUCCESS) {
    f.waiting = false;
    settle(session, f, status, 0);
    return false;
  }
  f.deadline = session.now() + f.timeout;
  f.waiting = true;
  return true;
}

void Flights::over(Flight& f, int status, std::size_t bytes) {
  RequestEvent e = event_of(RequestEvent::Kind::done, f.id);
  e.status = status;
  e.pdu = std::move(f.pdu);
  e.bytes = bytes;
  due_.push_back(std::move(e));
  // The pdu was moved out above because this destroys f. The id is passed by value, so f.id is not
  // read once the flight is gone.
  forget(f.id);
}

void Flights::settle(SessionContext& session, Flight& f, int status, std::size_t bytes) {
  if (f.attempt->settle(status, f.pdu)) {
    over(f, status, bytes);
  } else {
    (void)send(session, f);  // its next phase
  }
}

void Flights::resend(SessionContext& session, std::uint64_t request) {
  if (Flight* f = find(request)) (void)send(session, *f);
}

// A timeout goes through settle() like an answer, so the done event comes from the next wait()
// unless the attempt has another phase.
void Flights::give_up(SessionContext& session, std::uint64_t request) {
  if (Flight* f = find(request)) {
    f->waiting = false;
    settle(session, *f, SNMP_CLASS_TIMEOUT, 0);
  }
}

// Queues no event, and leaves events already in due_ there.
void Flights::forget(std::uint64_t request) {
  std::erase_if(flights_, [request](const std::unique_ptr<Flight>& f) { return f->id == request; });
}

std::size_t Flights::waiting() const {
  return static_cast<std::size_t>(
      std::count_if(flights_.begin(), flights_.end(), [](const std::unique_ptr<Flight>& f) { return f->waiting; }));
}

RequestEvent Flights::wait(SessionContext& session, std::chrono::milliseconds idle) {
  if (!due_.empty()) return take_due();
  std::vector<std::uint8_t> datagram;
  // Answers carry the community in the clear.
  const WipedAtExit wipe(datagram);
  const auto idle_at = session.now() + idle;
  for (;;) {
    if (stopped(session)) return event_of(RequestEvent::Kind::stopped);
    const auto now = session.now();
    for (const auto& f : flights_) {
      if (f->waiting && f->deadline <= now) {
        // Cleared so that the same timeout is not reported again by a later pass.
        f->waiting = false;
        due_.push_back(event_of(RequestEvent::Kind::timed_out, f->id));
      }
    }
    if (!due_.empty()) return take_due();
    if (flights_.empty() || now >= idle_at) return event_of(RequestEvent::Kind::idle);
    auto until = idle_at;
    for (const auto& f : flights_) {
      if (f->waiting) until = std::min(until, f->deadline);
    }
    Endpoint from;
    bool oversized = false;
    // Rounding up matters: 0.4 ms left would be cut to 0, and the loop would spin until the
    // deadline.
    const Transport::Wait r =
        session.transport.receive(datagram, from, oversized, std::chrono::ceil<std::chrono::milliseconds>(until - now));
    if (r == Transport::Wait::cancelled) return event_of(RequestEvent::Kind::stopped);
    std::int32_t key = 0;
    // Only the target may answer, and only within the buffer.
    if (r != Transport::Wait::datagram || oversized || !answer_key(datagram, key)) continue;
    // The waiting flag is not tested, so a late answer can still count after timed_out, as long as
    // the flight has not been dropped. An answer to a finished flight matches none and is ignored.
    const auto mine = std::find_if(flights_.begin(), flights_.end(), [&](const std::unique_ptr<Flight>& f) {
      return f->to == from && f->attempt->key() == key;
    });
    if (mine == flights_.end()) continue;
    Flight& f = **mine;
    // No verdict leaves the flight as it was, with its old deadline.
    if (const std::optional<int> verdict = f.attempt->judge(datagram)) {
      f.waiting = false;
      settle(session, f, *verdict, datagram.size());
    }
    // Still empty when settle() sent a next phase; the loop then waits for that.
    if (!due_.empty()) return take_due();
  }
}

}  // namespace snmp::detail
