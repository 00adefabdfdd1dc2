// The SNMPv2c workers against the scripted agent: answers a real agent does
// not give.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "agents.h"
#include "ops/v2c/workers.h"
#include "v2c_capture.h"

namespace {

using opstest::binding_oids;
using opstest::lines_of;
using opstest::run_v2c;

// str_oid(2) is this prefix with ".2.0" added. The objects start at 1, so str_oid(0) serves as a
// starting point just before the first of them.
const std::string kStrings = "1.3.6.1.4.1.99999.1.1";  // value-<i> objects
std::string str_oid(int i) { return kStrings + "." + std::to_string(i) + ".0"; }
std::string str_line(int i) { return "Oid = " + str_oid(i) + "  Value = value-" + std::to_string(i); }

std::vector<std::string> after_header(const opstest::Captured& c, std::size_t header_lines = 2) {
  auto lines = lines_of(c.text());
  // The limit by lines.size() keeps the erase inside the vector when a run wrote fewer lines than
  // the header has; the result is then empty and the comparison fails cleanly.
  lines.erase(lines.begin(), lines.begin() + static_cast<long>(std::min(header_lines, lines.size())));
  return lines;
}

struct ScriptCase {
  const char* scenario;
  ops::V2cWorker worker;
  std::string oid;
  std::vector<std::string> lines;  // after the header and community lines
};

TEST(V2cScripted, OneShotWorkersWriteWhatTheAnswerHolds) {
  // The workers treat the same answer differently. With no bindings, Get and GetBulk write nothing
  // after the header, but GetNext writes an error line. At the end of the view GetNext prints an
  // empty value, while GetBulk prints "End of MIB view." and goes on with the bindings behind it.
  // Syntax 128 is noSuchObject and 129 noSuchInstance: an extra ".7" under an existing object
  // gives 129, an unknown branch 128.
  const ScriptCase cases[] = {
      {"no_bindings", &ops::run_get, str_oid(1), {}},
      {"no_bindings", &ops::run_get_next, str_oid(1), {"SNMP++ GetNext Error, empty answer: no variable bindings"}},
      {"no_bindings", &ops::run_get_bulk, str_oid(1), {}},
      {"no_such_instance_and_null", &ops::run_get, str_oid(1),
       {"VB nr: 0", "Oid = " + str_oid(1) + "  Value = ", "Syntax = 129", "Exception: 129 occured.", "VB nr: 1",
        "Oid = " + str_oid(1) + "  Value = ", "Syntax = 5"}},
      {"normal", &ops::run_get, str_oid(2) + ".7",
       {"VB nr: 0", "Oid = " + str_oid(2) + ".7  Value = ", "Syntax = 129", "Exception: 129 occured."}},
      {"normal", &ops::run_get, "1.3.6.1.4.1.1", {"VB nr: 0", "Oid = 1.3.6.1.4.1.1  Value = ", "Syntax = 128",
                                                  "Exception: 128 occured."}},
      {"normal", &ops::run_get, str_oid(3), {"VB nr: 0", str_line(3), "Syntax = 4"}},
      {"normal", &ops::run_get_next, str_oid(20), {"Oid = " + str_oid(20) + "  Value = "}},  // endOfMibView
      {"two_bindings", &ops::run_get_next, str_oid(1), {str_line(2)}},
      {"end_of_view_middle", &ops::run_get_bulk, str_oid(0),
       {str_line(1), str_line(2), str_line(3), "Oid = " + str_oid(4) + "  End of MIB view.", str_line(5),
        str_line(6)}},
      {"normal", &ops::run_get_bulk, str_oid(17),
       {str_line(18), str_line(19), str_line(20), "Oid = " + str_oid(20) + "  End of MIB view."}},
      {"error_status=2", &ops::run_get, str_oid(1), {"SNMP++ Get Error, SNMP: Variable does not exist (2)"}},
      {"error_status=5", &ops::run_get_next, str_oid(1),
       {"SNMP++ GetNext Error, SNMP: Cannot perform operation, General Error (5)"}},
      {"error_status=2", &ops::run_get_bulk, str_oid(1), {"SNMP++ GetBulk Error, SNMP: Variable does not exist"}},
      {"wrong_id_first", &ops::run_get, str_oid(4), {"VB nr: 0", str_line(4), "Syntax = 4"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.scenario) + " " + c.oid);
    // A new agent for each row, so that no scenario state carries over; it must outlive the run
    // below.
    testsupport::ScriptedAgent agent(c.scenario);
    const auto captured = run_v2c(c.worker, "127.0.0.1", std::to_string(agent.port()), c.oid);
    // Errors included, a one-shot worker hands everything over in one block, header and community
    // line with it.
    EXPECT_EQ(captured.blocks.size(), 1u);
    EXPECT_EQ(after_header(captured), c.lines);
    EXPECT_EQ(captured.finish_calls, 1);
  }
}

// The request asks for at most 10 repetitions, yet the answer holds 15 bindings. The worker has to
// go by what the answer holds, not by what it asked for.
TEST(V2cScripted, GetBulkWritesEveryBindingOfALongAnswer) {
  testsupport::ScriptedAgent agent("more_than_ten");
  const auto c = run_v2c(&ops::run_get_bulk, "127.0.0.1", std::to_string(agent.port()), str_oid(0));
  std::vector<std::string> expected;
  for (int i = 1; i <= 15; ++i) expected.push_back(str_line(i));
  EXPECT_EQ(after_header(c), expected);
}

TEST(V2cScripted, ValuesOfEveryTypePrintAsTheEngineGivesThem) {
  // With no string objects only the 8 typed ones are left, so they and the end of the view fit
  // into a single answer of at most 10 bindings.
  testsupport::ScriptedAgent agent("normal", 0);
  const auto c = run_v2c(&ops::run_walk, "127.0.0.1", std::to_string(agent.port()), "1.3.6.1.4.1.99999");
  const std::string p = "Oid = 1.3.6.1.4.1.99999.1.0.";
  // The total of 9 is the 8 values plus the end-of-view binding. The last value holds bytes that
  // do not print, so it appears as a padded hex dump with dots; that text brings its own line
  // feed, and with the one that ends the binding line this leaves an empty line.
  EXPECT_EQ(c.texts(), (std::vector<std::string>{
                           "SNMP++ snmpWalk to 127.0.0.1 SNMPV2 Retries=1 Timeout=1000ms\n Community=p*******\n",
                           p + "1.0  Value = -42\n" +                              //
                               p + "2.0  Value = 4294967295\n" +                   //
                               p + "3.0  Value = 123456\n" +                       //
                               p + "4.0  Value = 1 day 0:00:00.00\n" +             //
                               p + "5.0  Value = 18446744073709551615\n" +         //
                               p + "6.0  Value = 192.0.2.1\n" +                    //
                               p + "7.0  Value = 1.3.6.1.2.1.1.1.0\n" +            //
                               p + "8.0  Value =   00 01 7F 80 FE FF" + std::string(30, ' ') + "    ......\n\n" +
                               "End of MIB Reached\nTotal # of Requests = 1\nTotal # of Objects  = 9\n"}));
}

TEST(V2cScripted, WalkEndsAtEndOfViewWithItsTotals) {
  const std::string end = "End of MIB Reached\nTotal # of Requests = ";
  struct Case {
    const char* name;
    const char* scenario;
    int objects;
    std::string oid;
    std::size_t blocks;  // the header's included
    std::string last_block;
  };
  // The end-of-view binding is counted as an object though it is not written as one: 8 + 45 + 1 =
  // 54, 3 + 1 = 4, and 1 when nothing follows the start. In the first row five full answers carry
  // 50 objects, the 8 typed ones and strings 1 to 42, so the last block begins at 43; with the
  // header that makes 1 + 5 + 1 = 7 blocks.
  const Case cases[] = {
      // 8 typed and 45 string objects: five full answers, then 3 and the end.
      {"end in the sixth answer", "normal", 45, "1.3.6.1.4.1.99999", 7,
       str_line(43) + "\n" + str_line(44) + "\n" + str_line(45) + "\n" + end + "6\nTotal # of Objects  = 54\n"},
      // The bindings after the end are neither written nor counted.
      {"end in the middle of an answer", "end_of_view_middle", 20, str_oid(0), 2,
       str_line(1) + "\n" + str_line(2) + "\n" + str_line(3) + "\n" + end + "1\nTotal # of Objects  = 4\n"},
      {"start after the last object", "normal", 20, str_oid(20), 2, end + "1\nTotal # of Objects  = 1\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::ScriptedAgent agent(c.scenario, c.objects);
    const auto captured = run_v2c(&ops::run_walk, "127.0.0.1", std::to_string(agent.port()), c.oid);
    // An ASSERT, because the lines below index the blocks and read the last one.
    ASSERT_EQ(captured.blocks.size(), c.blocks);
    // Covers the blocks between the header and the last one, each a full answer of 10; with only
    // two blocks the loop does not run.
    for (std::size_t b = 1; b + 1 < c.blocks; ++b) EXPECT_EQ(binding_oids(captured.texts()[b]).size(), 10u) << b;
    EXPECT_EQ(captured.texts().back(), c.last_block);
    EXPECT_EQ(captured.finish_calls, 1);
  }
}

TEST(V2cScripted, AnAnswerWithoutBindingsEndsTheWalkWithItsErrorLine) {
  // Asking again would get the same again: the walk ends at once.
  testsupport::ScriptedAgent agent("no_bindings");
  // The stop at the sixth block is a safety net: a walk that kept writing blocks for such answers
  // would end there and fail the count below, where it might otherwise run on without end.
  const auto c = run_v2c(&ops::run_walk, "127.0.0.1", std::to_string(agent.port()), str_oid(1), "1", 6);
  ASSERT_EQ(c.blocks.size(), 2u);
  EXPECT_EQ(c.texts()[1], "SNMP++ snmpWalk Error, empty answer: no variable bindings\n");
  EXPECT_EQ(c.finish_calls, 1);
  EXPECT_FALSE(c.call_after_finish);
}

TEST(V2cScripted, WalkStopsAfterTheBlockInFlightWithoutTotals) {
  testsupport::ScriptedAgent agent("normal", 100);
  // Block 1 is the header and blocks 2 and 3 are answers, so a stop at the third leaves 2 x 10 =
  // 20 bindings written, out of more than 100 objects.
  const auto c = run_v2c(&ops::run_walk, "127.0.0.1", std::to_string(agent.port()), "1.3.6.1.4.1.99999", "1", 3);
  ASSERT_EQ(c.blocks.size(), 3u);
  EXPECT_EQ(binding_oids(c.text()).size(), 20u);
  // The totals belong to a walk that reached the end of the view; a stopped one must not print
  // them.
  EXPECT_EQ(c.text().find("Total"), std::string::npos);
  EXPECT_EQ(c.finish_calls, 1);
}

TEST(V2cScripted, AgentFallingSilentEndsTheWalkWithTheErrorLine) {
  // The agent has far more objects than two answers can hold, so the walk has to ask a third time
  // and meets silence there.
  testsupport::ScriptedAgent agent("stop_after=2", 100);
  const auto c = run_v2c(&ops::run_walk, "127.0.0.1", std::to_string(agent.port()), "1.3.6.1.4.1.99999");
  // The header, two answers and the error line. What was already written stays, and the error
  // comes as a block of its own, without totals.
  ASSERT_EQ(c.blocks.size(), 4u);
  EXPECT_EQ(binding_oids(c.texts()[1]).size(), 10u);
  EXPECT_EQ(binding_oids(c.texts()[2]).size(), 10u);
  EXPECT_EQ(c.texts()[3], "SNMP++ snmpWalk Error, SNMP++: SNMP request timed out\n");
  EXPECT_EQ(c.finish_calls, 1);
}

}  // namespace
