// The series store and the text forms the front ends share.
#include <gtest/gtest.h>

#include <tuple>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "watch/format.h"
#include "watch/poller.h"
#include "watch/series.h"

namespace {

using watch::Note;
using watch::ValueKind;

// format_time is local time: pin the zone so the texts are fixed.
class WatchText : public ::testing::Test {
 protected:
  // Runs before each test of this fixture, so a zone changed by one does not reach the next.
  // tzset() makes the C library take up the new TZ.
  void SetUp() override {
    setenv("TZ", "UTC", 1);
    tzset();
  }
};

// 2026-12-16T10:00:01.250 UTC.
constexpr std::int64_t kWall = 1797415201250;

// Both clocks come from the one time in seconds: time 4 gives wall_ms = kWall + 4000. Rate and
// note keep their defaults for the caller to set.
watch::Sample sample(double time, ValueKind kind, std::uint64_t number, std::string text = "") {
  watch::Sample s;
  s.time = time;
  s.wall_ms = kWall + static_cast<std::int64_t>(time * 1000);
  s.kind = kind;
  s.number = number;
  s.text = std::move(text);
  return s;
}

// Large rates get one decimal and smaller ones more, up to four, while trailing zeros are cut back
// to one: 12.345 gives 12.35 but 1 gives 1.0. A tiny negative rate that rounds to nothing must
// lose its sign as well.
TEST(WatchFormat, RatesKeepTheirDigitsWhereTheyMatter) {
  const std::vector<std::pair<double, std::string>> cases = {
      {1234.5, "1234.5"}, {1234.56, "1234.6"}, {100, "100.0"},   {12.345, "12.35"},   {1, "1.0"},
      {0.25, "0.25"},     {0.00012, "0.0001"}, {0, "0.0"},       {1e12, "1000000000000.0"},
      {-0.00001, "0.0"},  {-5.5, "-5.5"}};
  for (const auto& [rate, text] : cases) EXPECT_EQ(watch::format_rate(rate), text) << rate;
}

TEST_F(WatchText, SampleLinesAsTheCommandLinePrintsThem) {
  EXPECT_EQ(watch::format_time(kWall), "2026-12-16T10:00:01.250");
  EXPECT_EQ(watch::sample_line(kWall, "1.3.6.1.2.1.2.2.1.10.2", ValueKind::counter32, "123456", 1234.5, Note::none),
            "2026-12-16T10:00:01.250  Oid = 1.3.6.1.2.1.2.2.1.10.2  Value = 123456  Rate = 1234.5/s");
  // A counter without a rate shows a dash, so the reader can tell that one is still to come; the
  // gauge below has no Rate field at all.
  EXPECT_EQ(watch::sample_line(kWall, "IF-MIB::ifInOctets.2", ValueKind::counter64, "7", std::nullopt, Note::first),
            "2026-12-16T10:00:01.250  Oid = IF-MIB::ifInOctets.2  Value = 7  Rate = -");
  EXPECT_EQ(watch::sample_line(kWall, "1.3", ValueKind::counter32, "7", std::nullopt, Note::restart),
            "2026-12-16T10:00:01.250  Oid = 1.3  Value = 7  Rate = -  (agent restarted)");
  EXPECT_EQ(watch::sample_line(kWall, "1.3", ValueKind::gauge32, "9", std::nullopt, Note::none),
            "2026-12-16T10:00:01.250  Oid = 1.3  Value = 9");
  // For a gap the text is the reason, and it takes the place of the value.
  EXPECT_EQ(watch::sample_line(kWall, "1.3", ValueKind::none, "noSuchInstance", std::nullopt, Note::gap),
            "2026-12-16T10:00:01.250  Oid = 1.3  Gap = noSuchInstance");
  EXPECT_EQ(watch::error_line(kWall, "SNMP++: SNMP request timed out (-5)"),
            "2026-12-16T10:00:01.250  SNMP++ Get Error, SNMP++: SNMP request timed out (-5)");
}

TEST_F(WatchText, CsvRowsQuoteWhatNeedsIt) {
  EXPECT_EQ(watch::csv_header(), "time,oid,value,rate\r\n");
  EXPECT_EQ(watch::csv_row(kWall, "1.3.6", ValueKind::counter32, "10", 2.5), "2026-12-16T10:00:01.250+00:00,1.3.6,10,2.5\r\n");
  // The comma before the empty rate stays, which keeps four fields in the row.
  EXPECT_EQ(watch::csv_row(kWall, "1.3.6", ValueKind::gauge32, "10", std::nullopt), "2026-12-16T10:00:01.250+00:00,1.3.6,10,\r\n");
  // The reason for a gap is left out of the CSV; otherwise a reader of the value column would take
  // "timed out" for a value.
  EXPECT_EQ(watch::csv_row(kWall, "1.3.6", ValueKind::none, "timed out", std::nullopt), "2026-12-16T10:00:01.250+00:00,1.3.6,,\r\n");
  // The comma and the quotes force quoting, inner quotes are doubled, and the line break becomes a
  // backslash and an n.
  EXPECT_EQ(watch::csv_row(kWall, "x", ValueKind::text, "a,\"b\"\nc", std::nullopt),
            "2026-12-16T10:00:01.250+00:00,x,\"a,\"\"b\"\"\\nc\",\r\n");  // one record, one line
}

// Scaling goes in steps of 1000: 115674671.9 / 10^6 is 115.67, shown as 115.7 M, while 999 stays
// unscaled. The prefix joins "bit/s" but stands apart before "octets/s", and an empty unit still
// ends in "/s".
TEST(WatchFormat, RatesWithTheirUnitAndScale) {
  const std::vector<std::tuple<double, const char*, std::string>> cases = {
      {115674671.9, "bits/s", "115.7 Mbit/s"}, {999, "bits/s", "999.0 bit/s"}, {2.5e9, "bits/s", "2.5 Gbit/s"},
      {14460.2, "octets/s", "14.46 k octets/s"}, {0.25, "°C/s", "0.25 °C/s"},  {1500, "", "1.5 k/s"}, {12, "/s", "12.0/s"},
  };
  for (const auto& [rate, unit, text] : cases) EXPECT_EQ(watch::format_rate_in(rate, unit), text) << rate;
}

TEST_F(WatchText, CsvTimesCarryTheirZone) {
  EXPECT_EQ(watch::format_time_zoned(kWall), "2026-12-16T10:00:01.250+00:00");
  // In a POSIX TZ string the sign is reversed: CET-1 is one hour east of UTC, hence 11:00 and
  // +01:00 for the same instant.
  setenv("TZ", "CET-1", 1);
  tzset();
  EXPECT_EQ(watch::format_time_zoned(kWall), "2026-12-16T11:00:01.250+01:00");
  // Put back by hand, because SetUp() does it only for tests of this fixture and TZ belongs to the
  // whole process.
  setenv("TZ", "UTC", 1);
  tzset();
}

TEST(WatchFormat, ValuesOfEachKindAndTheirText) {
  struct Case {
    snmp::Vb vb;
    ValueKind kind;
    // One unsigned field holds the numbers of all kinds; a negative integer is kept as its two's
    // complement bits, so -42 is 18446744073709551574.
    std::uint64_t number;
    std::string text;
  };
  snmp::Vb c32, c64, gauge, ticks, integer, octets, missing, null;
  c32.set_uint32(snmp::sNMP_SYNTAX::CNTR32, 4294967295u);
  c64.set_counter64(18446744073709551615u);
  gauge.set_uint32(snmp::sNMP_SYNTAX::GAUGE32, 7);
  // TimeTicks are hundredths of a second: 8640000 / 100 = 86400 seconds, exactly one day.
  ticks.set_uint32(snmp::sNMP_SYNTAX::TIMETICKS, 8640000);
  integer.set_int32(-42);
  octets.set_octets(snmp::sNMP_SYNTAX::OCTETS, {0x00, 0x41, 0x0A});
  missing.set_exception(snmp::sNMP_SYNTAX::NOSUCHINSTANCE);
  null.set_null();
  const std::vector<Case> cases = {
      {c32, ValueKind::counter32, 4294967295u, "4294967295"},
      {c64, ValueKind::counter64, 18446744073709551615u, "18446744073709551615"},
      {gauge, ValueKind::gauge32, 7, "7"},
      {ticks, ValueKind::timeticks, 8640000, "1 day 0:00:00.00"},
      {integer, ValueKind::integer, static_cast<std::uint64_t>(-42), "-42"},
      // A hex dump stays on one line.
      {octets, ValueKind::text, 0, "00 41 0A"},
      {missing, ValueKind::none, 0, ""},
      {null, ValueKind::none, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(watch::value_kind(c.vb), c.kind);
    EXPECT_EQ(watch::format_value(c.vb), c.text);
    // Kinds that are numbers must survive the way back: a binding rebuilt from kind and number
    // gives the same text. The series relies on such a rebuild when a sample comes without its
    // text.
    if (watch::is_number(c.kind)) {
      EXPECT_EQ(watch::value_number(c.vb), c.number);
      EXPECT_EQ(watch::format_value(watch::number_binding(c.kind, c.number)), c.text);
    }
  }
  EXPECT_EQ(watch::missing_reason(missing), "noSuchInstance");
  EXPECT_EQ(watch::missing_reason(null), "NULL");
  // An empty reason means that the binding does hold a value.
  EXPECT_EQ(watch::missing_reason(gauge), "");
  // The kind decides how the bits are read; taken as unsigned, this would plot near 1.8e19.
  EXPECT_DOUBLE_EQ(watch::number_value(ValueKind::integer, static_cast<std::uint64_t>(-42)), -42.0);
}

TEST(WatchSeries, KeepsSamplesAndRebuildsTheirTexts) {
  watch::Series series;
  watch::Sample first = sample(0, ValueKind::counter32, 100, "100");
  first.note = Note::first;
  watch::Sample second = sample(1, ValueKind::counter32, 350, "350");
  second.rate = 250.0;
  series.add(first);
  series.add(second);
  series.add(sample(2, ValueKind::none, 0, "SNMP++: SNMP request timed out (-5)"));
  series.add(sample(3, ValueKind::text, 0, "up"));
  series.add(sample(4, ValueKind::gauge32, 12, "12"));
  ASSERT_EQ(series.size(), 5u);
  // A counter plots its rate, not its value, so its first sample has nothing to plot. NaN keeps
  // that apart from a true rate of zero.
  EXPECT_TRUE(std::isnan(series.plotted(0)));
  EXPECT_DOUBLE_EQ(series.plotted(1), 250.0);
  EXPECT_TRUE(std::isnan(series.plotted(2)));
  EXPECT_TRUE(std::isnan(series.plotted(3)));
  // A gauge plots the value itself and needs no rate.
  EXPECT_DOUBLE_EQ(series.plotted(4), 12.0);
  EXPECT_EQ(series.at(0).note, Note::first);
  EXPECT_EQ(series.at(1).text, "350");
  EXPECT_EQ(*series.at(1).rate, 250.0);
  EXPECT_EQ(series.at(2).text, "SNMP++: SNMP request timed out (-5)");
  EXPECT_EQ(series.at(3).text, "up");
  EXPECT_EQ(series.at(4).wall_ms, kWall + 4000);
  // Gives the index of the first sample not earlier than the time: 2.5 falls between samples 2 and
  // 3. A time past the end gives size(), which is no valid index for at().
  EXPECT_EQ(series.lower_bound(2.5), 3u);
  EXPECT_EQ(series.lower_bound(9), 5u);
}

TEST(WatchSeries, LetsTheOldestGoBeyondItsCapacityTextsIncluded) {
  watch::Series series(100);
  for (int i = 0; i < 1000; ++i) {
    // Every third sample brings a text that must be stored; the gauges come with an empty one,
    // which at() has to make from the number.
    series.add(i % 3 == 0 ? sample(i, ValueKind::text, 0, "text " + std::to_string(i))
                          : sample(i, ValueKind::gauge32, static_cast<std::uint64_t>(i)));
  }
  ASSERT_GE(series.size(), 100u);
  // The size may run a little over the capacity, so callers must not take 100 as a hard limit.
  ASSERT_LE(series.size(), 113u);
  EXPECT_EQ(series.dropped() + series.size(), 1000u);
  for (std::size_t i = 0; i < series.size(); ++i) {
    // The count of dropped samples gives back the original number: with 895 dropped, at(0) is
    // sample 895. Texts left behind or dropped out of step with their samples would show up as the
    // wrong number here.
    const auto n = static_cast<int>(series.dropped() + i);
    const watch::Sample s = series.at(i);
    EXPECT_EQ(s.time, n);
    EXPECT_EQ(s.text, n % 3 == 0 ? "text " + std::to_string(n) : std::to_string(n));
  }
}

// The companion object keeps the counter's ifIndex as its last arc: .10.2 leads to .19.2. Anything
// but a column followed by one index gives no result, and so does the discontinuity object itself,
// which must not ask for itself.
TEST(WatchPoller, InterfaceCountersBringTheirDiscontinuityTime) {
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"1.3.6.1.2.1.2.2.1.10.2", "1.3.6.1.2.1.31.1.1.1.19.2"},    // ifInOctets.2
      {"1.3.6.1.2.1.31.1.1.1.6.7", "1.3.6.1.2.1.31.1.1.1.19.7"},  // ifHCInOctets.7
      {"1.3.6.1.2.1.31.1.1.1.19.7", ""},                          // itself
      {"1.3.6.1.2.1.2.2.1.10", ""},                               // a column, no instance
      {"1.3.6.1.2.1.2.2.1.10.2.1", ""},                           // not an ifIndex
      {"1.3.6.1.2.1.1.3.0", ""},
  };
  for (const auto& [object, expected] : cases) {
    const auto got = watch::discontinuity_time_for(snmp::Oid(object));
    EXPECT_EQ(got ? got->get_printable() : "", expected) << object;
  }
}

}  // namespace
