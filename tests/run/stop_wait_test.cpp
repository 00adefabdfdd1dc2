// Stop while a request waits for its answer: every request type, over SNMPv2c
// and SNMPv3, and a table run, against a device that never answers. The wait
// ends at once: the lines already shown stay, a Get, GetNext or GetBulk ends
// with one line saying it was stopped, a walk ends as a stopped walk does.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "agents.h"
#include "recording_window.h"
#include "run/controls.h"
#include "run/run_control.h"
#include "table/table.h"
#include "test_table.h"

namespace {

using testsupport::narrow;
using testsupport::widen;

TEST(StopWait, StopEndsTheWaitOfEveryKindOfRequest) {
  struct Case {
    const char16_t* version;
    const char16_t* request_type;  // nullptr: a table run
    std::vector<std::string> lines;
  };
  const std::string stopped = "Stopped before the answer came.";
  const std::string v2c_walk = "SNMP++ snmpWalk to 127.0.0.1 SNMPV2 Retries=1 Timeout=30000ms";
  const std::string v3_walk = "SNMP++ snmpWalk to 127.0.0.1 SNMPV3 Retries=1 Timeout=30000ms";
  const std::string security = "securityName= operator, securityLevel= 2, securityModel= 3";
  const Case cases[] = {
      {u"v2c", u"Get", {"SNMP++ Get to 127.0.0.1 SNMPV2 Retries=1 Timeout=30000ms", "Community=p*******", stopped}},
      {u"v2c", u"GetNext", {"SNMP++ GetNext to 127.0.0.1 SNMPV2 Retries=1 Timeout=30000ms", "Community=p*******", stopped}},
      {u"v2c", u"GetBulk",
       {"SNMP++ GetBulk to 127.0.0.1 SNMPV2 Retries=1 Timeout=30000ms Non Reptrs=0 Max Reps=10", "Community=p*******",
        stopped}},
      {u"v2c", u"Walk", {v2c_walk, "Community=p*******"}},
      {u"v2c", nullptr, {v2c_walk, "Community=p*******"}},
      {u"v3", u"Get", {"SNMP++ Get to 127.0.0.1 SNMPV3 Retries=1 Timeout=30000ms", stopped}},
      {u"v3", u"GetNext", {"SNMP++ GetNext to 127.0.0.1 SNMPV3 Retries=1 Timeout=30000ms", stopped}},
      {u"v3", u"GetBulk",
       {"SNMP++ GetBulk to 127.0.0.1 SNMPV3 Retries=1 Timeout=30000ms Non Reptrs=0 Max Reps=10", "Community=p*******",
        stopped}},
      {u"v3", u"Walk", {v3_walk, security}},
      {u"v3", nullptr, {v3_walk, security}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(narrow(std::u16string(c.version) + u" " + (c.request_type ? c.request_type : u"table")));
    testsupport::SilentPeer peer;
    testsupport::RecordingWindow window;
    window.set_v2c_form(c.request_type ? c.request_type : u"Walk", widen(std::to_string(peer.port())));
    window.set_text(run::kOid, u"1.3.6.1.2.1.1");
    window.set_text(run::kTimeout, u"30");
    if (std::u16string(c.version) == u"v3") {
      window.set_text(run::kVersion, u"v3");
      window.set_text(run::kAuthUser, u"operator");
      window.set_text(run::kAuthPassword, u"Auth-pass-5521");
    }
    window.control().clear_stop_requested();
    if (c.request_type) {
      window.control().start_run();
    } else {
      auto shape = table::table_shape(testsupport::test_table_store(), testsupport::kTestTable);
      ASSERT_TRUE(shape);
      window.control().start_table_run(std::move(*shape), [](table::Table) {});
    }
    ASSERT_TRUE(peer.wait_datagrams(1, std::chrono::seconds(30))) << "nothing was sent";
    window.control().request_stop();
    // Far within the 2 x 30 s the wait would take.
    ASSERT_TRUE(window.wait_idle(std::chrono::seconds(20))) << "the wait went on";
    EXPECT_EQ(narrow(window.control().all_lines()), c.lines);
    EXPECT_FALSE(window.control().stop_requested()) << "the stop was reported";
    EXPECT_EQ(peer.datagrams(), 1) << "nothing more was sent";
    EXPECT_TRUE(window.failure_reasons().empty());
  }
}

// A stop that an answer reports is spent: the next wait runs its course.
TEST(StopWait, AStopReportedByAHandOverCutsNoLaterWait) {
  testsupport::SilentPeer peer;
  testsupport::RecordingWindow window;
  window.set_v2c_form(u"Walk", widen(std::to_string(peer.port())));
  window.set_text(run::kOid, u"1.3.6.1.2.1.1");
  window.set_text(run::kTimeout, u"1");
  // Stop while the walk hands its header over: that hand-over reports it.
  int hops = 0;
  window.set_hop_hook([&] {
    if (++hops == 1) window.control().request_stop();
  });
  window.control().clear_stop_requested();
  window.control().start_run();
  ASSERT_TRUE(window.wait_idle(std::chrono::seconds(30)));
  // The walk then waited its time-out and resend, as without a stop.
  EXPECT_EQ(peer.datagrams(), 2);
  const auto lines = narrow(window.control().all_lines());
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines.back(), "SNMP++ snmpWalk Error, SNMP++: SNMP request timed out");
}

}  // namespace
