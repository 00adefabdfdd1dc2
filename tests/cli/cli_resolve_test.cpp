// Names resolved by the run, in network namespaces of the test's own, each
// with a hosts file of its own (ip netns exec mounts /etc/netns/NAME/hosts
// over /etc/hosts, and nsswitch.conf and resolv.conf beside it):
//
// - a name with an IPv6 address first and 127.0.0.1 after it, where only
//   127.0.0.1 answers: the IPv6 address is tried once, for one time-out, and
//   127.0.0.1 serves the whole run (a Get, a Walk, SNMPv3 with its discovery);
// - ip6-localhost, with udp6: and with udp: (which has no address for it);
// - a name the hosts file does not know, where nothing else is asked: exit 2,
//   the resolver's reason, nothing sent;
// - a name whose lookup asks a name server (the namespace's own 127.0.0.1:53,
//   which never answers): the run's time-out ends the lookup, and Stop ends
//   it at once.
//
// Where no namespace can be made (not root, no ip command), the tests say so
// and skip.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "agents.h"
#include "cli_process.h"
#include "netns.h"

namespace {

using clitest::CliResult;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

using testsupport::InNetwork;
using testsupport::Namespace;
using testsupport::namespaces_unavailable;

const testsupport::V3User& sha_aes_user() {
  for (const testsupport::V3User& u : testsupport::snmpd_users()) {
    if (u.auth == "SHA" && u.priv == "AES") return u;
  }
  throw std::runtime_error("no SHA/AES user among snmpd's");
}

// The namespace where names come from its hosts file alone.
class CliNamesInANamespace : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    why_not_ = namespaces_unavailable();
    if (!why_not_.empty()) return;
    ns_ = new Namespace("i39-names-" + std::to_string(::getpid()),
                        "127.0.0.1 localhost\n"
                        "::1 ip6-localhost ip6-loopback\n"
                        "::1 dual-sw.test dual-sw\n"
                        "127.0.0.1 dual-sw.test dual-sw\n"
                        "2001:db8::7 v6-only-sw\n",
                        "hosts: files\n", "nameserver 127.0.0.1\n");
    if (!(why_not_ = ns_->problem()).empty()) return;
    const InNetwork in(ns_->name());
    ipv4_agent_ = new testsupport::SnmpdAgent();
    testsupport::SnmpdOptions both;
    both.ipv6 = true;
    dual_agent_ = new testsupport::SnmpdAgent(both);
    // Where dual-sw's first address points: it takes what comes, and never answers.
    ipv6_silence_ = new testsupport::SilentPeer("::1", ipv4_agent_->port());
  }
  static void TearDownTestSuite() {
    delete ipv6_silence_;
    delete dual_agent_;
    delete ipv4_agent_;
    delete ns_;
    ipv6_silence_ = nullptr;
    dual_agent_ = ipv4_agent_ = nullptr;
    ns_ = nullptr;
  }
  void SetUp() override {
    if (!why_not_.empty()) GTEST_SKIP() << "no network namespace of the test's own: " << why_not_;
  }

  static CliResult run(const std::vector<std::string>& args, const std::vector<std::string>& env = {}) {
    std::vector<std::string> with_env{"SNMP_COMMUNITY=public"};
    with_env.insert(with_env.end(), env.begin(), env.end());
    return clitest::run_cli_wrapped(ns_->exec(), args, with_env);
  }

  static std::string why_not_;
  static Namespace* ns_;
  static testsupport::SnmpdAgent* ipv4_agent_;
  static testsupport::SnmpdAgent* dual_agent_;
  static testsupport::SilentPeer* ipv6_silence_;
};
std::string CliNamesInANamespace::why_not_;
Namespace* CliNamesInANamespace::ns_ = nullptr;
testsupport::SnmpdAgent* CliNamesInANamespace::ipv4_agent_ = nullptr;
testsupport::SnmpdAgent* CliNamesInANamespace::dual_agent_ = nullptr;
testsupport::SilentPeer* CliNamesInANamespace::ipv6_silence_ = nullptr;

std::string without_first_line(const std::string& out) { return out.substr(out.find('\n') + 1); }

