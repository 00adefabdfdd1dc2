// snmp-browser-cli as a whole: its lines against the same run through run
// control, refused settings, usage errors, secrets and Ctrl+C.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "agents.h"
#include "cli/command_line.h"
#include "cli_process.h"
#include "recording_window.h"
#include "run/controls.h"
#include "run/run_control.h"

namespace {

using clitest::CliProcess;
using clitest::CliResult;
using clitest::lines_of;
using clitest::run_cli;
using testsupport::narrow;
using testsupport::widen;
using namespace std::chrono_literals;

// A community whose view leaves out sysUpTime, so that two walks give the same lines.
constexpr const char* kStableCommunity = "stable-view-community";

testsupport::SnmpdOptions stable_agent_options() {
  testsupport::SnmpdOptions options;
  options.extra_config = {
      "view stableview included .1.3.6.1.2.1.1",
      "view stableview excluded .1.3.6.1.2.1.1.3",
      std::string("rocommunity ") + kStableCommunity + " 127.0.0.1 -V stableview",
  };
  return options;
}

class CliAgainstSnmpd : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { agent_ = new testsupport::SnmpdAgent(stable_agent_options()); }
  static void TearDownTestSuite() {
    delete agent_;
    agent_ = nullptr;
  }
  static std::string port() { return std::to_string(agent_->port()); }

  // The same run through run control, with the recording window holding the fields.
  static std::vector<std::string> run_control_lines(const std::vector<std::pair<int, std::string>>& fields) {
    // The worker may still be inside the window's last operation when the run
    // shows idle, so each window lives until the end of the test program.
    static std::vector<std::unique_ptr<testsupport::RecordingWindow>> windows;
    testsupport::RecordingWindow& window = *windows.emplace_back(std::make_unique<testsupport::RecordingWindow>());
    const std::pair<int, std::string> defaults[] = {
        {run::kAddress, "127.0.0.1"}, {run::kPort, "161"},           {run::kVersion, "v2c"},
        {run::kTimeout, "1"},         {run::kRequestType, "Walk"},   {run::kAuthProtocol, "MD5"},
        {run::kPrivProtocol, "None"},
    };
    for (const auto& [control, text] : defaults) window.set_text(control, widen(text));
    for (const auto& [control, text] : fields) window.set_text(control, widen(text));
    window.control().start_run();
    EXPECT_TRUE(window.warnings().empty());
    EXPECT_TRUE(window.wait_idle(120s)) << "the run did not finish";
    return narrow(window.control().all_lines());
  }

  static testsupport::SnmpdAgent* agent_;
};

testsupport::SnmpdAgent* CliAgainstSnmpd::agent_ = nullptr;

struct SameRun {
  std::vector<std::pair<int, std::string>> fields;  // the window's form
  std::vector<std::string> args;                    // the same run on the command line
  std::vector<std::string> env;
  std::string answer;  // a value of the agent's that the run must show
};

void expect_same_lines(const SameRun& run, const std::vector<std::string>& expected) {
  const CliResult result = run_cli(run.args, run.env);
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(lines_of(result.out), expected);
  ASSERT_FALSE(result.out.empty());
  EXPECT_EQ(result.out.back(), '\n');
  // Two equally broken runs would compare equal too: the agent must have answered.
  EXPECT_NE(result.out.find(run.answer), std::string::npos) << result.out;
}

TEST_F(CliAgainstSnmpd, GetOverV2cPrintsTheLinesOfTheSameRunThroughRunControl) {
  const SameRun run{
      {{run::kPort, port()}, {run::kCommunity, "public"}, {run::kRequestType, "Get"}, {run::kOid, "1.3.6.1.2.1.1.1.0"}},
      {"--port", port(), "--request", "Get", "127.0.0.1", "1.3.6.1.2.1.1.1.0"},
      {"SNMP_COMMUNITY=public"},
      testsupport::SnmpdAgent::kSysDescr};
  const std::vector<std::string> expected = run_control_lines(run.fields);
  expect_same_lines(run, expected);
}

