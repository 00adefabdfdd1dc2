// The four SNMPv2c workers against net-snmp's agent; net-snmp's own tools
// say what the agent holds.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "agents.h"
#include "ops/v2c/workers.h"
#include "v2c_capture.h"

namespace {

using opstest::binding_oids;
using opstest::lines_of;
using opstest::run_v2c;

// One agent, started before the first test and stopped after the last, serves them all. Its
// limited view keeps a walk to the end short and makes that end a known place, so whole walks can
// be compared object by object.
class V2cSnmpd : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    testsupport::SnmpdOptions options;
    options.limited_view = true;  // system and interfaces only
    agent_ = std::make_unique<testsupport::SnmpdAgent>(options);
  }
  static void TearDownTestSuite() { agent_.reset(); }

  static std::string port() { return std::to_string(agent_->port()); }

  // The OIDs of the objects net-snmp's snmpbulkwalk finds under `root`, in
  // order (not its closing "No more variables" line for the end of the view).
  static std::vector<std::string> reference_oids(const std::string& root) {
    // One retry, a two-second timeout and ten repetitions per request; the repetitions affect the
    // number of round trips, not which objects are found.
    return testsupport::snmpbulkwalk_oids({"-v2c", "-c", "public", "-r1", "-t2", "-Cr10", agent_->address(), root});
  }

  static std::unique_ptr<testsupport::SnmpdAgent> agent_;
};
std::unique_ptr<testsupport::SnmpdAgent> V2cSnmpd::agent_;

TEST_F(V2cSnmpd, GetOfSysDescrWritesHeaderCommunityNumberBindingAndSyntax) {
  const auto c = run_v2c(&ops::run_get, "127.0.0.1", port(), "1.3.6.1.2.1.1.1.0");
  EXPECT_EQ(c.texts(), (std::vector<std::string>{
                           "SNMP++ Get to 127.0.0.1 SNMPV2 Retries=1 Timeout=1000ms\n"
                           " Community=p*******\n"
                           "VB nr: 0\n"
                           "Oid = 1.3.6.1.2.1.1.1.0  Value = Test agent for the SNMP browser\n"
                           "Syntax = 4\n"}));
  EXPECT_EQ(c.finish_calls, 1);
}

TEST_F(V2cSnmpd, GetNextOfSysDescrGivesSysDescrInstance) {
  // The column OID ends in .1, and its first successor is the instance .1.0. The timeout of "2" is
  // in seconds and shows in the header as 2000ms.
  const auto c = run_v2c(&ops::run_get_next, "127.0.0.1", port(), "1.3.6.1.2.1.1.1", "2", 0, "public", u"*******");
  EXPECT_EQ(c.texts(), (std::vector<std::string>{
                           "SNMP++ GetNext to 127.0.0.1 SNMPV2 Retries=1 Timeout=2000ms\n"
                           " Community=*******\n"
                           "Oid = 1.3.6.1.2.1.1.1.0  Value = Test agent for the SNMP browser\n"}));
}

TEST_F(V2cSnmpd, GetBulkGivesTheTenNextObjects) {
  const auto c = run_v2c(&ops::run_get_bulk, "127.0.0.1", port(), "1.3.6.1.2.1.1");
  ASSERT_EQ(c.blocks.size(), 1u);
  const auto lines = lines_of(c.text());
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0], "SNMP++ GetBulk to 127.0.0.1 SNMPV2 Retries=1 Timeout=1000ms Non Reptrs=0 Max Reps=10");
  EXPECT_EQ(lines[1], " Community=p*******");
  // snmpbulkwalk stops at the end of its root, while GetBulk runs on past the system group. The
  // reference therefore starts one level higher; system is the first group in the view, so both
  // lists begin with the same object.
  auto reference = reference_oids("1.3.6.1.2.1");
  ASSERT_GE(reference.size(), 10u);
  // Cut to the header's Max Reps=10. Without the size check above, resize would pad a short list
  // with empty strings.
  reference.resize(10);
  EXPECT_EQ(binding_oids(c.text()), reference);
}

TEST_F(V2cSnmpd, WalkRunsPastTheSubtreeToTheEndOfTheView) {
  const auto c = run_v2c(&ops::run_walk, "127.0.0.1", port(), "1.3.6.1.2.1.1");
  const auto reference = reference_oids("1.3.6.1.2.1");  // the whole view, all of it after the start
  ASSERT_GT(reference.size(), 30u);
  ASSERT_GE(c.blocks.size(), 3u);
  EXPECT_EQ(c.texts()[0], "SNMP++ snmpWalk to 127.0.0.1 SNMPV2 Retries=1 Timeout=1000ms\n Community=p*******\n");
  EXPECT_EQ(binding_oids(c.text()), reference);
  // One block per answer, as each arrived: no block holds more than ten bindings.
  for (std::size_t i = 1; i < c.blocks.size(); ++i) EXPECT_LE(binding_oids(c.texts()[i]).size(), 10u);
  const auto last = lines_of(c.texts().back());
  ASSERT_GE(last.size(), 3u);
  EXPECT_EQ(last[last.size() - 3], "End of MIB Reached");
  // The first block is the header and every later one is an answer: 5 blocks mean 4 requests.
  EXPECT_EQ(last[last.size() - 2], "Total # of Requests = " + std::to_string(c.blocks.size() - 1));
  // The worker's total is one more than the bindings it writes, so 42 listed objects give 43.
  EXPECT_EQ(last.back(), "Total # of Objects  = " + std::to_string(reference.size() + 1));
  EXPECT_EQ(c.finish_calls, 1);
  EXPECT_FALSE(c.call_after_finish);
}

TEST_F(V2cSnmpd, EmptyOidWalksTheWholeView) {
  const auto c = run_v2c(&ops::run_walk, "127.0.0.1", port(), "");
  // Root "1" lies above everything the agent serves, so the reference covers the whole view, as
  // the empty OID should.
  EXPECT_EQ(binding_oids(c.text()), reference_oids("1"));
  EXPECT_NE(c.texts().back().find("End of MIB Reached\n"), std::string::npos);
}

}  // namespace
