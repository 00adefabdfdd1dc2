// snmp-browser-cli --send-trap and --send-inform: every kind (SNMPv1 trap,
// SNMPv2c trap and inform, SNMPv3 trap and inform under authPriv) received by
// net-snmp's snmptrapd with a config of the test's own and by our own
// --listen; values read from snmpd; values the MIB refuses never sent (a
// socket of the test's own shows it); an inform nobody answers.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>

#include <filesystem>
#include <fstream>
#include <regex>
#include <signal.h>
#include <string>
#include <vector>

#include "agents.h"
#include "cli_process.h"

namespace {

using namespace std::chrono_literals;
using clitest::CliResult;
using clitest::lines_of;
using clitest::run_cli;

constexpr const char* kUser = "trapsender";
constexpr const char* kAuth = "trapsender-auth";
constexpr const char* kPriv = "trapsender-priv";
// Our engine's ID as the test's state folder keeps it: snmptrapd must know it
// to take an SNMPv3 trap (createUser -e).
constexpr const char* kEngineId = "8000000005a1b2c3d4e5f60718";

const std::vector<std::string> kV3 = {"--snmp-version", "v3", "--user", kUser, "--auth-protocol", "SHA1",
                                      "--priv-protocol", "AES128"};

class CliSend : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    trapd_ = new testsupport::SnmptrapdReceiver({
        "authCommunity log public",
        // Traps come from our engine, informs go to snmptrapd's own.
        std::string("createUser -e 0x") + kEngineId + " " + kUser + " SHA " + kAuth + " AES " + kPriv,
        std::string("createUser ") + kUser + " SHA " + kAuth + " AES " + kPriv,
        std::string("authUser log ") + kUser + " priv",
    });
  }
  static void TearDownTestSuite() {
    delete trapd_;
    trapd_ = nullptr;
  }

  void SetUp() override {
    dir_ = testsupport_dir();
    std::filesystem::create_directories(dir_ + "/state/snmp-browser");
    std::ofstream(dir_ + "/state/snmp-browser/sender-engine") << "engine-id " << kEngineId << "\nboots 6\n";
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  static std::string testsupport_dir() {
    char templ[] = "/tmp/browser-send-XXXXXX";
    return ::mkdtemp(templ) != nullptr ? std::string(templ) : std::string();
  }

  std::vector<std::string> env(bool v3 = false) const {
    std::vector<std::string> e{"XDG_STATE_HOME=" + dir_ + "/state", "HOME=" + dir_};
    if (v3) {
      e.push_back(std::string("SNMP_AUTH_PASSWORD=") + kAuth);
      e.push_back(std::string("SNMP_PRIV_PASSWORD=") + kPriv);
    } else {
      e.push_back("SNMP_COMMUNITY=public");
    }
    return e;
  }

  // linkDown of interface 3, its two statuses by label: the MIB types them.
  static std::vector<std::string> link_down(const std::vector<std::string>& options, int port) {
    std::vector<std::string> args = options;
    for (const std::string& a : {std::string("--send-trap"), std::string("IF-MIB::linkDown"), std::string("--index"),
                                 std::string("3"), std::string("--port"), std::to_string(port),
                                 std::string("IF-MIB::ifAdminStatus.3"), std::string("="), std::string("down"),
                                 std::string("ifOperStatus.3"), std::string("="), std::string("lowerLayerDown"),
                                 std::string("127.0.0.1")})
      args.push_back(a);
    return args;
  }
  static std::vector<std::string> as_inform(std::vector<std::string> args) {
    for (std::string& a : args) {
      if (a == "--send-trap") a = "--send-inform";
    }
    return args;
  }

  std::string boots() const {
    std::ifstream in(dir_ + "/state/snmp-browser/sender-engine");
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  std::string dir_;
  static testsupport::SnmptrapdReceiver* trapd_;
};
testsupport::SnmptrapdReceiver* CliSend::trapd_ = nullptr;

// Every kind reaches snmptrapd with the bindings the MIB named, typed as the
// MIB types them: ifIndex.3 (from the index), then the two statuses.
TEST_F(CliSend, SnmptrapdReceivesEachKind) {
  const int port = trapd_->port();
  const std::string bindings =
      ".1.3.6.1.2.1.2.2.1.1.3 = INTEGER: 3\t.1.3.6.1.2.1.2.2.1.7.3 = INTEGER: 2\t.1.3.6.1.2.1.2.2.1.8.3 = INTEGER: 7";
  const std::string v2_form = "\t.1.3.6.1.6.3.1.1.4.1.0 = OID: .1.3.6.1.6.3.1.1.5.3\t" + bindings;
  const struct {
    std::vector<std::string> args;
    bool v3;
    const char* last_line;
  } sends[] = {
      {link_down({"--snmp-version", "v1"}, port), false, "Trap sent."},
      {link_down({}, port), false, "Trap sent."},
      {as_inform(link_down({}, port)), false, "Inform acknowledged."},
      {link_down(kV3, port), true, "Trap sent."},
      {as_inform(link_down(kV3, port)), true, "Inform acknowledged."},
  };
  for (const auto& s : sends) {
    const CliResult r = run_cli(s.args, env(s.v3));
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    const std::vector<std::string> lines = lines_of(r.out);
    ASSERT_FALSE(lines.empty()) << r.err;
    EXPECT_EQ(lines.back(), s.last_line) << r.out;
  }
  ASSERT_TRUE(trapd_->wait_for(v2_form, 4, 10s)) << trapd_->log();
  const std::string log = trapd_->log();
  // SNMPv1 as RFC 3584 makes it: linkDown is generic-trap 2 of snmpTraps.
  EXPECT_NE(log.find("TRAP, SNMP v1, community public\n\t.1.3.6.1.6.3.1.1.5 Link Down Trap (0) Uptime: "),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("\n\t" + bindings + "\n"), std::string::npos) << log;
  // The trap came from our engine with the next boots, kept for the next run.
  EXPECT_NE(boots().find("engine-id " + std::string(kEngineId) + "\nboots 7\n"), std::string::npos) << boots();
}

// Our own receiver takes the same five, with nothing but its users file.
TEST_F(CliSend, OurReceiverTakesTheSame) {
  const std::string users = dir_ + "/users";
  std::ofstream(users) << kUser << " SHA1 " << kAuth << " AES128 " << kPriv << "\n";
  ::chmod(users.c_str(), 0600);
  const int port = testsupport::free_udp_port();
  clitest::CliProcess listener({"--listen", "--listen-address", "127.0.0.1", "--listen-port", std::to_string(port),
                                "--names", "--trap-users", users},
                               {"XDG_STATE_HOME=" + dir_ + "/listener-state"});
  ASSERT_TRUE(clitest::wait_udp_bound(port));
  for (const auto& args : {link_down({"--snmp-version", "v1"}, port), link_down({}, port),
                           as_inform(link_down({}, port)), link_down(kV3, port), as_inform(link_down(kV3, port))}) {
    const bool v3 = args.front() == "--snmp-version" && args[1] == "v3";
    const CliResult r = run_cli(args, env(v3));
    EXPECT_EQ(r.status, 0) << r.out << r.err;
  }
  const auto heads = [](const std::string& out) {
    std::vector<std::string> found;
    const std::regex header(R"(Notification \S+ from 127\.0\.0\.1:\d+ (.*))");
    for (const std::string& line : lines_of(out)) {
      std::smatch m;
      if (std::regex_match(line, m, header)) found.push_back(m[1]);
    }
    return found;
  };
  ASSERT_TRUE(listener.wait_for_output([&](const std::string& out) { return heads(out).size() >= 5; }, 30s))
      << listener.out();
  listener.signal(SIGINT);
  const CliResult r = listener.finish(30s);
  EXPECT_EQ(heads(r.out), (std::vector<std::string>{
                              "v1 community p******* Trap IF-MIB::linkDown",
                              "v2c community p******* Trap IF-MIB::linkDown",
                              "v2c community p******* Inform IF-MIB::linkDown",
                              std::string("v3 authPriv user ") + kUser + " Trap IF-MIB::linkDown",
                              std::string("v3 authPriv user ") + kUser + " Inform IF-MIB::linkDown",
                          }));
  const std::vector<std::string> lines = lines_of(r.out);
  for (const char* binding : {"Oid = IF-MIB::ifIndex.3  Value = 3", "Oid = IF-MIB::ifAdminStatus.3  Value = down(2)",
                              "Oid = IF-MIB::ifOperStatus.3  Value = lowerLayerDown(7)"}) {
    EXPECT_EQ(std::count(lines.begin(), lines.end(), binding), 5) << binding << "\n" << r.out;
  }
}

// A receiver on IPv6, named as net-snmp names it or bare with --port: an
// SNMPv1 trap to it carries agent address 0.0.0.0 (a Trap-PDU has IPv4 only).
TEST_F(CliSend, ReachesAReceiverOnIpv6) {
  if (const std::string why = testsupport::ipv6_loopback_missing(); !why.empty())
    GTEST_SKIP() << "no IPv6 loopback here: " << why;
  const int port = testsupport::free_udp_port();
  clitest::CliProcess listener(
      {"--listen", "--listen-address", "::1", "--listen-port", std::to_string(port), "--names"},
      {"XDG_STATE_HOME=" + dir_ + "/listener-state"});
  ASSERT_TRUE(clitest::wait_udp_bound(port, true));
  const std::string to = "udp6:[::1]:" + std::to_string(port);
  std::vector<std::string> inform = as_inform(link_down({}, 0));
  const auto port_option = std::find(inform.begin(), inform.end(), "--port");
  inform.erase(port_option, port_option + 2);
  inform.back() = to;
  const CliResult acknowledged = run_cli(inform, env());
  EXPECT_EQ(acknowledged.status, 0) << acknowledged.out << acknowledged.err;
  const std::vector<std::string> lines = lines_of(acknowledged.out);
  ASSERT_FALSE(lines.empty()) << acknowledged.err;
  EXPECT_EQ(lines.front(), "Inform IF-MIB::linkDown to " + to + " SNMPv2c Retries=1 Timeout=1000ms");
  EXPECT_EQ(lines.back(), "Inform acknowledged.");

  std::vector<std::string> v1 = link_down({"--snmp-version", "v1"}, port);
  v1.back() = "::1";
  const CliResult sent = run_cli(v1, env());
  EXPECT_EQ(sent.status, 0) << sent.out << sent.err;
  EXPECT_NE(sent.out.find("Agent Address=0.0.0.0, Generic Trap=2 (linkDown)"), std::string::npos) << sent.out;

  const std::regex from_v6(R"(Notification \S+ from \[::1\]:\d+ (.*))");
  const auto heads = [&](const std::string& out) {
    std::vector<std::string> found;
    for (const std::string& line : lines_of(out)) {
      std::smatch m;
      if (std::regex_match(line, m, from_v6)) found.push_back(m[1]);
    }
    return found;
  };
  ASSERT_TRUE(listener.wait_for_output([&](const std::string& out) { return heads(out).size() >= 2; }, 30s))
      << listener.out();
  listener.signal(SIGINT);
  EXPECT_EQ(heads(listener.finish(30s).out),
            (std::vector<std::string>{"v2c community p******* Inform IF-MIB::linkDown",
                                      "v1 community p******* Trap IF-MIB::linkDown"}));
}

// What the MIB refuses is refused before anything is sent, and --force sends
// it; what is no value at all is never sent.
TEST_F(CliSend, AValueTheMibRefusesIsNotSent) {
  testsupport::SilentPeer peer;
  const std::string port = std::to_string(peer.port());
  const struct {
    std::vector<std::string> values;
    const char* error;
  } refused[] = {
      {{"ifAdminStatus.3", "=", "sideways", "ifOperStatus.3", "=", "up"}, "is neither a number nor a label"},
      {{"ifAdminStatus.3", "i", "9", "ifOperStatus.3", "=", "up"}, "9 is not one of IF-MIB::ifAdminStatus.3's values"},
      {{"ifAdminStatus.3", "s", "down", "ifOperStatus.3", "=", "up"}, "is INTEGER in the MIB, not"},
      {{"ifOperStatus.3", "=", "up"}, "IF-MIB::ifAdminStatus.3 has no value"},
      {{"ifAdminStatus.3", "=", "up", "ifOperStatus.3", "=", "up", "sysUpTime.0", "t", "4294967296"}, "4294967296"},
  };
  for (const auto& c : refused) {
    std::vector<std::string> args{"--send-trap", "linkUp", "--index", "3", "--port", port};
    args.insert(args.end(), c.values.begin(), c.values.end());
    args.push_back("127.0.0.1");
    const CliResult r = run_cli(args, env());
    EXPECT_EQ(r.status, 2) << r.out << r.err;
    EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
    EXPECT_TRUE(r.out.empty()) << r.out;
  }
  // SNMPv1 has no Counter64, and no inform.
  EXPECT_EQ(run_cli({"--snmp-version", "v1", "--send-trap", "coldStart", "--port", port, "1.3.6.1.4.1.99999.1.0", "U",
                     "5", "127.0.0.1"},
                    env())
                .status,
            2);
  EXPECT_EQ(run_cli({"--snmp-version", "v1", "--send-inform", "coldStart", "--port", port, "127.0.0.1"}, env()).status,
            2);
  EXPECT_FALSE(peer.wait_datagrams(1, 300ms));
  EXPECT_EQ(peer.datagrams(), 0);

  // Insisted on, the value the MIB refuses goes out.
  const CliResult forced = run_cli({"--send-trap", "linkUp", "--index", "3", "--port", port, "--force",
                                    "ifAdminStatus.3", "i", "9", "ifOperStatus.3", "=", "up", "127.0.0.1"},
                                   env());
  EXPECT_EQ(forced.status, 0) << forced.err;
  EXPECT_NE(forced.err.find("(sent anyway: --force)"), std::string::npos) << forced.err;
  EXPECT_TRUE(peer.wait_datagrams(1, 5s));
}

// An inform nobody answers: resent once, then the time-out, exit status 3.
TEST_F(CliSend, AnInformToASilentPortTimesOut) {
  testsupport::SilentPeer peer;
  const CliResult r = run_cli({"--send-inform", "coldStart", "--port", std::to_string(peer.port()), "--timeout", "1",
                               "127.0.0.1"},
                              env());
  EXPECT_EQ(r.status, 3) << r.out << r.err;
  const std::vector<std::string> lines = lines_of(r.out);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front(), "Inform SNMPv2-MIB::coldStart to 127.0.0.1:" + std::to_string(peer.port()) +
                               " SNMPv2c Retries=1 Timeout=1000ms");
  EXPECT_EQ(lines.back(), "SNMP++ Inform Error, SNMP++: SNMP request timed out (-5)");
  EXPECT_EQ(peer.datagrams(), 2);
}