TEST_F(CliAgainstSnmpd, WalkOverV2cPrintsTheLinesOfTheSameRunThroughRunControl) {
  const SameRun run{{{run::kPort, port()}, {run::kCommunity, kStableCommunity}, {run::kOid, "1.3.6.1.2.1.1"}},
                    {"--port", port(), "127.0.0.1", "1.3.6.1.2.1.1"},
                    {std::string("SNMP_COMMUNITY=") + kStableCommunity},
                    testsupport::SnmpdAgent::kSysLocation};
  const std::vector<std::string> expected = run_control_lines(run.fields);
  expect_same_lines(run, expected);
}

TEST_F(CliAgainstSnmpd, GetOverV3PrintsTheLinesOfTheSameRunThroughRunControl) {
  const testsupport::V3User& user = testsupport::snmpd_user("sha_aes");
  const SameRun run{{{run::kPort, port()},
                     {run::kVersion, "v3"},
                     {run::kRequestType, "Get"},
                     {run::kOid, "1.3.6.1.2.1.1.5.0"},
                     {run::kAuthProtocol, "SHA1"},
                     {run::kAuthUser, user.name},
                     {run::kAuthPassword, user.auth_pass},
                     {run::kPrivProtocol, "AES128"},
                     {run::kPrivPassword, user.priv_pass}},
                    {"--port", port(), "--snmp-version", "v3", "--request", "Get", "--auth-protocol", "SHA1",
                     "--user", user.name, "--priv-protocol", "AES128", "127.0.0.1", "1.3.6.1.2.1.1.5.0"},
                    {"SNMP_AUTH_PASSWORD=" + user.auth_pass, "SNMP_PRIV_PASSWORD=" + user.priv_pass},
                    testsupport::SnmpdAgent::kSysName};
  const std::vector<std::string> expected = run_control_lines(run.fields);
  expect_same_lines(run, expected);
}

// noAuthNoPriv: no pass phrase in the environment, and none asked for.
TEST_F(CliAgainstSnmpd, AuthProtocolNoneNeedsNoPassPhrase) {
  const CliResult result = run_cli({"--port", port(), "--snmp-version", "v3", "--request", "Get", "--auth-protocol",
                                    "None", "--user", "noauth", "127.0.0.1", "1.3.6.1.2.1.1.5.0"},
                                   {});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_NE(result.out.find(testsupport::SnmpdAgent::kSysName), std::string::npos) << result.out;
}

TEST_F(CliAgainstSnmpd, SubtreeEndsTheWalkAtTheSubtreesEnd) {
  // The whole view: the walk would go on past the system group.
  const CliResult result =
      run_cli({"--port", port(), "--subtree", "127.0.0.1", "1.3.6.1.2.1.1"}, {"SNMP_COMMUNITY=public"});
  EXPECT_EQ(result.status, 0) << result.err;
  const auto lines = lines_of(result.out);
  ASSERT_GE(lines.size(), 6u);
  std::size_t bindings = 0;
  for (const std::string& line : lines) {
    if (line.rfind("Oid = ", 0) != 0) continue;
    ++bindings;
    EXPECT_EQ(line.rfind("Oid = 1.3.6.1.2.1.1.", 0), 0u) << line;
  }
  EXPECT_GT(bindings, 3u);
  EXPECT_EQ(lines[lines.size() - 3], "End of Subtree Reached");
  EXPECT_EQ(lines.back(), "Total # of Objects  = " + std::to_string(bindings));
}

