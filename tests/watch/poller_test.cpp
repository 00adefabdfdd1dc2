// The poller against agents: the tests' own (values that follow a plan) for
// exact rates and gaps, and snmpd for real counters over v2c and v3.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "watch/poller.h"
#include "watch_plan.h"

namespace {

using namespace std::chrono_literals;
using watch::Note;
using watch::ValueKind;

// Runs watch::Poller against real agents on loopback and checks the polls it hands over. A test
// starts an agent, then a Collector, then a Poller that is given the collector's sink, and waits
// for a number of polls before it reads them. That order of declaration matters: locals are
// destroyed in reverse, so the poller goes before the collector it writes to and the agent it
// asks. The scripted agent serves one plan step per poll, which makes rates, gaps and restarts
// predictable.
const char* const kA = "1.3.6.1.4.1.99999.2.1.0";
const char* const kB = "1.3.6.1.4.1.99999.2.2.0";
const char* const kG = "1.3.6.1.4.1.99999.2.3.0";

// The false flag asks for the OID as a single instance; true, as in the snmpd test, has a column
// expanded into its instances.
std::vector<watch::Watched> objects(std::initializer_list<const char*> oids) {
  std::vector<watch::Watched> out;
  for (const char* oid : oids) out.push_back({snmp::Oid(oid), false});
  return out;
}

// A rate times the time between its two answers: the counter's rise.
double rise(const watch::Poll& before, const watch::Poll& after, std::size_t i) {
  // ASSERT_ cannot be used in a function that returns a value, so a missing rate is recorded as a
  // failure here and value_or(0) lets the arithmetic go on.
  EXPECT_TRUE(after.samples[i].rate.has_value());
  // Polls do not arrive exactly one second apart; multiplying by the measured time cancels that
  // jitter and leaves a whole number to compare.
  return after.samples[i].rate.value_or(0) * (after.samples[i].time - before.samples[i].time);
}

TEST(WatchPoller, ScriptedCountersGiveExactRatesAndGaps) {
  // The values of a step stand in the order of the objects. "silent" leaves a poll unanswered, a
  // falling uptime plays a restart, and null makes the object a missing instance.
  watchtest::WatchAgent agent(std::string(R"({"objects": [[")") + kA + R"(", "Counter32"], [")" + kB +
                              R"(", "Counter64"], [")" + kG + R"(", "Gauge32"]],
      "steps": [{"uptime": 100, "values": [4294967000, 18446744073709551000, 5]},
                {"uptime": 200, "values": [200, 100, 6]},
                "silent",
                {"uptime": 400, "values": [1200, 1100, 7]},
                {"uptime": 50, "values": [10, 10, 8]},
                {"uptime": 150, "values": [1010, 2010, null]}]})");
  watchtest::Collector collector(6);
  watch::Poller poller(watchtest::v2c_target(agent.port()), objects({kA, kB, kG}), 1s, collector.sink());
  ASSERT_TRUE(collector.wait_for(6, 30s)) << agent.log();
  const std::vector<watch::Poll> p = collector.polls();
  for (std::size_t n = 0; n < p.size(); ++n) {
    // Numbers start at 1 and the unanswered poll takes one too, so the indices below match the
    // plan's steps.
    ASSERT_EQ(p[n].number, n + 1);
    ASSERT_EQ(p[n].samples.size(), 3u);
    ASSERT_EQ(p[n].objects->at(2).get_printable(), kG);
  }
  // The first values: no rate yet; a gauge is a value.
  EXPECT_EQ(p[0].samples[0].text, "4294967000");
  EXPECT_EQ(p[0].samples[0].note, Note::first);
  EXPECT_EQ(p[0].samples[1].kind, ValueKind::counter64);
  EXPECT_EQ(p[0].samples[2].kind, ValueKind::gauge32);
  EXPECT_FALSE(p[0].samples[2].rate);
  // Both counters wrap once.
  EXPECT_NEAR(rise(p[0], p[1], 0), 496, 1e-6);
  // 2^64 - 18446744073709551000 is 616, and 100 more gives 716; for the 32-bit counter it is 296 +
  // 200 = 496. The difference has to be taken in integers, since doubles just below 2^64 are 2048
  // apart.
  EXPECT_NEAR(rise(p[0], p[1], 1), 716, 1e-6);
  // No answer: a gap with its reason, never a zero.
  EXPECT_EQ(p[2].error, "SNMP++: SNMP request timed out (-5)");
  // The poll still has a sample for each object, so a series keeps its place for the gap.
  for (const watch::Sample& s : p[2].samples) {
    EXPECT_EQ(s.kind, ValueKind::none);
    EXPECT_EQ(s.text, p[2].error);
    EXPECT_FALSE(s.rate);
  }
  // After the gap the counters start afresh.
  EXPECT_TRUE(p[3].error.empty());
  // The counter went from 200 to 1200 across the silent step, yet no rate is made from values on
  // both sides of a gap.
  EXPECT_EQ(p[3].samples[0].note, Note::first);
  EXPECT_EQ(p[3].samples[1].note, Note::first);
  EXPECT_EQ(p[3].samples[2].text, "7");
  // sysUpTime went back: a restart, no spike.
  EXPECT_EQ(p[4].samples[0].note, Note::restart);
  EXPECT_EQ(p[4].samples[1].note, Note::restart);
  EXPECT_FALSE(p[4].samples[0].rate);
  // The restart poll is the new baseline: 1010 - 10 here, 2010 - 10 for the 64-bit counter.
  EXPECT_NEAR(rise(p[4], p[5], 0), 1000, 1e-6);
  EXPECT_NEAR(rise(p[4], p[5], 1), 2000, 1e-6);
  EXPECT_EQ(p[5].samples[2].kind, ValueKind::none);
  EXPECT_EQ(p[5].samples[2].text, "noSuchInstance");
  // Every sample's time is when its answer arrived, one interval or so apart.
  for (std::size_t n = 1; n < p.size(); ++n) EXPECT_GT(p[n].samples[0].time, p[n - 1].samples[0].time);
}

