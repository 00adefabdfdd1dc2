// Polling a device: one Get per interval for all its watched objects (split
// only as far as the device's answer size needs), on a thread of its own.
// sysUpTime.0, and ifCounterDiscontinuityTime for interface counters, go
// along in the same Get so that a restart or a discontinuity is seen.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "snmp/oid.h"
#include "watch/series.h"
#include "watch/target.h"

namespace watch {

// An object to watch.
struct Watched {
  snmp::Oid oid;
  // True for a table column: every instance below it is watched, found by a
  // walk of the column when polling starts.
  bool column = false;
};

// The outcome of one poll.
struct Poll {
  std::uint64_t number = 0;  // 1 for the first poll
  double time = 0;           // seconds since the watch began, when the poll ended
  std::int64_t wall_ms = 0;  // the wall clock then
  // Not empty when a request failed as a whole (no answer, an error status,
  // a report, a column that could not be walked): why. The samples it left
  // without a value are gaps with this reason.
  std::string error;
  // The objects the samples are of, in order; columns stand for their instances.
  std::shared_ptr<const std::vector<snmp::Oid>> objects;
  std::vector<Sample> samples;  // one per object
  // What the device calls the interface of each object of ifTable or
  // ifXTable (its ifName, else its ifDescr), read once when polling starts;
  // empty for other objects, and null when no object is an interface's.
  std::shared_ptr<const std::vector<std::string>> interface_names;
};

// sysUpTime.0.
const snmp::Oid& sys_up_time();
// ifCounterDiscontinuityTime.N for an object of the interfaces' tables
// (ifTable's or ifXTable's column C, instance N); nothing for others.
std::optional<snmp::Oid> discontinuity_time_for(const snmp::Oid& object);

class Poller {
 public:
  // Called on the poller's thread after every poll, never after stop() has
  // returned; answers false to end the polling. It must not call the poller.
  using Sink = std::function<bool(Poll poll)>;

  static constexpr std::chrono::milliseconds kShortest{1000};
  static constexpr std::chrono::milliseconds kLongest{3'600'000};
  // A column brings at most this many instances.
  static constexpr std::size_t kMostInstances = 1000;

  // Starts polling at once on a thread of its own; the interval is kept
  // within kShortest..kLongest. One session serves every request of the
  // poller: over SNMPv3 it discovers the device's engine once.
  Poller(Target target, std::vector<Watched> objects, std::chrono::milliseconds interval, Sink sink);
  // stop(), then ends the wait of a request on its way and waits for the
  // thread, which ends at once.
  ~Poller();
  Poller(const Poller&) = delete;
  Poller& operator=(const Poller&) = delete;

  // Takes effect from the poll after the one running.
  void set_interval(std::chrono::milliseconds interval);
  std::chrono::milliseconds interval() const;
  // While paused nothing is sent; the first counter values after it start afresh.
  void set_paused(bool paused);
  bool paused() const;
  // No sink call after this returns. Never waits for a request on its way:
  // the thread ends by itself once that request is answered or timed out.
  void stop();
  // Waits up to `timeout` for the thread to end (after stop(), or once the
  // sink said so); true when it has.
  bool wait_finished(std::chrono::milliseconds timeout) const;

  struct State;

 private:
  std::shared_ptr<State> state_;
  std::thread thread_;
};

}  // namespace watch