TEST_F(CliAgainstSnmpd, AFailedV3RunSaysWhyOnStandardError) {
  const testsupport::V3User& user = testsupport::snmpd_user("sha");
  const CliResult result =
      run_cli({"--port", port(), "--snmp-version", "v3", "--request", "Get", "--auth-protocol", "SHA1", "--user",
               user.name, "127.0.0.1", "1.3.6.1.2.1.1.5.0"},
              {"SNMP_AUTH_PASSWORD=Wrong-pass-phrase-91"});
  EXPECT_EQ(result.status, 3);  // a report is no answer
  // The lines stay as they are; the reason comes after them, on standard error.
  EXPECT_NE(result.out.find("Oid = 1.3.6.1.6.3.15.1.1.5.0"), std::string::npos) << result.out;
  EXPECT_EQ(result.err,
            "snmp-browser-cli: Wrong digest: the authentication pass phrase or protocol is not the one the device "
            "has for this user.\n");
}

TEST_F(CliAgainstSnmpd, SecretsNeverReachTheOutput) {
  const testsupport::V3User& user = testsupport::snmpd_user("md5_des");
  const std::string community = "Zq-community-7f3e";  // not the agent's: the request fails
  const std::vector<std::string> secrets{community, user.auth_pass, user.priv_pass, "Wrong-pass-phrase-91"};
  const struct {
    std::vector<std::string> args;
    std::vector<std::string> env;
    int status;  // 3: no answer (the community), a report (the pass phrase)
  } runs[] = {
      {{"--port", port(), "--request", "GetBulk", "--timeout", "1", "127.0.0.1", "1.3.6.1.2.1.1"},
       {"SNMP_COMMUNITY=" + community},
       3},
      {{"--port", port(), "--snmp-version", "v3", "--request", "GetNext", "--user", user.name, "--priv-protocol", "DES",
        "127.0.0.1", "1.3.6.1.2.1.1.9"},
       {"SNMP_COMMUNITY=" + community, "SNMP_AUTH_PASSWORD=" + user.auth_pass, "SNMP_PRIV_PASSWORD=" + user.priv_pass},
       0},
      {{"--port", port(), "--snmp-version", "v3", "--request", "GetBulk", "--user", user.name, "--priv-protocol",
        "DES", "127.0.0.1", "1.3.6.1.2.1.1"},
       {"SNMP_COMMUNITY=" + community, "SNMP_AUTH_PASSWORD=Wrong-pass-phrase-91",
        "SNMP_PRIV_PASSWORD=" + user.priv_pass},
       3},
  };
  for (const auto& r : runs) {
    const CliResult result = run_cli(r.args, r.env);
    EXPECT_EQ(result.status, r.status) << result.err;
    EXPECT_FALSE(result.out.empty());
    for (const auto& secret : secrets) {
      EXPECT_EQ(result.out.find(secret), std::string::npos) << "a secret is on standard output";
      EXPECT_EQ(result.err.find(secret), std::string::npos) << "a secret is on standard error";
    }
  }
}

TEST(Cli, RefusedSettingsGiveTheWarningsOnStandardErrorAndStatus2) {
  const struct {
    std::vector<std::string> args;
    std::vector<std::string> env;
    std::string warnings;
  } cases[] = {
      {{"--request", "Get", "10.0.0"}, {"SNMP_COMMUNITY=public"}, "IP address is not valid!\nMissed OID value!\n"},
      {{"127.0.0.1"}, {}, "Missed community string value!\n"},
      {{"--snmp-version", "v3", "--request", "Get", "10.0.0"},
       {"SNMP_AUTH_PASSWORD=Auth-pass-5521"},
       "IP address is not valid!\nMissed OID value!\nMissed Authentication Username value!\n"},
      {{"--snmp-version", "v3", "--user", "operator", "--priv-protocol", "DES", "127.0.0.1"},
       {"SNMP_AUTH_PASSWORD=Auth-pass-5521"},
       "Missed Privacy Password value!\n"},
      {{"--snmp-version", "v3", "--user", "operator", "127.0.0.1"},
       {"SNMP_AUTH_PASSWORD=short"},
       "The authentication pass phrase has fewer than 8 characters (RFC 3414 asks for at least 8)!\n"},
      {{"--snmp-version", "v3", "--user", "operator", "--context", std::string(33, 'c'), "127.0.0.1"},
       {"SNMP_AUTH_PASSWORD=Auth-pass-5521"},
       "Context value is longer than 32 bytes!\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.warnings);
    const CliResult result = run_cli(c.args, c.env);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err, c.warnings);
    EXPECT_EQ(result.out, "");
  }
}

