/*
 * Turns successive polls of one object into per-second rates. RateTracker::next() compares each
 * reading with the one it stored before, and either divides the counter difference by the elapsed
 * time or returns a Note saying why there is no rate. Readings must therefore arrive in poll
 * order, one tracker per object.
 */
#include "watch/rates.h"

namespace watch {

std::string_view note_text(Note note) {
  switch (note) {
    case Note::none:
      return "";
    case Note::first:
      return "first sample";
    case Note::restart:
      return "agent restarted";
    case Note::discontinuity:
      return "counter discontinuity";
    case Note::kind_changed:
      return "type changed";
    case Note::no_time:
      return "no time elapsed";
    case Note::gap:
      return "no value";
  }
  return "";
}

std::uint64_t counter_delta(ValueKind kind, std::uint64_t before, std::uint64_t after) {
  if (kind == ValueKind::counter32) {
    const std::uint64_t b = before & 0xFFFFFFFFu;
    const std::uint64_t a = after & 0xFFFFFFFFu;
    // A smaller value after a larger one counts as one wrap: from 4294967290 to 5 gives 5 +
    // 4294967296 - 4294967290 = 11.
    return a >= b ? a - b : a + (std::uint64_t{1} << 32) - b;
  }
  return after - before;  // modulo 2^64: one wrap counts through by itself
}

Step RateTracker::next(const Reading& reading) {
  if (reading.kind == ValueKind::none) {
    // Dropping the baseline makes the next counter reading a first sample, so no rate spans the
    // gap.
    have_ = false;
    return {std::nullopt, Note::gap};
  }
  const Reading before = last_;
  const bool had = have_;
  // Stored before the checks below, so a reading that yields no rate is still the baseline for the
  // next one.
  last_ = reading;
  have_ = true;
  if (!is_counter(reading.kind)) return {};
  if (!had) return {std::nullopt, Note::first};
  if (before.kind != reading.kind) return {std::nullopt, Note::kind_changed};
  // Both checks need both polls to have answered; a missing answer decides nothing.
  if (before.uptime && reading.uptime && *reading.uptime < *before.uptime) return {std::nullopt, Note::restart};
  if (before.discontinuity && reading.discontinuity && *reading.discontinuity != *before.discontinuity) {
    return {std::nullopt, Note::discontinuity};
  }
  const double elapsed = reading.time - before.time;
  // Written as a negation so that a NaN difference is refused too.
  if (!(elapsed > 0)) return {std::nullopt, Note::no_time};
  const auto delta = counter_delta(reading.kind, before.number, reading.number);
  return {static_cast<double>(delta) / elapsed, Note::none};
}

}  // namespace watch
