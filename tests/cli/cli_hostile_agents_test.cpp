// snmp-browser-cli against agents that are buggy or hostile: walks that would
// never end, answers that are empty, malformed or of another version, error
// statuses outside RFC 3416, tables that explode or never end, and forged
// SNMPv3 reports. Each case gives every line the program prints and its exit
// status: 0 when the run got its answer, 3 when it did not.
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "agents.h"
#include "cli_process.h"

namespace {

using clitest::CliProcess;
using clitest::CliResult;
using clitest::lines_of;
using clitest::run_cli;
using namespace std::chrono_literals;

using Lines = std::vector<std::string>;

const std::string kTyped = "1.3.6.1.4.1.99999.1.0";    // one object of each type, .1.0 to .8.0
const std::string kStrings = "1.3.6.1.4.1.99999.1.1";  // value-<i>, .<i>.0
std::string str_oid(int i) { return kStrings + "." + std::to_string(i) + ".0"; }
std::string str_line(int i) { return "Oid = " + str_oid(i) + "  Value = value-" + std::to_string(i); }
Lines str_lines(int from, int to) {
  Lines out;
  for (int i = from; i <= to; ++i) out.push_back(str_line(i));
  return out;
}
Lines cat(std::vector<Lines> parts) {
  Lines out;
  for (const Lines& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

const Lines kWalkHeader{"SNMP++ snmpWalk to 127.0.0.1 SNMPV2 Retries=1 Timeout=1000ms", "Community=p*******"};
const Lines kGetHeader{"SNMP++ Get to 127.0.0.1 SNMPV2 Retries=1 Timeout=1000ms", "Community=p*******"};
const Lines kGetNextHeader{"SNMP++ GetNext to 127.0.0.1 SNMPV2 Retries=1 Timeout=1000ms", "Community=p*******"};
const std::string kTableFailed =
    "snmp-browser-cli: --table: the walk did not end normally: the table holds only the rows read before it ended";

struct Case {
  const char* name;
  const char* scenario;  // of the scripted agent
  int objects;
  Lines args;  // after --port; the address is added in front of the last one
  Lines out;   // every line of standard output
  Lines err;   // every line of standard error
  int status;
};

// The records of CSV output, without their CR LF.
Lines csv_records(const std::string& text) {
  Lines out = lines_of(text);
  for (std::string& line : out) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
  }
  return out;
}

Lines args_for(const testsupport::ScriptedAgent& agent, const Lines& args) {
  Lines all{"--port", std::to_string(agent.port())};
  all.insert(all.end(), args.begin(), args.end() - 1);
  all.push_back("127.0.0.1");
  all.push_back(args.back());
  return all;
}

TEST(CliHostileAgents, EveryCaseWithItsLinesAndExitStatus) {
  const Case cases[] = {
      // Walks that would go round for ever end with net-snmp's words; the
      // lines read so far stay.
      {"the same OID again", "same_oid_after=20", 30, {kStrings},
       cat({kWalkHeader, str_lines(1, 12),
            {"SNMP++ snmpWalk Error, OID not increasing: " + str_oid(12) + " >= " + str_oid(12)}}),
       {}, 3},
      {"an OID that goes backwards", "backwards_after=20", 30, {kStrings},
       cat({kWalkHeader, str_lines(1, 12),
            {"SNMP++ snmpWalk Error, OID not increasing: " + str_oid(12) + " >= " + kTyped + ".1.0"}}),
       {}, 3},
      {"a walk answered without bindings", "no_bindings", 20, {kStrings},
       cat({kWalkHeader, {"SNMP++ snmpWalk Error, empty answer: no variable bindings"}}), {}, 3},
      {"a GetNext answered without bindings", "no_bindings", 20, {"--request", "GetNext", str_oid(3)},
       cat({kGetNextHeader, {"SNMP++ GetNext Error, empty answer: no variable bindings"}}), {}, 3},
      {"a Get answered without bindings", "no_bindings", 20, {"--request", "Get", str_oid(3)}, kGetHeader, {}, 3},
      // A value that does not make its type is shown raw and marked, in its place.
      {"an IpAddress of 3 bytes, Get", "short_ipaddress", 0, {"--request", "Get", kTyped + ".6.0"},
       cat({kGetHeader, {"VB nr: 0", "Oid = " + kTyped + ".6.0  Value = [malformed IpAddress] C0 00 02", "Syntax = 64"}}),
       {}, 0},
      {"an IpAddress of 3 bytes, GetNext", "short_ipaddress", 0, {"--request", "GetNext", kTyped + ".5.0"},
       cat({kGetNextHeader, {"Oid = " + kTyped + ".6.0  Value = [malformed IpAddress] C0 00 02"}}), {}, 0},
      // Error statuses outside 0..18 are the agent's, not the library's own codes.
      {"error-status 2147483647, Get", "error_status=2147483647", 20, {"--request", "Get", str_oid(1)},
       cat({kGetHeader, {"SNMP++ Get Error, unknown error status 2147483647 (2147483647)"}}), {}, 3},
      {"error-status -5, Get", "error_status=-5", 20, {"--request", "Get", str_oid(1)},
       cat({kGetHeader, {"SNMP++ Get Error, unknown error status -5 (-5)"}}), {}, 3},
      {"error-status 1404, Walk", "error_status=1404", 20, {kStrings},
       cat({kWalkHeader, {"SNMP++ snmpWalk Error, unknown error status 1404"}}), {}, 3},
      {"error-status noSuchName, Get", "error_status=2", 20, {"--request", "Get", str_oid(1)},
       cat({kGetHeader, {"SNMP++ Get Error, SNMP: Variable does not exist (2)"}}), {}, 3},
      // An answer of another version is dropped: the right one that follows is shown.
      {"an SNMPv1 answer first", "version_first=0", 20, {"--request", "Get", str_oid(4)},
       cat({kGetHeader, {"VB nr: 0", str_line(4), "Syntax = 4"}}), {}, 0},
      {"an SNMPv3-numbered answer first", "version_first=3", 20, {"--request", "GetNext", str_oid(4)},
       cat({kGetNextHeader, {str_line(5)}}), {}, 0},
      // A binding that cannot be read ends the request at once, not after 2 x 30 s.
      {"a BITS value", "bits_value", 20, {"--timeout", "30", "--request", "Get", str_oid(1)},
       {"SNMP++ Get to 127.0.0.1 SNMPV2 Retries=1 Timeout=30000ms", "Community=p*******",
        "SNMP++ Get Error, SNMPv3: Parse Error (-1408)"},
       {}, 3},
      // What counts as the answer asked for.
      {"a walk to the end of the view", "normal", 3, {kStrings},
       cat({kWalkHeader, str_lines(1, 3), {"End of MIB Reached", "Total # of Requests = 1", "Total # of Objects  = 4"}}),
       {}, 0},
      {"a Get of a missing object", "normal", 3, {"--request", "Get", str_oid(9)},
       cat({kGetHeader, {"VB nr: 0", "Oid = " + str_oid(9) + "  Value =", "Syntax = 129", "Exception: 129 occured."}}),
       {}, 3},
      {"a GetNext at the end of the view", "normal", 3, {"--request", "GetNext", str_oid(3)},
       cat({kGetNextHeader, {"Oid = " + str_oid(3) + "  Value ="}}), {}, 0},
      {"no answer", "stop_after=0", 3, {"--request", "Get", str_oid(1)},
       cat({kGetHeader, {"SNMP++ Get Error, SNMP++: SNMP request timed out (-5)"}}), {}, 3},
      // Tables: a walk that ends badly exits 3 with its reason on standard error.
      {"a table that falls silent", "exploding_table,stop_after=2", 100, {"--table", "--csv", "IF-MIB::ifTable"}, {},
       {"SNMP++ snmpWalk Error, SNMP++: SNMP request timed out", kTableFailed}, 3},
      {"a table that goes backwards", "endless_table,backwards_after=10", 0, {"--table", "--csv", "IF-MIB::ifTable"},
       {},
       {"SNMP++ snmpWalk Error, OID not increasing: 1.3.6.1.2.1.2.2.1.1.10 >= 1.3.6.1.2.1.2.2.1.1.1", kTableFailed},
       3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::ScriptedAgent agent(c.scenario, c.objects);
    const CliResult r = run_cli(args_for(agent, c.args), {"SNMP_COMMUNITY=public"});
    if (std::string(c.args.front()) != "--table") {
      EXPECT_EQ(lines_of(r.out), c.out);
    }
    EXPECT_EQ(lines_of(r.err), c.err);
    EXPECT_EQ(r.status, c.status);
  }
}

// Every binding a new column and a new row: the table stops at a million
// cells (a thousand rows and columns), says so, and shows what it kept.
TEST(CliHostileAgents, AnExplodingTableStopsAtItsLimit) {
  const testsupport::ScriptedAgent agent("exploding_table", 5000);
  const CliResult r =
      run_cli(args_for(agent, {"--table", "--csv", "IF-MIB::ifTable"}), {"SNMP_COMMUNITY=public"}, 300s);
  EXPECT_EQ(lines_of(r.err),
            (Lines{"Table stopped: it would have more than 1000000 cells (rows times columns).", kTableFailed}));
  EXPECT_EQ(r.status, 3);
  const Lines out = csv_records(r.out);
  ASSERT_EQ(out.size(), 1001u);  // the header and 1000 rows, of 1000 columns
  EXPECT_EQ(out[0].rfind("index,ifIndex,ifDescr,", 0), 0u);
  EXPECT_EQ(out[1], "1,1" + std::string(999, ','));
  EXPECT_EQ(out[1000], "1000" + std::string(999, ',') + ",1000");
}

// A table without end: the first Ctrl+C ends it, with the rows read so far
// and a mark on standard error; the run was stopped by the operator, so 0.
TEST(CliHostileAgents, TheFirstCtrlCEndsATableWithoutEnd) {
  const testsupport::ScriptedAgent agent("endless_table", 0);
  CliProcess cli(args_for(agent, {"--table", "--csv", "IF-MIB::ifTable"}), {"SNMP_COMMUNITY=public"});
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  while (agent.log().find("served 20\n") == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    ASSERT_FALSE(cli.ended());
    ::usleep(20'000);
  }
  cli.signal(SIGINT);
  const CliResult r = cli.finish(60s);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(lines_of(r.err),
            (Lines{"snmp-browser-cli: --table: stopped: the table holds only the rows read before the stop"}));
  const Lines out = csv_records(r.out);
  ASSERT_GE(out.size(), 201u);
  EXPECT_EQ(out[0].rfind("index,ifIndex,ifDescr,", 0), 0u);
  // ifIndex is the only column the agent fills.
  const auto columns = std::count(out[0].begin(), out[0].end(), ',');
  EXPECT_EQ(out[200], "200,200" + std::string(static_cast<std::size_t>(columns - 1), ','));
}

// SNMPv3 authPriv with a stranger on the path: its unauthenticated counter
// report comes first, the agent's authenticated answer right after. The
// answer wins; a report alone is shown only after the time-out, and fails.
TEST(CliHostileAgents, ForgedReportsAreHeldWhileTheAnswerMayStillCome) {
  const testsupport::SnmpdAgent snmpd;
  const testsupport::V3User& user = testsupport::snmpd_user("sha_aes");
  const Lines security{"--snmp-version", "v3", "--auth-protocol", "SHA1", "--user", user.name, "--priv-protocol",
                       "AES128"};
  const Lines secrets{"SNMP_AUTH_PASSWORD=" + user.auth_pass, "SNMP_PRIV_PASSWORD=" + user.priv_pass};
  const std::string counter = "1.3.6.1.6.3.15.1.1.3.0";  // usmStatsUnknownUserNames
  const std::string sys_name = "Oid = 1.3.6.1.2.1.1.5.0  Value = " + std::string(testsupport::SnmpdAgent::kSysName);
  const testsupport::PysnmpAgent both(
      "v3_forger.py", {"--scenario", "counter=" + counter, "--forward", std::to_string(snmpd.port())});
  const testsupport::PysnmpAgent forger("v3_forger.py", {"--scenario", "counter=" + counter});
  struct V3Case {
    const char* name;
    int port;
    const char* request;
    const char* oid;
    Lines first_lines;  // standard output begins with these
    int status;
  };
  const V3Case cases[] = {
      {"Get", both.port(), "Get", "1.3.6.1.2.1.1.5.0",
       {"SNMP++ Get to 127.0.0.1 SNMPV3 Retries=1 Timeout=1000ms", "VB nr: 0", sys_name, "Syntax = 4"}, 0},
      {"GetNext", both.port(), "GetNext", "1.3.6.1.2.1.1.4.0",
       {"SNMP++ GetNext to 127.0.0.1 SNMPV3 Retries=1 Timeout=1000ms", sys_name}, 0},
      {"GetBulk", both.port(), "GetBulk", "1.3.6.1.2.1.1.4.0",
       {"SNMP++ GetBulk to 127.0.0.1 SNMPV3 Retries=1 Timeout=1000ms Non Reptrs=0 Max Reps=10", "Community=*******",
        sys_name},
       0},
      {"the report alone", forger.port(), "Get", "1.3.6.1.2.1.1.5.0",
       {"SNMP++ Get to 127.0.0.1 SNMPV3 Retries=1 Timeout=1000ms", "VB nr: 0", "Oid = " + counter + "  Value = 1",
        "Syntax = 65"},
       3},
  };
  for (const V3Case& c : cases) {
    SCOPED_TRACE(c.name);
    Lines args{"--port", std::to_string(c.port), "--request", c.request};
    args.insert(args.end(), security.begin(), security.end());
    args.push_back("127.0.0.1");
    args.push_back(c.oid);
    const CliResult r = run_cli(args, secrets);
    Lines out = lines_of(r.out);
    if (out.size() > c.first_lines.size()) out.resize(c.first_lines.size());
    EXPECT_EQ(out, c.first_lines) << r.out << both.log();
    if (c.status == 0) {
      EXPECT_EQ(r.out.find("Oid = " + counter), std::string::npos) << r.out;
    }
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, c.status);
  }
}

}  // namespace