TEST_F(CliNamesInANamespace, TheFirstAddressThatAnswersServesTheWholeRun) {
  const std::string port = std::to_string(ipv4_agent_->port());
  const int before = ipv6_silence_->datagrams();
  const CliResult by_number = run({"--port", port, "--request", "Get", "127.0.0.1", "1.3.6.1.2.1.1.5.0"});
  ASSERT_EQ(by_number.status, 0) << by_number.err;
  const CliResult get = run({"--request", "Get", "dual-sw:" + port, "1.3.6.1.2.1.1.5.0"});
  EXPECT_EQ(get.status, 0) << get.err;
  EXPECT_EQ(clitest::lines_of(get.out).front(), "SNMP++ Get to dual-sw:" + port + " SNMPV2 Retries=1 Timeout=1000ms");
  EXPECT_EQ(without_first_line(get.out), without_first_line(by_number.out));
  // ::1 came first in the resolver's order: one request, no resend.
  EXPECT_EQ(ipv6_silence_->datagrams(), before + 1);

  // A walk of many requests asks ::1 once, with its first one.
  const CliResult walk = run({"--port", port, "--subtree", "dual-sw.test", "1.3.6.1.2.1.1"});
  EXPECT_EQ(walk.status, 0) << walk.err;
  EXPECT_NE(walk.out.find("End of Subtree Reached"), std::string::npos) << walk.out;
  EXPECT_EQ(ipv6_silence_->datagrams(), before + 2);
  // A fast walk too: the same objects (sysUpTime has moved on), one request to ::1.
  const CliResult fast = run({"--port", port, "--subtree", "--fast", "dual-sw.test", "1.3.6.1.2.1.1"});
  EXPECT_EQ(fast.status, 0) << fast.err;
  const auto objects = [](const std::string& out) {
    std::vector<std::string> lines = clitest::lines_but_request_total(out);
    for (std::string& l : lines) l = l.substr(0, l.find("  Value = "));
    return lines;
  };
  EXPECT_EQ(objects(fast.out), objects(walk.out));
  EXPECT_EQ(ipv6_silence_->datagrams(), before + 3);

  // SNMPv3 authPriv: the discovery goes to ::1 once, then everything to 127.0.0.1.
  const testsupport::V3User& u = sha_aes_user();
  const CliResult v3 = run({"--port", port, "--snmp-version", "v3", "--user", u.name, "--auth-protocol", "SHA1",
                            "--priv-protocol", "AES128", "--request", "GetNext", "dual-sw", "1.3.6.1.2.1.1.4"},
                           {"SNMP_AUTH_PASSWORD=" + u.auth_pass, "SNMP_PRIV_PASSWORD=" + u.priv_pass});
  EXPECT_EQ(v3.status, 0) << v3.err;
  EXPECT_NE(v3.out.find("Oid = 1.3.6.1.2.1.1.4.0  Value = " + std::string(testsupport::SnmpdAgent::kSysContact)),
            std::string::npos)
      << v3.out;
  EXPECT_EQ(ipv6_silence_->datagrams(), before + 4);
}