// Seven objects against an agent that takes three bindings at most need at least three requests,
// whose answers must come back together as one poll.
TEST(WatchPoller, AGetTooBigForTheDeviceIsSplit) {
  std::string plan = R"({"max_bindings": 3, "objects": [)";
  std::vector<watch::Watched> watched;
  for (int i = 1; i <= 7; ++i) {
    const std::string oid = "1.3.6.1.4.1.99999.3." + std::to_string(i) + ".0";
    plan += (i > 1 ? "," : "") + std::string("[\"") + oid + "\", \"Gauge32\"]";
    watched.push_back({snmp::Oid(oid), false});
  }
  plan += R"(], "steps": [{"uptime": 1, "values": [1, 2, 3, 4, 5, 6, 7]}]})";
  watchtest::WatchAgent agent(plan);
  watchtest::Collector collector(2);
  watch::Poller poller(watchtest::v2c_target(agent.port()), watched, 1s, collector.sink());
  ASSERT_TRUE(collector.wait_for(2, 20s)) << agent.log();
  // The plan has one step but two polls are read, so the last step is served again. Values 1 to 7
  // in order show that the split requests were joined in the order of the watched list.
  for (const watch::Poll& poll : collector.polls()) {
    EXPECT_EQ(poll.error, "");
    for (int i = 0; i < 7; ++i) EXPECT_EQ(poll.samples[static_cast<std::size_t>(i)].text, std::to_string(i + 1));
  }
}

// An SNMPv1 agent refuses the whole request when one object is missing. The missing one is put
// first, so the value of kA can come only from asking again without it.
TEST(WatchPoller, OverV1AMissingObjectIsAGapAndTheRestIsAskedAgain) {
  watchtest::WatchAgent agent(std::string(R"({"objects": [[")") + kA + R"(", "Counter32"]],
      "steps": [{"uptime": 100, "values": [17]}]})");
  watch::Target target = watchtest::v2c_target(agent.port());
  target.version = watch::Version::v1;
  watchtest::Collector collector(1);
  watch::Poller poller(target, objects({"1.3.6.1.4.1.99999.9.9.0", kA}), 1s, collector.sink());
  ASSERT_TRUE(collector.wait_for(1, 20s)) << agent.log();
  // polls() returns a copy that dies at the end of this statement, so the poll is copied out; a
  // reference to front() would dangle.
  const watch::Poll p = collector.polls().front();
  EXPECT_EQ(p.error, "");
  EXPECT_EQ(p.samples[0].kind, ValueKind::none);
  EXPECT_EQ(p.samples[0].text, "SNMP: Variable does not exist (2)");
  EXPECT_EQ(p.samples[1].text, "17");
}

TEST(WatchPoller, StopReturnsWhileARequestIsOnItsWayAndNothingIsHandedOverAfter) {
  watchtest::WatchAgent agent(std::string(R"({"objects": [[")") + kA + R"(", "Counter32"]],
      "steps": [{"uptime": 100, "values": [17]}, "silent"]})");
  watch::Target target = watchtest::v2c_target(agent.port());
  // A longer timeout keeps the unanswered request pending while the test calls stop() and looks at
  // the state right after it.
  target.timeout_seconds = 2;
  // With no limit the collector does not end the polling, so the end seen below comes from stop().
  watchtest::Collector collector;
  watch::Poller poller(target, objects({kA}), 1s, collector.sink());
  ASSERT_TRUE(collector.wait_for(1, 20s)) << agent.log();
  // The second request has reached the agent, which will not answer it.
  for (int i = 0; i < 200 && agent.log().find("step 1") == std::string::npos; ++i) std::this_thread::sleep_for(50ms);
  // The loop above gives up after 200 waits of 50 ms, about 10 seconds; this tells that apart from
  // having found the step.
  ASSERT_NE(agent.log().find("step 1"), std::string::npos);
  poller.stop();
  EXPECT_FALSE(poller.wait_finished(0ms));  // still waiting for the answer
  // Reading the count before the poller has finished would prove nothing, as the pending request
  // could still be handed over.
  EXPECT_TRUE(poller.wait_finished(20s));
  // The request that was pending at the stop leaves no poll behind, not even a gap with a timeout.
  EXPECT_EQ(collector.polls().size(), 1u);
}