TEST(Cli, UsageErrorsPrintTheUsageToStandardErrorAndGiveStatus64) {
  const std::string secret(80, 's');
  const struct {
    std::vector<std::string> args;
    std::vector<std::string> env;
  } cases[] = {
      {{}, {}},
      {{"--auth-protocol", "SHA", "127.0.0.1"}, {}},
      {{"--port", "70000", "127.0.0.1"}, {}},
      {{"--context", std::string(80, 'x'), "127.0.0.1"}, {}},
      {{"127.0.0.1"}, {"SNMP_COMMUNITY=" + secret}},
  };
  for (const auto& c : cases) {
    const CliResult result = run_cli(c.args, c.env);
    EXPECT_EQ(result.status, 64);
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err.find(std::string(cli::usage_text())), std::string::npos) << result.err;
    EXPECT_EQ(result.err.find(secret), std::string::npos);
  }
  const CliResult help = run_cli({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out, cli::usage_text());
  EXPECT_EQ(help.err, "");
}

TEST(Cli, VersionPrintsTheProgramNameAndTheProjectVersion) {
  const CliResult version = run_cli({"--version", "127.0.0.1"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "snmp-browser-cli " BROWSER_VERSION "\n");
  EXPECT_EQ(version.err, "");
}

TEST(Cli, MistypedOidIsRefusedWithStatus2AndNothingIsSent) {
  testsupport::SilentPeer peer;
  const std::string peer_port = std::to_string(peer.port());
  const std::vector<std::string> v3 = {"--snmp-version", "v3", "--user", "operator"};
  const std::vector<std::string> env = {"SNMP_COMMUNITY=public", "SNMP_AUTH_PASSWORD=Auth-pass-5521"};
  // sysName is a known name now; an unknown one is refused the same way, and named.
  for (const char* oid : {"1.3.6.1.2.1.x", "1.3..6.1", "1.3.6.1.4294967296", "sysNmae", "1.3.6."}) {
    const std::string refusal = std::string(oid) == "sysNmae"
                                    ? "snmp-browser-cli: unknown OID or object name: sysNmae\n"
                                    : "OID value is not valid!\n";
    for (const char* request : {"Get", "GetNext", "GetBulk", "Walk"}) {
      for (const bool is_v3 : {false, true}) {
        SCOPED_TRACE(std::string(oid) + " " + request + (is_v3 ? " v3" : " v2c"));
        std::vector<std::string> args = {"--port", peer_port, "--request", request};
        if (is_v3) args.insert(args.end(), v3.begin(), v3.end());
        args.insert(args.end(), {"127.0.0.1", oid});
        const CliResult result = run_cli(args, env);
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.err, refusal);
        EXPECT_EQ(result.out, "");
      }
    }
  }
  EXPECT_EQ(peer.datagrams(), 0);
  // The count is real: a valid OID goes out, and once more after the time-out.
  const CliResult sent = run_cli({"--port", peer_port, "--request", "Get", "127.0.0.1", ".1.3.6.1.2.1.1.5.0"}, env);
  EXPECT_EQ(sent.status, 3) << sent.err;  // no answer
  EXPECT_EQ(peer.datagrams(), 2);
}

TEST(Cli, FirstCtrlCStopsTheWalkWhichThenEndsNormally) {
  // 4000 objects at 50 ms an answer: a walk left alone would run for some twenty
  // seconds, so one that ends without reaching the end of the MIB was stopped.
  const testsupport::ScriptedAgent agent("slow_ms=50", 4000);
  CliProcess cli({"--port", std::to_string(agent.port()), "--timeout", "5", "127.0.0.1"}, {"SNMP_COMMUNITY=public"});
  // A first block is in: the stop is reported by a block, not by the header.
  ASSERT_TRUE(cli.wait_for_output([](const std::string& out) { return out.find("Oid = ") != std::string::npos; },
                                  60s));
  cli.signal(SIGINT);
  const CliResult result = cli.finish(120s);
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.out.find("End of MIB Reached"), std::string::npos) << "the walk was not stopped";
  EXPECT_EQ(result.out.find("1.3.6.1.4.1.99999.1.1.4000.0"), std::string::npos);
  EXPECT_EQ(result.out.back(), '\n');
}

