// The arithmetic of a watched value: counters become rates per second over the
// real time between two answers, counting through one wrap; an agent restart
// or a counter discontinuity is a gap, never a spike.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace watch {

// What a sample holds.
enum class ValueKind : std::uint8_t {
  none,       // no value: the sample is a gap
  counter32,  // Counter32: plotted as a rate
  counter64,  // Counter64: plotted as a rate
  gauge32,    // Gauge32 / Unsigned32: plotted as the value
  integer,    // INTEGER / Integer32 (number holds the two's complement): plotted as the value
  timeticks,  // TimeTicks (hundredths of a second): plotted as the value
  text,       // any other value (octet string, OID, address): shown, not plotted
};

constexpr bool is_counter(ValueKind k) { return k == ValueKind::counter32 || k == ValueKind::counter64; }
constexpr bool is_number(ValueKind k) { return k != ValueKind::none && k != ValueKind::text; }

// Why a sample has no rate, or no value at all.
enum class Note : std::uint8_t {
  none,           // nothing to say: a rate (counters) or a plain value
  first,          // a counter's first value, or its first after a gap: no rate yet
  restart,        // sysUpTime.0 went back: the agent restarted; no rate across it
  discontinuity,  // ifCounterDiscontinuityTime changed: no rate across it
  kind_changed,   // the object answered with another type than before: no rate across it
  no_time,        // no time passed between the two answers: no rate
  gap,            // no value (the sample's text says why)
};

// The note as a word or two for people: "first sample", "agent restarted", ...; "" for none.
std::string_view note_text(Note note);

// One answer for one object.
struct Reading {
  double time = 0;                   // seconds on the monotonic clock: when the answer arrived
  ValueKind kind = ValueKind::none;  // none: a gap
  std::uint64_t number = 0;          // the value of a number kind
  // The device's state in the same poll, when it answered them.
  std::optional<std::uint32_t> uptime;         // sysUpTime.0
  std::optional<std::uint32_t> discontinuity;  // ifCounterDiscontinuityTime of the object's interface
};

struct Step {
  std::optional<double> rate;  // per second; counters only
  Note note = Note::none;
};

// Follows one object from sample to sample.
class RateTracker {
 public:
  Step next(const Reading& reading);
  // Forgets the last value: the next counter value starts afresh (a pause).
  void reset() { have_ = false; }

 private:
  bool have_ = false;
  Reading last_;
};

// The rise of a counter from `before` to `after`, counting through one wrap
// (2^32 for Counter32, 2^64 for Counter64).
std::uint64_t counter_delta(ValueKind kind, std::uint64_t before, std::uint64_t after);

}  // namespace watch