TEST(WatchPoller, PauseSendsNothingAndCountersStartAfreshAfter) {
  watchtest::WatchAgent agent(std::string(R"({"objects": [[")") + kA + R"(", "Counter32"]],
      "steps": [{"uptime": 100, "values": [10]}, {"uptime": 200, "values": [20]},
                {"uptime": 300, "values": [30]}]})");
  watchtest::Collector collector;
  watch::Poller poller(watchtest::v2c_target(agent.port()), objects({kA}), 1s, collector.sink());
  ASSERT_TRUE(collector.wait_for(1, 20s)) << agent.log();
  poller.set_paused(true);
  EXPECT_TRUE(poller.paused());
  // Whatever poll was under way when the pause came, none follows it.
  const std::size_t before = collector.polls().size();
  // One poll already under way may still arrive, making before + 1; a second one would mean that
  // polling went on.
  EXPECT_FALSE(collector.wait_for(before + 2, 2s));
  poller.set_paused(false);
  ASSERT_TRUE(collector.wait_for(before + 2, 20s));
  const auto p = collector.polls();
  // The paused time is not averaged into a rate: the baseline is taken afresh, and the next poll
  // has the first rate.
  EXPECT_EQ(p[before].samples[0].note, Note::first);
  EXPECT_TRUE(p[before + 1].samples[0].rate.has_value());
}

// snmpd's loopback interface (ifIndex 1 on Linux) over v2c and over v3.
TEST(WatchPoller, SnmpdCountersAndAColumnOverV2cAndV3) {
  testsupport::SnmpdAgent agent;
  // Starts from the v2c target to keep its address and timeout; only the version and the v3
  // credentials differ.
  watch::Target v3 = watchtest::v2c_target(agent.port());
  v3.version = watch::Version::v3;
  v3.user = "sha_aes";
  v3.auth_protocol = "SHA1";
  v3.auth_password = "auth-pass-sha_aes";
  v3.priv_protocol = "AES128";
  v3.priv_password = "priv-pass-sha_aes";
  for (const watch::Target& target : {watchtest::v2c_target(agent.port()), v3}) {
    SCOPED_TRACE(target.version == watch::Version::v3 ? "v3" : "v2c");
    // Two polls, because a counter has no rate before its second value.
    watchtest::Collector collector(2);
    std::vector<watch::Watched> watched = {{snmp::Oid("1.3.6.1.2.1.2.2.1.10"), true},
                                           {snmp::Oid("1.3.6.1.2.1.2.2.1.16.1"), false}};
    watch::Poller poller(target, watched, 1s, collector.sink());
    ASSERT_TRUE(collector.wait_for(2, 20s)) << agent.log();
    const auto p = collector.polls();
    ASSERT_EQ(p[1].error, "");
    // The column brought every interface's ifInOctets, loopback first.
    const auto& oids = *p[1].objects;
    // At least one instance from the column, plus the single object watched beside it.
    ASSERT_GE(oids.size(), 2u);
    // Objects keep the order of the watched list, with the column's instances standing where the
    // column stood.
    EXPECT_EQ(oids.front().get_printable(), "1.3.6.1.2.1.2.2.1.10.1");
    EXPECT_EQ(oids.back().get_printable(), "1.3.6.1.2.1.2.2.1.16.1");
    for (std::size_t i = 0; i < oids.size(); ++i) {
      EXPECT_EQ(p[1].samples[i].kind, ValueKind::counter32) << oids[i].get_printable();
      ASSERT_TRUE(p[1].samples[i].rate.has_value());
      EXPECT_GE(*p[1].samples[i].rate, 0);
    }
    // Each object named by its interface, as the device calls it (snmpd's
    // ifName where it serves ifXTable, else ifDescr): the loopback is "lo".
    ASSERT_NE(p[1].interface_names, nullptr);
    // Names run parallel to the objects, so one index serves both.
    ASSERT_EQ(p[1].interface_names->size(), oids.size());
    EXPECT_EQ(p[1].interface_names->front(), "lo");
    EXPECT_EQ(p[1].interface_names->back(), "lo");
    for (const std::string& name : *p[1].interface_names) EXPECT_FALSE(name.empty());
  }
}

// A scalar outside the interface tables leaves the pointer null instead of giving a list of empty
// names; a reader must test it before use.
TEST(WatchPoller, ObjectsOfNoInterfaceHaveNoInterfaceName) {
  testsupport::SnmpdAgent agent;
  watchtest::Collector collector(1);
  watch::Poller poller(watchtest::v2c_target(agent.port()), objects({"1.3.6.1.2.1.1.3.0"}), 1s, collector.sink());
  ASSERT_TRUE(collector.wait_for(1, 20s)) << agent.log();
  EXPECT_EQ(collector.polls()[0].interface_names, nullptr);
}

}  // namespace