TEST(Cli, OutputIntoAClosedPipeEndsTheRunWithStatus1) {
  // Started with the default action for SIGPIPE, which would end it with 141.
  const testsupport::ScriptedAgent agent("normal", 2000);
  CliProcess cli({"--port", std::to_string(agent.port()), "--timeout", "5", "127.0.0.1"}, {"SNMP_COMMUNITY=public"});
  cli.close_output();
  const CliResult result = cli.finish(120s);
  EXPECT_EQ(result.status, 1) << result.err;
  EXPECT_EQ(result.err, "snmp-browser-cli: the output could not be written: Broken pipe\n");
}

// The first Ctrl+C ends a request's wait at once, as Stop does: a Get says
// so in one line, a Walk ends as a stopped walk does.
TEST(Cli, FirstCtrlCEndsTheWaitForAnAnswer) {
  struct Case {
    const char* request;
    const char* version;
    const char* last_line;
  };
  const Case cases[] = {
      {"Get", "v2c", "Stopped before the answer came."},
      {"GetBulk", "v3", "Stopped before the answer came."},
      {"Walk", "v2c", "Community=p*******"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.request) + " " + c.version);
    testsupport::SilentPeer peer;
    const std::string peer_port = std::to_string(peer.port());
    CliProcess cli({"--port", peer_port, "--timeout", "200", "--request", c.request, "--snmp-version", c.version,
                    "--user", "operator", "127.0.0.1", "1.3.6.1.2.1.1.1.0"},
                   {"SNMP_COMMUNITY=public", "SNMP_AUTH_PASSWORD=Auth-pass-5521"});
    // The request is out (its datagram arrived): it waits now.
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (peer.datagrams() == 0 && std::chrono::steady_clock::now() < deadline) ::usleep(10'000);
    ASSERT_GT(peer.datagrams(), 0);
    ::usleep(50'000);
    cli.signal(SIGINT);
    // Far within the 2 x 200 s the wait would take.
    const CliResult result = cli.finish(30s);
    EXPECT_EQ(result.status, 0) << result.err;
    const auto lines = lines_of(result.out);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), c.last_line);
  }
}

TEST(Cli, SecondCtrlCEndsAtOnceWithStatus130) {
#if defined(__SANITIZE_THREAD__)
  // ThreadSanitizer takes every signal in a handler of its own, whatever the
  // threads' masks; the wait it interrupts (the worker's, for room behind
  // the blocked write) wakes, and the worker sees the first Ctrl+C's stop. A
  // program without it is never woken there.
  GTEST_SKIP() << "under ThreadSanitizer a Ctrl+C wakes the worker's wait";
#endif
  // A walk whose output nobody reads: once the pipe is full the worker waits
  // in its write, which the first Ctrl+C does not end; the second ends the program.
  const testsupport::ScriptedAgent agent("normal", 20000);
  CliProcess cli({"--port", std::to_string(agent.port()), "--timeout", "5", "127.0.0.1"}, {"SNMP_COMMUNITY=public"});
  ASSERT_TRUE(cli.wait_output_full(60s)) << "the walk did not fill the pipe";
  // Two, each taken before the next is sent (signals sent in a burst merge).
  ASSERT_TRUE(cli.signal_taken(SIGINT, 30s));
  (void)cli.signal_taken(SIGINT, 30s);
  const CliResult result = cli.finish(30s);
  EXPECT_EQ(result.status, 130);
}

}  // namespace
