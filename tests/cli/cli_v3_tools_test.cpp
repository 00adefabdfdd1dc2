// snmp-browser-cli's SNMPv3 tools against snmpd: --check with its exit
// status and Ctrl+C, a user cloned, its pass phrases changed and the user
// deleted, each checked with net-snmp's snmpget; and a confirmation that
// cannot be asked.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "agents.h"
#include "cli_process.h"

namespace {

using clitest::run_cli;

// The agent is started with this user, and the clone takes over its pass phrases. The same
// constants therefore open both users until the clone changes its own.
constexpr const char* kAdmin = "cliadmin";
constexpr const char* kAdminAuth = "cliadmin-auth";
constexpr const char* kAdminPriv = "cliadmin-priv";

class CliV3Tools : public ::testing::Test {
 protected:
  // One agent serves the whole suite, so its users outlive a single test. The clone test deletes
  // the user it made.
  static void SetUpTestSuite() {
    testsupport::SnmpdOptions options;
    // Only the admin is created here. The second rwuser line grants access in advance to the user
    // that the clone test makes: cloning copies keys, not access rights, and without the grant the
    // clone's Gets would be refused.
    options.extra_config = {std::string("createUser ") + kAdmin + " SHA " + kAdminAuth + " AES " + kAdminPriv,
                            std::string("rwuser ") + kAdmin + " priv", "rwuser clichanged priv"};
    agent_ = new testsupport::SnmpdAgent(options);
  }
  static void TearDownTestSuite() {
    delete agent_;
    agent_ = nullptr;
  }
  // The value of --port stands at index 1, and the check test overwrites it there. Keep that
  // order.
  static std::vector<std::string> as(const std::string& user, const std::string& priv = "AES128") {
    return {"--port", std::to_string(agent_->port()), "--user", user, "--auth-protocol", "SHA1", "--priv-protocol", priv};
  }
  static std::vector<std::string> with(std::vector<std::string> args, const std::vector<std::string>& more) {
    args.insert(args.end(), more.begin(), more.end());
    return args;
  }
  // Whether snmpget reads sysUpTime.0 as the user with these pass phrases.
  static bool snmpget_works(const std::string& user, const std::string& auth, const std::string& priv) {
    // Starting at -1 makes a run that sets no exit code count as a failure.
    int code = -1;
    // With no retries and a timeout of one second, the calls that are expected to fail cost little
    // time. SHA and AES are net-snmp's names for what as() calls SHA1 and AES128.
    testsupport::run_command({"snmpget", "-r0", "-t1", "-v3", "-l", "authPriv", "-u", user, "-a", "SHA", "-A", auth,
                              "-x", "AES", "-X", priv, agent_->address(), "1.3.6.1.2.1.1.3.0"},
                             &code);
    return code == 0;
  }
  static testsupport::SnmpdAgent* agent_;
};
testsupport::SnmpdAgent* CliV3Tools::agent_ = nullptr;

TEST_F(CliV3Tools, CheckPrintsItsStepsAndExitsZeroOrThree) {
  const testsupport::V3User& u = testsupport::snmpd_user("sha_aes192");
  const std::vector<std::string> secrets{"SNMP_AUTH_PASSWORD=" + u.auth_pass, "SNMP_PRIV_PASSWORD=" + u.priv_pass};
  clitest::CliResult r = run_cli(with(as(u.name, "AES192B"), {"--check", "127.0.0.1", "sysName.0"}), secrets);
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  const auto lines = clitest::lines_of(r.out);
  ASSERT_EQ(lines.size(), 10u) << r.out;
  // rfind with position 0 tests the start of the line, so a result of 0 means "starts with".
  EXPECT_EQ(lines[0].rfind("[ok]   Reachability: 127.0.0.1 port " + std::to_string(agent_->port()) + " answered", 0), 0u);
  EXPECT_EQ(lines[8], "[ok]   Access: 1.3.6.1.2.1.1.3.0 is read; 1.3.6.1.2.1.1.5.0 is read.");
  EXPECT_EQ(lines[9].rfind("Summary: every step passes", 0), 0u);

  // An address that names its port: that port, named as typed.
  const std::string typed = "127.0.0.1:" + std::to_string(agent_->port());
  std::vector<std::string> args = with(as(u.name, "AES192B"), {"--check", typed});
  // Replaces the value of --port, so that only the port inside the typed address leads to the
  // agent.
  args[1] = "9";
  r = run_cli(args, secrets);
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.out.rfind("[ok]   Reachability: " + typed + " answered", 0), 0u) << r.out;

