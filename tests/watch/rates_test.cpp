// The arithmetic of counter rates: wraps, restarts, discontinuities, gaps and
// the real time between answers.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "watch/rates.h"

namespace {

using watch::Note;
using watch::ValueKind;

// One more than a Counter32 can hold, which is the amount a wrap adds to the difference.
constexpr std::uint64_t k2to32 = std::uint64_t{1} << 32;

// One reading fed to the tracker. Uptime and discontinuity are empty unless given, so rows that do
// not depend on them list three values.
struct In {
  double time;
  ValueKind kind;
  std::uint64_t number;
  std::optional<std::uint32_t> uptime = std::nullopt;
  std::optional<std::uint32_t> discontinuity = std::nullopt;
};

struct Out {
  std::optional<double> rate;
  Note note;
};

// The two lists run in parallel: out[i] is what the tracker must answer to in[i] after having seen
// all readings before it.
struct Case {
  const char* name;
  std::vector<In> in;
  std::vector<Out> out;
};

const ValueKind C32 = ValueKind::counter32;
const ValueKind C64 = ValueKind::counter64;
const ValueKind GAP = ValueKind::none;
// Stands for an absent rate as well as an absent uptime in the rows below.
const std::nullopt_t NO = std::nullopt;

// A rate is the rise divided by the seconds between two readings. For the Counter64 wrap that is
// 616 + 100 = 716 over 2 s, so 358. Going from 1000 to 999 is a rise of 2^32 - 1, halved for the
// same reason. Rows about restarts, discontinuities and gaps go on with a further reading where
// they show that rates come back from the new baseline.
const std::vector<Case> kCases = {
    {"steady Counter32: the first has no rate, then the rise per second",
     {{0, C32, 100}, {1, C32, 1100}, {2, C32, 2100}},
     {{NO, Note::first}, {1000.0, Note::none}, {1000.0, Note::none}}},
    {"Counter32 wraps once and is counted through",
     {{0, C32, 4294967000u}, {1, C32, 200}},
     {{NO, Note::first}, {496.0, Note::none}}},
    {"Counter32 from its highest value to 0 is one",
     {{0, C32, k2to32 - 1}, {1, C32, 0}},
     {{NO, Note::first}, {1.0, Note::none}}},
    {"Counter32 going down by one is a wrap, not a negative rate",
     {{0, C32, 1000}, {2, C32, 999}},
     {{NO, Note::first}, {(k2to32 - 1) / 2.0, Note::none}}},
    {"Counter64 near 2^64 wraps once",
     {{0, C64, 18446744073709551000u}, {2, C64, 100}},
     {{NO, Note::first}, {358.0, Note::none}}},
    {"Counter64 past 2^32 is no wrap",
     {{0, C64, k2to32 - 10}, {1, C64, k2to32 + 10}},
     {{NO, Note::first}, {20.0, Note::none}}},
    {"Counter64 counts at full width",
     {{0, C64, std::uint64_t{1} << 63}, {1, C64, (std::uint64_t{1} << 63) + 1'000'000'000'000u}},
     {{NO, Note::first}, {1e12, Note::none}}},
    {"interval jitter: every rate over its own elapsed time",
     {{0, C32, 0}, {1.25, C32, 1250}, {2.0, C32, 2000}, {3.5, C32, 3500}},
     {{NO, Note::first}, {1000.0, Note::none}, {1000.0, Note::none}, {1000.0, Note::none}}},
    {"agent restart (sysUpTime back): a gap in the rate, then rates again",
     {{0, C32, 5000, 1000}, {1, C32, 10, 100}, {2, C32, 110, 200}},
     {{NO, Note::first}, {NO, Note::restart}, {100.0, Note::none}}},
    {"agent restart while the counter still rose is a restart all the same",
     {{0, C32, 5000, 90000}, {1, C32, 6000, 50}},
     {{NO, Note::first}, {NO, Note::restart}}},
    {"sysUpTime missing in one poll decides nothing",
     {{0, C32, 100, 1000}, {1, C32, 200, NO}, {2, C32, 300, 1200}},
     {{NO, Note::first}, {100.0, Note::none}, {100.0, Note::none}}},
    {"sysUpTime standing still is no restart",
     {{0, C32, 100, 1000}, {1, C32, 200, 1000}},
     {{NO, Note::first}, {100.0, Note::none}}},
    {"ifCounterDiscontinuityTime changing is a gap, never a spike",
     {{0, C64, 1000, 500, 0}, {1, C64, 7, 600, 550}, {2, C64, 57, 700, 550}},
     {{NO, Note::first}, {NO, Note::discontinuity}, {50.0, Note::none}}},
    {"a missing sample: a gap, then a fresh start without a rate",
     {{0, C32, 100}, {1, GAP, 0}, {2, C32, 300}, {3, C32, 400}},
     {{NO, Note::first}, {NO, Note::gap}, {NO, Note::first}, {100.0, Note::none}}},
    {"a counter that changes type starts afresh",
     {{0, C32, 100}, {1, C64, 200}, {2, C64, 300}},
     {{NO, Note::first}, {NO, Note::kind_changed}, {100.0, Note::none}}},
    {"no time between two answers gives no rate",
     {{5, C32, 100}, {5, C32, 200}},
     {{NO, Note::first}, {NO, Note::no_time}}},
    {"gauges, integers and TimeTicks are values without rates",
     {{0, ValueKind::gauge32, 5}, {1, ValueKind::integer, static_cast<std::uint64_t>(-3)},
      {2, ValueKind::timeticks, 1}, {3, ValueKind::gauge32, 0}},
     {{NO, Note::none}, {NO, Note::none}, {NO, Note::none}, {NO, Note::none}}},
};

TEST(WatchRates, TableOfCases) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // An ASSERT that fails leaves the whole test, so the later cases do not run; the traces name
    // the case and the reading that stopped it.
    ASSERT_EQ(c.in.size(), c.out.size());
    // The tracker remembers the previous reading, so each case needs a new one, and its readings
    // have to be passed in order.
    watch::RateTracker tracker;
    for (std::size_t i = 0; i < c.in.size(); ++i) {
      SCOPED_TRACE("sample " + std::to_string(i));
      watch::Reading r;
      r.time = c.in[i].time;
      r.kind = c.in[i].kind;
      r.number = c.in[i].number;
      r.uptime = c.in[i].uptime;
      r.discontinuity = c.in[i].discontinuity;
      const watch::Step step = tracker.next(r);
      EXPECT_EQ(step.note, c.out[i].note);
      // Must be an ASSERT: the comparison below dereferences the expected rate whenever the
      // tracker gave one.
      ASSERT_EQ(step.rate.has_value(), c.out[i].rate.has_value());
      if (step.rate) {
        EXPECT_DOUBLE_EQ(*step.rate, *c.out[i].rate);
      }
    }
  }
}