// The values not given are read from a device with one Get: snmpd's own
// loopback interface (index 1).
TEST_F(CliSend, ValuesReadFromADevice) {
  testsupport::SnmpdAgent agent;
  const std::string from = "127.0.0.1:" + std::to_string(agent.port());
  const CliResult r = run_cli({"--send-trap", "IF-MIB::linkUp", "--index", "1", "--values-from", from, "--port",
                               std::to_string(trapd_->port()), "127.0.0.1"},
                              env());
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("Oid = 1.3.6.1.2.1.2.2.1.7.1  Value = "), std::string::npos) << r.out;
  ASSERT_TRUE(trapd_->wait_for(".1.3.6.1.6.3.1.1.4.1.0 = OID: .1.3.6.1.6.3.1.1.5.4\t.1.3.6.1.2.1.2.2.1.1.1 = INTEGER: 1\t"
                               ".1.3.6.1.2.1.2.2.1.7.1 = INTEGER: ",
                               1, 10s))
      << trapd_->log();
  // A device that does not answer: nothing is sent, exit status 3.
  testsupport::SilentPeer silent;
  const CliResult unread = run_cli({"--send-trap", "IF-MIB::linkUp", "--index", "1", "--values-from",
                                    "127.0.0.1:" + std::to_string(silent.port()), "--port",
                                    std::to_string(trapd_->port()), "127.0.0.1"},
                                   env());
  EXPECT_EQ(unread.status, 3) << unread.err;
  EXPECT_NE(unread.err.find("--values-from: the values could not be read"), std::string::npos) << unread.err;
}

}  // namespace
