// The fast walk against the scripted agent: the same lines as the plain walk
// (only the request total is its own), whatever the agent makes of many
// requests at once, of large bulk sizes, of errors and of hostile answers.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "agents.h"
#include "ops/result_lines.h"
#include "ops/run.h"
#include "recording_window.h"
#include "snmp/cancel.h"

namespace {

using Arcs = std::vector<std::uint32_t>;

const Arcs kStrings{1, 3, 6, 1, 4, 1, 99999, 1, 1};  // the agent's value-<i> objects

struct Walked {
  std::vector<std::string> lines;  // every line handed over, in order
  ops::Outcome outcome;
  int blocks = 0;
};

struct Capture final : ops::LineWriter {
  bool deliver(ops::Block& block) override {
    std::istringstream in(testsupport::narrow(block.text));
    for (std::string line; std::getline(in, line);) walked.lines.push_back(line);
    ++walked.blocks;
    return false;
  }
  void finished(const ops::Outcome& o) override { walked.outcome = o; }
  Walked walked;
};

ops::RunDescription walk_of(int port, const std::string& oid = "", const std::string& timeout = "1") {
  ops::RunDescription d;
  d.device.version = snmp::version2c;
  d.device.address = "127.0.0.1";
  d.device.port = std::to_string(port);
  d.device.timeout = timeout;
  d.device.community = "public";
  d.device.masked_community = u"p*******";
  d.request = ops::Request::walk;
  d.oid = oid;
  return d;
}

Walked run(const ops::RunDescription& d) {
  Capture sink;
  ops::run(d, sink);
  return sink.walked;
}

// The fast walk of `d`, with `subtrees` as the MIB's knowledge, keeping
// `in_flight` from the start: on loopback the agent sets the pace, and a walk
// that measures it would keep one.
Walked run_fast(ops::RunDescription d, int in_flight = ops::kFastInFlight,
                std::function<std::vector<Arcs>(const Arcs&)> subtrees = {}) {
  d.walk.fast = true;
  d.walk.max_in_flight = in_flight;
  d.walk.fixed_in_flight = true;
  d.walk.subtrees = std::move(subtrees);
  return run(d);
}

// The lines less the request total, which is each walk's own.
std::vector<std::string> comparable(std::vector<std::string> lines) {
  std::erase_if(lines, [](const std::string& l) { return l.rfind("Total # of Requests = ", 0) == 0; });
  return lines;
}

// Subtrees in the middle of the agent's strings, as a MIB could name them:
// the walk then has parts that begin and end among them.
std::vector<Arcs> string_groups(const Arcs& node) {
  if (node != kStrings) return {};
  std::vector<Arcs> groups;
  for (std::uint32_t i : {25u, 50u, 75u, 100u, 125u, 150u, 175u}) {
    Arcs a = kStrings;
    a.push_back(i);
    groups.push_back(a);
  }
  return groups;
}

int count_prefixed(const std::string& log, const std::string& prefix) {
  int n = 0;
  std::istringstream in(log);
  for (std::string line; std::getline(in, line);) n += line.rfind(prefix, 0) == 0 ? 1 : 0;
  return n;
}

// What the agent's log says each GetBulk asked for, in order.
std::vector<int> bulk_sizes(const std::string& log) {
  std::vector<int> sizes;
  std::istringstream in(log);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("getbulk ", 0) == 0) sizes.push_back(std::stoi(line.substr(8)));
  }
  return sizes;
}

