// The agents the other suites rely on start, answer, and hold what they promise.
// net-snmp's command-line tools are the independent client here.
#include "agents.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <thread>
#include <string>
#include <vector>

namespace {

using testsupport::run_command;
using testsupport::V3User;

constexpr const char* kSysDescrOid = "1.3.6.1.2.1.1.1.0";
constexpr const char* kSysNameOid = "1.3.6.1.2.1.1.5.0";

// snmpget/snmpbulkwalk with numeric output, one retry-free try, a short wait.
std::string snmp(const std::string& tool, const std::vector<std::string>& security, const std::string& address,
                 const std::vector<std::string>& tail_args, int* code = nullptr) {
  // The tool's options and the security arguments come before the address; what follows it, such
  // as OIDs, comes from tail_args.
  std::vector<std::string> argv{tool, "-On", "-r0", "-t2"};
  argv.insert(argv.end(), security.begin(), security.end());
  argv.push_back(address);
  argv.insert(argv.end(), tail_args.begin(), tail_args.end());
  std::string err;
  std::string out = run_command(argv, code, &err);
  // Error text goes behind the normal output, so a test can look for a value or for "Timeout" in
  // the same string. The exit code is stored only if the caller passes a pointer for it.
  return out + err;
}

std::vector<std::string> v2c(const std::string& community) { return {"-v2c", "-c", community}; }

// Counts newline characters, so a last line without one is not included.
std::size_t count_lines(const std::string& s) {
  std::size_t n = 0;
  for (char c : s) n += c == '\n';
  return n;
}

TEST(Helpers, FreeUdpPortIsUsable) {
  int port = testsupport::free_udp_port();
  EXPECT_GT(port, 0);
  EXPECT_LT(port, 65536);
}

TEST(Helpers, RunCommandCapturesOutputAndExitCode) {
  int code = -1;
  std::string err;
  // The doubled backslash leaves the newline to the shell's printf. The expected text shows that
  // the final newline is kept and that the two output streams stay apart.
  EXPECT_EQ(run_command({"sh", "-c", "printf 'a b\\n'; printf oops >&2; exit 3"}, &code, &err), "a b\n");
  EXPECT_EQ(code, 3);
  EXPECT_EQ(err, "oops");
  // A program that cannot be started is reported by an exception, not by an exit code.
  EXPECT_THROW(run_command({"/nonexistent/program"}, &code), std::runtime_error);
}

// ---------------------------------------------------------------- snmpd

class Snmpd : public ::testing::Test {
 protected:
  // One agent serves all tests of this suite, because it is started once before the first and
  // stopped after the last. The tests only read from it, so their order does not matter.
  static void SetUpTestSuite() { agent_ = std::make_unique<testsupport::SnmpdAgent>(); }
  static void TearDownTestSuite() { agent_.reset(); }
  static std::unique_ptr<testsupport::SnmpdAgent> agent_;
};
std::unique_ptr<testsupport::SnmpdAgent> Snmpd::agent_;

TEST_F(Snmpd, AnswersV2cWithTheFixedSystemValues) {
  std::string out = snmp("snmpget", v2c("public"), agent_->address(),
                         {kSysDescrOid, "1.3.6.1.2.1.1.4.0", kSysNameOid, "1.3.6.1.2.1.1.6.0"});
  // The description is matched with its quotes, which rules out a longer text that merely contains
  // it.
  EXPECT_NE(out.find(std::string("STRING: \"") + testsupport::SnmpdAgent::kSysDescr + "\""), std::string::npos) << out;
  EXPECT_NE(out.find(testsupport::SnmpdAgent::kSysContact), std::string::npos) << out;
  EXPECT_NE(out.find(testsupport::SnmpdAgent::kSysName), std::string::npos) << out;
  EXPECT_NE(out.find(testsupport::SnmpdAgent::kSysLocation), std::string::npos) << out;
}

// An agent drops a v2c request with an unknown community without replying, so the client can only
// run into its two-second wait.
TEST_F(Snmpd, WrongCommunityGetsNoAnswer) {
  int code = 0;
  std::string out = snmp("snmpget", v2c("wrong"), agent_->address(), {kSysDescrOid}, &code);
  EXPECT_NE(code, 0);
  EXPECT_NE(out.find("Timeout"), std::string::npos) << out;
}

TEST_F(Snmpd, EveryTableUserAnswers) {
  // The sum is 43. The assertion stops the test if the table has another size, since the loop
  // alone would also pass with fewer users.
  ASSERT_EQ(agent_->users().size(), 1u + 6u + 36u);
  for (const V3User& u : agent_->users()) {
    int code = -1;
    std::string out = snmp("snmpget", u.snmpcmd_args(), agent_->address(), {kSysNameOid}, &code);
    EXPECT_EQ(code, 0) << u.name << ": " << out;
    EXPECT_NE(out.find(testsupport::SnmpdAgent::kSysName), std::string::npos) << u.name << ": " << out;
  }
}

// Each of the three users is a working one with a single field changed, so a refusal can be put
// down to that field.
TEST_F(Snmpd, WrongPassPhrasesAreRefused) {
  V3User bad_auth = testsupport::snmpd_user("sha256");
  bad_auth.auth_pass = "not-the-pass-phrase";
  V3User bad_priv = testsupport::snmpd_user("sha_aes256c");
  bad_priv.priv_pass = "not-the-pass-phrase";
  V3User unknown = testsupport::snmpd_user("noauth");
  unknown.name = "nobody";
  for (const V3User& u : {bad_auth, bad_priv, unknown}) {
    // Starts at the value that means success, so the check below fails if no exit code is ever
    // stored.
    int code = 0;
    std::string out = snmp("snmpget", u.snmpcmd_args(), agent_->address(), {kSysNameOid}, &code);
    EXPECT_NE(code, 0) << u.name << ": " << out;
    EXPECT_EQ(out.find(testsupport::SnmpdAgent::kSysName), std::string::npos) << u.name << ": " << out;
  }
}

TEST_F(Snmpd, WholeTreeWalkReachesTheEndOfView) {
  int code = -1;
  // Starting at .1 covers the whole tree, 25 repetitions per request. The message about no more
  // variables shows that the walk ran to its end and did not just stop.
  std::string out = snmp("snmpbulkwalk", v2c("public"), agent_->address(), {"-Cr25", ".1"}, &code);
  EXPECT_EQ(code, 0) << out.substr(0, 400);
  // Only a lower bound, because the number of objects snmpd serves depends on the machine.
  EXPECT_GT(count_lines(out), 1000u);
  EXPECT_NE(out.find("No more variables left in this MIB View"), std::string::npos);
}

TEST(SnmpdOptions, LongCommunityAndLimitedView) {
  testsupport::SnmpdOptions options;
  // 100 letters and a 15-character ending make a community of 115 characters.
  options.community = std::string(100, 'c') + "-long-community";
  options.limited_view = true;
  testsupport::SnmpdAgent agent(options);
  int code = -1;
  std::string out = snmp("snmpbulkwalk", v2c(options.community), agent.address(), {".1"}, &code);
  EXPECT_EQ(code, 0) << out;
  EXPECT_NE(out.find(".1.3.6.1.2.1.2.1.0 = INTEGER:"), std::string::npos) << out;  // ifNumber
  // The leading newline ties the match to the start of an output line, so an OID that appears as a
  // value is not mistaken for an object.
  EXPECT_EQ(out.find("\n.1.3.6.1.2.1.3."), std::string::npos) << out;  // nothing past interfaces
  EXPECT_EQ(out.find("\n.1.3.6.1.2.1.4."), std::string::npos) << out;
}

// ---------------------------------------------------------------- pysnmp scripted agent

TEST(ScriptedAgent, ServesTheSyntheticMib) {
  testsupport::ScriptedAgent agent("normal", 30);
  int code = -1;
  // The 38 values do not divide by 7: five full answers carry 35 of them, so the end of the view
  // falls inside the sixth request and not on its edge.
  std::string out = snmp("snmpbulkwalk", v2c("public"), agent.address(), {"-Cr7", ".1.3.6.1.4.1.99999"}, &code);
  EXPECT_EQ(code, 0) << out;
  EXPECT_EQ(count_lines(out), 8u + 30u + 1u) << out;  // typed table, strings, end of view
  // The samples include a negative integer, the largest 64-bit counter (2^64-1) and bytes that are
  // not text. The space after FF belongs to the client's hex output and must stay in the expected
  // line.
  for (const char* line : {".1.3.6.1.4.1.99999.1.0.1.0 = INTEGER: -42\n",
                           ".1.3.6.1.4.1.99999.1.0.5.0 = Counter64: 18446744073709551615\n",
                           ".1.3.6.1.4.1.99999.1.0.6.0 = IpAddress: 192.0.2.1\n",
                           ".1.3.6.1.4.1.99999.1.0.8.0 = Hex-STRING: 00 01 7F 80 FE FF \n",
                           ".1.3.6.1.4.1.99999.1.1.30.0 = STRING: \"value-30\"\n"})
    EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
}

// What net-snmp's client makes of each scenario a real agent never produces.
struct ScenarioCase {
  // Handed to the ScriptedAgent constructor, where a scenario may carry a number after an equals
  // sign.
  const char* scenario;
  const char* tool;
  std::vector<std::string> args;
  // Only has to occur somewhere in the combined output, so it can be a part of a line.
  const char* expected;
};

TEST(ScriptedAgent, ScenariosShapeTheAnswers) {
  // The object that holds "value-1". The GetNext and GetBulk cases start behind it, so their first
  // possible answer is "value-2". In more_than_ten, "value-16" is the fifteenth object after it
  // although -Cr2 asks for two, so the answer is longer than requested. The 300 ms delay stays
  // well under the two-second wait and must still give the value.
  const std::string first = ".1.3.6.1.4.1.99999.1.1.1.0";
  const std::vector<ScenarioCase> cases = {
      {"no_such_instance_and_null", "snmpget", {first},
       ".1.3.6.1.4.1.99999.1.1.1.0 = No Such Instance currently exists at this OID\n"
       ".1.3.6.1.4.1.99999.1.1.1.0 = NULL\n"},
      {"two_bindings", "snmpgetnext", {first},
       ".1.3.6.1.4.1.99999.1.1.2.0 = STRING: \"value-2\"\n.1.3.6.1.4.1.99999.1.1.3.0 = STRING: \"value-3\"\n"},
      {"end_of_view_middle", "snmpbulkget", {"-Cr2", first},
       ".1.3.6.1.4.1.99999.1.1.4.0 = STRING: \"value-4\"\n"
       ".1.3.6.1.4.1.99999.1.1.5.0 = No more variables left in this MIB View"},
      {"more_than_ten", "snmpbulkget", {"-Cr2", first}, ".1.3.6.1.4.1.99999.1.1.16.0 = STRING: \"value-16\"\n"},
      {"error_status=5", "snmpget", {first}, "Reason: (genError)"},
      {"wrong_id_first", "snmpget", {first}, ".1.3.6.1.4.1.99999.1.1.1.0 = STRING: \"value-1\"\n"},
      {"slow_ms=300", "snmpget", {first}, ".1.3.6.1.4.1.99999.1.1.1.0 = STRING: \"value-1\"\n"},
      {"stop_after=0", "snmpget", {first}, "Timeout: No Response"},
  };
  for (const auto& c : cases) {
    // Each case gets a new agent, so request counts and other state do not carry over to the next.
    testsupport::ScriptedAgent agent(c.scenario);
    std::string out = snmp(c.tool, v2c("public"), agent.address(), c.args);
    EXPECT_NE(out.find(c.expected), std::string::npos) << c.scenario << ":\n" << out;
  }
}

TEST(ScriptedAgent, StopAfterAnswersThenFallsSilent) {
  testsupport::ScriptedAgent agent("stop_after=2");
  const std::string oid = ".1.3.6.1.4.1.99999.1.1.1.0";
  // Every snmpget sends one request, since v2c needs no discovery and -r0 turns retries off. Two
  // calls therefore use up stop_after=2 exactly, and the third gets no answer.
  for (int i = 0; i < 2; ++i)
    EXPECT_NE(snmp("snmpget", v2c("public"), agent.address(), {oid}).find("value-1"), std::string::npos);
  EXPECT_NE(snmp("snmpget", v2c("public"), agent.address(), {oid}).find("Timeout"), std::string::npos);
}

// ---------------------------------------------------------------- pysnmp v3 agent

TEST(PysnmpV3Agent, AnswersTheUsersNetSnmpCanSpeak) {
  testsupport::PysnmpV3Agent agent;
  // net-snmp's tools lack 3DES; every other user is checked with them, which also
  // shows that pysnmp's AES-192/256 key extension is the one net-snmp calls -C.
  int checked = 0;
  for (const V3User& u : testsupport::pysnmp_v3_users()) {
    if (u.priv == "3DES") continue;
    int code = -1;
    std::string out = snmp("snmpget", u.snmpcmd_args(), agent.address(), {kSysDescrOid}, &code);
    EXPECT_EQ(code, 0) << u.name << ": " << out;
    EXPECT_NE(out.find(".1.3.6.1.2.1.1.1.0 = STRING:"), std::string::npos) << u.name << ": " << out;
    ++checked;
  }
  // Keeps the test from passing with nothing checked if the filter above ever skips too many
  // users.
  EXPECT_GE(checked, 5);
}

// The agent gets a fixed engine ID and each user reads it back, so the expected value is known in
// advance and an answer from some other agent would not match.
TEST(PysnmpV3Agent, TripleDesUsersAnswerPysnmpsManager) {
  testsupport::PysnmpV3Agent agent("8000000001020304");
  for (const V3User& u : testsupport::pysnmp_v3_users()) {
    if (u.priv != "3DES") continue;
    int code = -1;
    std::string out = run_command(testsupport::pysnmp_get_argv(agent.port(), u, {"1.3.6.1.6.3.10.2.1.1.0"}), &code);
    EXPECT_EQ(code, 0) << u.name << ": " << out;
    EXPECT_NE(out.find("1.3.6.1.6.3.10.2.1.1.0 = 0x8000000001020304"), std::string::npos) << u.name << ": " << out;
  }
  // The same agent has just answered its 3DES users, so a failure here comes from the changed
  // privacy pass phrase and not from an agent that is down.
  V3User wrong = testsupport::pysnmp_v3_user("py_sha_3des");
  wrong.priv_pass = "not-the-pass-phrase";
  int code = 0;
  run_command(testsupport::pysnmp_get_argv(agent.port(), wrong, {"1.3.6.1.2.1.1.1.0"}), &code);
  EXPECT_NE(code, 0);
}

// ---------------------------------------------------------------- lifetime

// True once a v2c Get to the port goes unanswered (bounded; the agent may take a
// moment to exit).
bool falls_silent(int port) {
  // Each try waits up to 0.5 s for an answer and then pauses 0.1 s, so 50 tries take about 30 s at
  // most.
  for (int i = 0; i < 50; ++i) {
    std::string err;
    run_command({"snmpget", "-r0", "-t0.5", "-v2c", "-c", "public", "127.0.0.1:" + std::to_string(port), kSysDescrOid},
                nullptr, &err);
    // Only the client's timeout message counts as silence; after an answer or a different error
    // the loop tries again.
    if (err.find("Timeout") != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

template <typename Agent>
int start_and_record_port(const std::string& port_file) {
  // The agent is a local object, so it is destroyed on return, after the port has been read. The
  // caller gets the port of an agent that should already have stopped.
  Agent agent;
  std::ofstream(port_file) << agent.port();
  return agent.port();
}

TEST(AgentLifetime, AgentsStopWithTheirFixture) {
  EXPECT_TRUE(falls_silent(start_and_record_port<testsupport::SnmpdAgent>("/dev/null")));
  EXPECT_TRUE(falls_silent(start_and_record_port<testsupport::ScriptedAgent>("/dev/null")));
}

// A test that crashes while an agent runs must not leave the agent behind.
TEST(AgentLifetime, AgentsStopWhenTheTestProcessDies) {
  // The fast style forks the child from this point. The threadsafe style would run the test again
  // in a new process, whose own process ID would give a different file name.
  GTEST_FLAG_SET(death_test_style, "fast");  // the child must see port_file as computed here
  // The process ID in the name keeps test runs that share a temporary directory apart.
  const std::string port_file = ::testing::TempDir() + "agents-test-port-" + std::to_string(::getpid());
  auto crash_with = [&](auto make) {
    // The block runs in a child process whose variables the parent cannot see, so the port travels
    // through a file. The stream is a temporary and is closed before abort(), which then skips the
    // agent's destructor. The empty pattern accepts whatever the child prints.
    EXPECT_DEATH(
        {
          auto agent = make();
          std::ofstream(port_file) << agent->port();
          std::abort();
        },
        "");
    // Stays 0 if the file is absent, and reading gives 0 if it holds no number, so the assertion
    // below catches a child that died before its agent was up.
    int port = 0;
    std::ifstream(port_file) >> port;
    // Removed before the assertion, which leaves the lambda when it fails.
    std::remove(port_file.c_str());
    ASSERT_GT(port, 0);
    EXPECT_TRUE(falls_silent(port)) << "port " << port;
  };
  // A failed assertion inside the lambda ends only that call, so the second kind of agent is still
  // tried.
  crash_with([] { return std::make_unique<testsupport::SnmpdAgent>(); });
  crash_with([] { return std::make_unique<testsupport::ScriptedAgent>(); });
}

}  // namespace