  // The wrong key extension, and with the tries the right one.
  r = run_cli(with(as(u.name, "AES192"), {"--check", "--try-protocols", "127.0.0.1"}), secrets);
  // Finding the right protocol does not turn the result into a success: the settings as given
  // still fail, hence 3.
  EXPECT_EQ(r.status, 3) << r.out << r.err;
  EXPECT_NE(r.out.find("Change: Set the privacy protocol to AES192B."), std::string::npos) << r.out;
  EXPECT_EQ(r.err, "");
}

// The peer answers nothing and the request timeout is 60 seconds, longer than the 20 given to
// finish(), so the signal has to end the check. Waiting for a first datagram makes sure that a
// request is pending when it comes.
TEST_F(CliV3Tools, CtrlCStopsTheCheckAtOnce) {
  testsupport::SilentPeer peer;
  clitest::CliProcess cli({"--check", "--port", std::to_string(peer.port()), "--timeout", "60", "--user", "u",
                           "--auth-protocol", "None", "127.0.0.1"},
                          {});
  ASSERT_TRUE(peer.wait_datagrams(1, std::chrono::seconds(20)));
  cli.signal(SIGINT);
  const clitest::CliResult r = cli.finish(std::chrono::seconds(20));
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("Summary: stopped before the check ended"), std::string::npos) << r.out;
}

// The steps build on each other: clone, change, a refused change, delete.
TEST_F(CliV3Tools, CloneChangeAndDeleteAUser) {
  const std::vector<std::string> admin{std::string("SNMP_AUTH_PASSWORD=") + kAdminAuth,
                                       std::string("SNMP_PRIV_PASSWORD=") + kAdminPriv};
  clitest::CliResult r = run_cli(with(as(kAdmin), {"--clone-user", "clichanged", "--yes", "127.0.0.1"}), admin);
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("User \"clichanged\" created: its protocols and pass phrases are those of \"cliadmin\"."),
            std::string::npos)
      << r.out;
  ASSERT_TRUE(snmpget_works("clichanged", kAdminAuth, kAdminPriv));

  // The clone changes its own pass phrases: the new ones from the environment.
  r = run_cli(with(as("clichanged"), {"--change-password", "127.0.0.1"}),
              {admin[0], admin[1], "SNMP_NEW_AUTH_PASSWORD=clichanged-auth", "SNMP_NEW_PRIV_PASSWORD=clichanged-priv"});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("Checked: a Get with the new pass phrases is answered."), std::string::npos) << r.out;
  EXPECT_TRUE(snmpget_works("clichanged", "clichanged-auth", "clichanged-priv"));
  // The new pass phrases working is not enough; the old ones must also stop working.
  EXPECT_FALSE(snmpget_works("clichanged", kAdminAuth, kAdminPriv));

  // The old pass phrases no longer change anything.
  r = run_cli(with(as("clichanged"), {"--change-password", "127.0.0.1"}),
              {admin[0], admin[1], "SNMP_NEW_AUTH_PASSWORD=clichanged-auth-2"});
  // This run signs in with the admin's pass phrases, which the clone no longer has.
  EXPECT_EQ(r.status, 3) << r.out << r.err;
  EXPECT_NE(r.out.find("Nothing was changed"), std::string::npos) << r.out;

  r = run_cli(with(as(kAdmin), {"--delete-user", "clichanged", "--yes", "127.0.0.1"}), admin);
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  // These pass phrases worked before, so a failure now comes from the deletion.
  EXPECT_FALSE(snmpget_works("clichanged", "clichanged-auth", "clichanged-priv"));
}

TEST_F(CliV3Tools, AConfirmationThatCannotBeAskedSendsNothing) {
  // /dev/tty opens only when the process has a controlling terminal, even if its standard input is
  // redirected.
  const int tty = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (tty >= 0) {
    ::close(tty);
    GTEST_SKIP() << "these tests run with a terminal, which the program would ask";
  }
  testsupport::SilentPeer peer;
  const clitest::CliResult r =
      run_cli({"--delete-user", "x", "--port", std::to_string(peer.port()), "--user", kAdmin, "--auth-protocol", "SHA1",
               "127.0.0.1"},
              {std::string("SNMP_AUTH_PASSWORD=") + kAdminAuth});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "snmp-browser-cli: --delete-user asks for a confirmation: give --yes, or run it in a terminal\n");
  // Not even the SNMPv3 discovery of the agent's engine may go out before the confirmation.
  EXPECT_EQ(peer.datagrams(), 0);
}

}  // namespace