TEST(FastWalk, TheLinesAreThePlainWalksWhereverItStartsAndEnds) {
  testsupport::ScriptedAgent agent("vendor_table", 200);
  struct Case {
    const char* what;
    std::string oid;
    bool subtree_only;
  };
  const Case cases[] = {
      {"the whole MIB", "", false},
      {"from the middle of the strings", "1.3.6.1.4.1.99999.1.1.60", false},
      {"a subtree", "1.3.6.1.4.1.99999.1.1", true},
      {"a table's column", "1.3.6.1.4.1.99999.2.1.3", true},
      {"after the last object", "1.3.6.1.4.1.99999.3", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ops::RunDescription d = walk_of(agent.port(), c.oid);
    d.walk.subtree_only = c.subtree_only;
    const Walked plain = run(d);
    ASSERT_GT(plain.lines.size(), 2u);
    for (int in_flight : {1, 4, 16}) {
      SCOPED_TRACE(in_flight);
      const Walked fast = run_fast(d, in_flight, string_groups);
      EXPECT_EQ(comparable(fast.lines), comparable(plain.lines));
      EXPECT_EQ(fast.outcome.walk, plain.outcome.walk);
      EXPECT_EQ(fast.outcome.result, plain.outcome.result);
    }
  }
}

// Answers that break the walk's rules end it where the plain walk ends, with
// the same lines: OIDs that do not increase, an answer without bindings, an
// end of the view in the middle of an answer.
TEST(FastWalk, HostileAnswersEndItAsThePlainWalkEnds) {
  for (const char* scenario : {"same_oid_after=30", "backwards_after=30", "no_bindings", "end_of_view_middle",
                               "more_than_ten", "backwards_after=30,vendor_table"}) {
    SCOPED_TRACE(scenario);
    testsupport::ScriptedAgent agent(scenario, 100);
    const ops::RunDescription d = walk_of(agent.port());
    const Walked plain = run(d);
    const Walked fast = run_fast(d, ops::kFastInFlight, string_groups);
    EXPECT_EQ(comparable(fast.lines), comparable(plain.lines));
    EXPECT_EQ(fast.outcome.walk, plain.outcome.walk);
  }
}

// An error in a part in the middle ends the walk there: every line before it
// (the parts before, complete, and the part's own lines up to its failed
// request), then the error line; nothing of the parts after it.
TEST(FastWalk, AnErrorInAMiddlePartEndsTheWalkThere) {
  const int objects = 200;
  testsupport::ScriptedAgent whole("vendor_table", objects);
  const Walked all = run(walk_of(whole.port()));
  // genErr once a request asks after the 8 typed objects and 110 strings.
  testsupport::ScriptedAgent agent("vendor_table,error_after=118", objects);
  const Walked fast = run_fast(walk_of(agent.port()), ops::kFastInFlight, string_groups);
  ASSERT_GE(fast.lines.size(), 3u);
  EXPECT_EQ(fast.lines.back(), "SNMP++ snmpWalk Error, SNMP: Cannot perform operation, General Error");
  const std::vector<std::string> before(fast.lines.begin(), fast.lines.end() - 1);
  ASSERT_LE(before.size(), all.lines.size());
  EXPECT_TRUE(std::equal(before.begin(), before.end(), all.lines.begin())) << "a prefix of the whole walk";
  // Header (2 lines), the typed objects and strings up to the 110th at least.
  EXPECT_GE(before.size(), 2u + 8u + 110u);
  EXPECT_LT(before.size(), 2u + 8u + objects) << "nothing of the vendor table";
  EXPECT_EQ(fast.outcome.walk, ops::WalkEnd::failed);
  EXPECT_EQ(fast.outcome.result, ops::RunOutcome::failed);
}

// tooBig makes the bulk size shrink at once, and it stays below what was too
// big; the walk's lines are the plain walk's.
TEST(FastWalk, TooBigShrinksTheBulkSize) {
  testsupport::ScriptedAgent agent("too_big_over=1200,log_requests", 300);
  ops::RunDescription d = walk_of(agent.port(), "1.3.6.1.4.1.99999.1.1");
  d.walk.max_repetitions = 64;
  d.walk.subtree_only = true;
  const Walked fast = run_fast(d, 1);
  EXPECT_EQ(fast.outcome.walk, ops::WalkEnd::end_of_view);
  d.walk.max_repetitions = 10;
  EXPECT_EQ(comparable(fast.lines), comparable(run(d).lines));
  const std::vector<int> sizes = bulk_sizes(agent.log());
  ASSERT_GE(sizes.size(), 3u);
  EXPECT_EQ(sizes.front(), 64);
  EXPECT_EQ(sizes[1], 32) << "halved at once";
  EXPECT_LT(*std::max_element(sizes.begin() + 1, sizes.end()), 64) << "never as large again";
}

// A bulk size grows while answers come back complete, up to what the device
// has shown it sends at the most (an answer cut short).
TEST(FastWalk, TheBulkSizeGrowsUpToWhatTheDeviceSends) {
  testsupport::ScriptedAgent agent("max_bindings=50,log_requests", 1000);
  ops::RunDescription d = walk_of(agent.port(), "1.3.6.1.4.1.99999.1.1");
  d.walk.subtree_only = true;
  const Walked fast = run_fast(d, 1);
  d.walk.max_repetitions = 10;
  EXPECT_EQ(comparable(fast.lines), comparable(run(d).lines));
  const std::vector<int> sizes = bulk_sizes(agent.log());
  ASSERT_GE(sizes.size(), 5u);
  EXPECT_EQ(std::vector<int>(sizes.begin(), sizes.begin() + 4), (std::vector<int>{10, 20, 40, 80}));
  EXPECT_EQ(sizes[4], 50) << "cut short at 50: no more than that is asked";
  EXPECT_EQ(*std::max_element(sizes.begin() + 4, sizes.end()), 50);
}

// An agent that works on one request at a time and drops what comes
// meanwhile still gets a complete walk: the walk keeps fewer in flight.
TEST(FastWalk, AnAgentThatAnswersOneAtATimeGetsACompleteWalk) {
  testsupport::ScriptedAgent agent("one_at_a_time,slow_ms=20,max_bindings=10,log_requests,vendor_table", 150);
  const ops::RunDescription d = walk_of(agent.port());
  const Walked fast = run_fast(d, ops::kFastInFlight, string_groups);
  const std::string log = agent.log();
  EXPECT_GE(count_prefixed(log, "dropped "), 1) << "the agent did drop requests";
  testsupport::ScriptedAgent calm("vendor_table", 150);
  EXPECT_EQ(comparable(fast.lines), comparable(run(walk_of(calm.port())).lines));
  EXPECT_EQ(fast.outcome.walk, ops::WalkEnd::end_of_view);
  // Once it keeps one in flight nothing more is dropped: the drops are few
  // and all early on.
  const std::size_t last_drop = log.rfind("dropped ");
  ASSERT_NE(last_drop, std::string::npos);
  EXPECT_LE(count_prefixed(log, "dropped "), 10) << log;
  EXPECT_GE(count_prefixed(log.substr(last_drop), "get"), 20) << log;
}

// Behind a link's delay each step up in flight brings the objects in faster:
// the walk measures that and takes as many as allowed, never more.
TEST(FastWalk, BehindASlowLinkItTakesMoreInFlight) {
  testsupport::ScriptedAgent agent("link_ms=20,max_bindings=10,log_requests,vendor_table", 300);
  ops::RunDescription d = walk_of(agent.port());
  d.walk.fast = true;
  d.walk.subtrees = string_groups;
  const Walked fast = run(d);
  testsupport::ScriptedAgent calm("vendor_table", 300);
  EXPECT_EQ(comparable(fast.lines), comparable(run(walk_of(calm.port())).lines));
  int most = 0;  // answers on their way when a request came: the requests in flight before it
  std::istringstream in(agent.log());
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("held ", 0) == 0) most = std::max(most, std::stoi(line.substr(5)));
  }
  EXPECT_EQ(most + 1, ops::kFastInFlight) << agent.log();
}