TEST_F(CliNamesInANamespace, Ip6LocalhostAndANameWithOnlyAnIpv6Address) {
  const std::string port = std::to_string(dual_agent_->port());
  for (const std::string& address : {"ip6-localhost:" + port, "udp6:ip6-localhost:" + port, "localhost:" + port}) {
    SCOPED_TRACE(address);
    const CliResult r = run({"--request", "Get", address, "1.3.6.1.2.1.1.5.0"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("Value = " + std::string(testsupport::SnmpdAgent::kSysName)), std::string::npos) << r.out;
  }
  // udp: is IPv4, and the name has no IPv4 address: nothing is sent.
  const CliResult r = run({"--request", "Get", "udp:v6-only-sw:" + port, "1.3.6.1.2.1.1.5.0"});
  EXPECT_EQ(r.status, 2);
  const std::vector<std::string> lines = clitest::lines_of(r.out);
  ASSERT_EQ(lines.size(), 2u) << r.out;
  EXPECT_EQ(lines[0], "Invalid Address or DNS Name, udp:v6-only-sw:" + port);
  EXPECT_NE(r.err.find("The device v6-only-sw was not found ("), std::string::npos) << r.err;
}

TEST_F(CliNamesInANamespace, AnUnknownNameSendsNothingAndExits2) {
  const std::string port = std::to_string(ipv4_agent_->port());
  const int before = ipv6_silence_->datagrams();
  // Where it would go if it went anywhere: the agent's port, on either family.
  testsupport::SilentPeer* v4_watch = nullptr;
  {
    const InNetwork in(ns_->name());
    ASSERT_TRUE(in.entered());
    v4_watch = new testsupport::SilentPeer("127.0.0.1", 0);
  }
  const std::unique_ptr<testsupport::SilentPeer> watch(v4_watch);
  for (const std::string& address : {std::string("no-such-device"), "no-such-device:" + std::to_string(watch->port())}) {
    SCOPED_TRACE(address);
    const CliResult r = run({"--port", port, "--request", "Get", address, "1.3.6.1.2.1.1.5.0"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "Invalid Address or DNS Name, " + address + "\nName or service not known\n");
    EXPECT_EQ(r.err,
              "snmp-browser-cli: The device no-such-device was not found (Name or service not known): nothing was "
              "sent.\n");
  }
  EXPECT_EQ(ipv6_silence_->datagrams(), before);
  EXPECT_EQ(watch->datagrams(), 0);
}

// A namespace whose names also go to a name server: its own 127.0.0.1:53,
// which takes the questions and never answers.
class CliSlowNameServer : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    why_not_ = namespaces_unavailable();
    if (!why_not_.empty()) return;
    ns_ = new Namespace("i39-dns-" + std::to_string(::getpid()), "127.0.0.1 localhost\n", "hosts: files dns\n",
                        "nameserver 127.0.0.1\noptions timeout:5 attempts:2\n");
    if (!(why_not_ = ns_->problem()).empty()) return;
    const InNetwork in(ns_->name());
    name_server_ = new testsupport::SilentPeer("127.0.0.1", 53);
  }
  static void TearDownTestSuite() {
    delete name_server_;
    delete ns_;
    name_server_ = nullptr;
    ns_ = nullptr;
  }
  void SetUp() override {
    if (!why_not_.empty()) GTEST_SKIP() << "no network namespace of the test's own: " << why_not_;
  }

  static std::string why_not_;
  static Namespace* ns_;
  static testsupport::SilentPeer* name_server_;
};
std::string CliSlowNameServer::why_not_;
Namespace* CliSlowNameServer::ns_ = nullptr;
testsupport::SilentPeer* CliSlowNameServer::name_server_ = nullptr;

TEST_F(CliSlowNameServer, TheTimeOutBoundsTheLookupAndStopEndsIt) {
  const int before = name_server_->datagrams();
  const CliResult r = clitest::run_cli_wrapped(ns_->exec(), {"--timeout", "1", "--request", "Get", "slow-sw", "1.3.6.1.2.1.1.5.0"},
                                               {"SNMP_COMMUNITY=public"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "Invalid Address or DNS Name, slow-sw\nThe name was not resolved within the time-out of 1 s\n");
  EXPECT_GT(name_server_->datagrams(), before) << "the name server was asked";

  // A time-out far beyond the resolver's own: Stop (Ctrl+C) ends the lookup
  // while the name server is still being asked.
  clitest::CliProcess cli({"--timeout", "200", "--request", "Get", "stopped-sw", "1.3.6.1.2.1.1.5.0"},
                          {"SNMP_COMMUNITY=public"}, std::nullopt, ns_->exec());
  const int asked = name_server_->datagrams();
  ASSERT_TRUE(name_server_->wait_datagrams(asked + 1, 30s)) << "the lookup never asked the name server";
  cli.signal(SIGINT);
  const CliResult stopped = cli.finish(60s);
  EXPECT_EQ(stopped.status, 0) << stopped.err;
  EXPECT_EQ(stopped.out, "Stopped before the name was resolved.\n");
}

}  // namespace