// Leaves uptime and discontinuity unset, so neither can cause a note in the test that uses it.
watch::Reading reading(double time, std::uint64_t number) {
  watch::Reading r;
  r.time = time;
  r.kind = C32;
  r.number = number;
  return r;
}

TEST(WatchRates, AResetStartsAfresh) {
  watch::RateTracker tracker;
  (void)tracker.next(reading(0, 100));
  // Without the reset, the next reading would give a rate of 99899 over 60 s instead of a first
  // value.
  tracker.reset();
  EXPECT_EQ(tracker.next(reading(60, 99999)).note, Note::first);
  // The reading after the reset is the baseline: 100099 - 99999 is 100, over one second.
  EXPECT_DOUBLE_EQ(*tracker.next(reading(61, 100099)).rate, 100.0);
}

TEST(WatchRates, CounterDeltaWrapsAtTheCountersWidth) {
  EXPECT_EQ(watch::counter_delta(C32, 10, 15), 5u);
  // Going from 15 down to 10 means 2^32 - 15 up to the wrap and 10 after it, so 2^32 - 5.
  EXPECT_EQ(watch::counter_delta(C32, 15, 10), k2to32 - 5);
  // The same rise at 64 bits is 2^64 - 5. Since 2^64 itself does not fit the type, it is written
  // as the highest value, 2^64 - 1, less 4.
  EXPECT_EQ(watch::counter_delta(C64, 15, 10), ~std::uint64_t{0} - 4);
}

}  // namespace