// Stop ends every part at once, within one time-out: here the agent has
// fallen silent with requests in flight and a time-out of 30 s.
TEST(FastWalk, StopEndsEveryPartAtOnce) {
  testsupport::ScriptedAgent agent("stop_after=3,vendor_table", 200);
  ops::RunDescription d = walk_of(agent.port(), "", "30");
  d.cancel = snmp::Cancel::make();
  ASSERT_NE(d.cancel, nullptr);
  // Requests have waited 20 ms: Stop.
  d.idle = [cancel = d.cancel] { cancel->trigger(); };
  const Walked fast = run_fast(d, ops::kFastInFlight, string_groups);
  EXPECT_EQ(fast.outcome.walk, ops::WalkEnd::stopped);
  EXPECT_EQ(fast.outcome.result, ops::RunOutcome::stopped);
  for (const std::string& line : fast.lines) {
    EXPECT_EQ(line.find("Error"), std::string::npos) << line;
    EXPECT_EQ(line.find("Total"), std::string::npos) << line;
  }
}

// A device that falls silent in the middle of the walk fails it with the
// time-out's line after the lines before, without a storm of resends.
TEST(FastWalk, ADeviceThatFallsSilentFailsItWithoutAStormOfResends) {
  testsupport::ScriptedAgent whole("vendor_table", 300);
  const Walked all = run(walk_of(whole.port()));
  testsupport::ScriptedAgent agent("stop_after=6,log_requests,vendor_table", 300);
  const Walked fast = run_fast(walk_of(agent.port()), ops::kFastInFlight, string_groups);
  ASSERT_GE(fast.lines.size(), 3u);
  EXPECT_EQ(fast.lines.back(), "SNMP++ snmpWalk Error, SNMP++: SNMP request timed out");
  const std::vector<std::string> before(fast.lines.begin(), fast.lines.end() - 1);
  ASSERT_LE(before.size(), all.lines.size());
  EXPECT_TRUE(std::equal(before.begin(), before.end(), all.lines.begin())) << "a prefix of the whole walk";
  // What went out after the silence began: the requests in flight then, and
  // fewer and fewer of them again, never more than the cap at once.
  EXPECT_LE(count_prefixed(agent.log(), "ignored"), 3 * ops::kFastInFlight) << agent.log();
  EXPECT_EQ(fast.outcome.walk, ops::WalkEnd::failed);
}

// A device that never answers fails the walk as the plain walk fails, after
// the first request's time-out and its one resend.
TEST(FastWalk, ASilentDeviceFailsItAsThePlainWalk) {
  testsupport::SilentPeer silent;
  const ops::RunDescription d = walk_of(silent.port());
  const Walked fast = run_fast(d);
  ASSERT_FALSE(fast.lines.empty());
  EXPECT_EQ(fast.lines.back(), "SNMP++ snmpWalk Error, SNMP++: SNMP request timed out");
  EXPECT_EQ(silent.datagrams(), 2);
  EXPECT_EQ(fast.outcome.walk, ops::WalkEnd::failed);
}

}  // namespace
