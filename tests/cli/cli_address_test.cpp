// Devices as operators name them, against net-snmp's agent on
// udp:127.0.0.1:PORT and udp6:[::1]:PORT at once: every request type,
// --table and --watch over SNMPv2c and SNMPv3 authPriv, with the device
// written as ::1, [::1]:PORT and udp6:[::1]:PORT, give the lines of the same
// run over IPv4 but for the address in the header; the SNMPv3 check over
// IPv6; names from the system's hosts file; refused forms and unknown names
// send nothing.
#include <gtest/gtest.h>

#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "agents.h"
#include "cli_process.h"

namespace {

using clitest::CliResult;
using clitest::run_cli;

constexpr const char* kCommunity = "address-forms";
constexpr const char* kUser = "address-forms-user";
constexpr const char* kAuth = "address-forms-auth";
constexpr const char* kPriv = "address-forms-priv";

class CliAddresses : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!(no_ipv6_ = testsupport::ipv6_loopback_missing()).empty()) return;
    testsupport::SnmpdOptions options;
    options.ipv6 = true;
    options.writable_system = true;  // sysContact.0 takes a Set
    options.extra_config = {
        // Without sysUpTime, two walks give the same lines.
        "view stableview included .1.3.6.1.2.1.1",
        "view stableview excluded .1.3.6.1.2.1.1.3",
        std::string("rwcommunity ") + kCommunity + " 127.0.0.1 -V stableview",
        std::string("rwcommunity6 ") + kCommunity + " ::1 -V stableview",
        std::string("createUser ") + kUser + " SHA " + kAuth + " AES " + kPriv,
        std::string("rwuser ") + kUser + " priv -V stableview",
    };
    agent_ = new testsupport::SnmpdAgent(options);
  }
  static void TearDownTestSuite() {
    delete agent_;
    agent_ = nullptr;
  }
  void SetUp() override {
    if (!no_ipv6_.empty()) GTEST_SKIP() << "no IPv6 loopback here: " << no_ipv6_;
  }
  static std::string port() { return std::to_string(agent_->port()); }

  static std::vector<std::string> version_args(bool v3) {
    if (!v3) return {"--snmp-version", "v2c"};
    return {"--snmp-version", "v3", "--user", kUser, "--auth-protocol", "SHA1", "--priv-protocol", "AES128"};
  }
  static std::vector<std::string> env() {
    return {std::string("SNMP_COMMUNITY=") + kCommunity, std::string("SNMP_AUTH_PASSWORD=") + kAuth,
            std::string("SNMP_PRIV_PASSWORD=") + kPriv};
  }

  static std::string no_ipv6_;
  static testsupport::SnmpdAgent* agent_;
};
std::string CliAddresses::no_ipv6_;
testsupport::SnmpdAgent* CliAddresses::agent_ = nullptr;

// The output with the address of the header line (after "to ") taken out.
std::string without_header_address(const std::string& out, const std::string& address) {
  std::string s = out;
  const std::string written = " to " + address + " SNMPV";
  if (const auto at = s.find(written); at != std::string::npos) s.replace(at, written.size(), " to ADDRESS SNMPV");
  return s;
}

// --watch lines with their time stamps (the first word) taken out.
std::string without_times(const std::string& out) {
  std::istringstream in(out);
  std::string line, kept;
  while (std::getline(in, line)) kept += line.substr(line.find(' ') + 1) + "\n";
  return kept;
}

TEST_F(CliAddresses, EveryRequestOverIpv6GivesTheLinesOfIpv4) {
  struct Request {
    const char* name;
    std::vector<std::string> args;  // before ADDRESS
    std::vector<std::string> objects;  // after it
    bool watch = false;
  };
  const std::vector<Request> requests = {
      {"Get", {"--request", "Get"}, {"1.3.6.1.2.1.1.4.0"}},
      {"GetNext", {"--request", "GetNext"}, {"1.3.6.1.2.1.1.4"}},
      {"GetBulk", {"--request", "GetBulk"}, {"1.3.6.1.2.1.1"}},
      {"Walk", {"--request", "Walk", "--subtree"}, {"1.3.6.1.2.1.1"}},
      {"Set", {"--request", "Set"}, {"1.3.6.1.2.1.1.4.0", "s", "contact over either family"}},
      {"--table", {"--table"}, {"sysORTable"}},
      {"--watch", {"--watch", "1", "--count", "1"}, {"1.3.6.1.2.1.1.4.0", "1.3.6.1.2.1.1.9.1.3.1"}, true},
  };
  for (const bool v3 : {false, true}) {
    for (const Request& r : requests) {
      SCOPED_TRACE(std::string(r.name) + (v3 ? " v3" : " v2c"));
      const auto run = [&](const std::string& address, const std::string& port_option) {
        std::vector<std::string> args = version_args(v3);
        args.insert(args.end(), {"--timeout", "2", "--port", port_option});
        args.insert(args.end(), r.args.begin(), r.args.end());
        args.push_back(address);
        args.insert(args.end(), r.objects.begin(), r.objects.end());
        return run_cli(args, env());
      };
      const CliResult ipv4 = run("127.0.0.1", port());
      ASSERT_EQ(ipv4.status, 0) << ipv4.err;
      ASSERT_FALSE(ipv4.out.empty());
      const std::string expected = r.watch ? without_times(ipv4.out) : without_header_address(ipv4.out, "127.0.0.1");
      // A port in the address wins over --port (9, where nothing answers).
      for (const auto& [address, port_option] : std::vector<std::pair<std::string, std::string>>{
               {"::1", port()}, {"[::1]:" + port(), "9"}, {"udp6:[::1]:" + port(), "9"}}) {
        SCOPED_TRACE(address);
        const CliResult ipv6 = run(address, port_option);
        EXPECT_EQ(ipv6.status, 0) << ipv6.err;
        EXPECT_EQ(r.watch ? without_times(ipv6.out) : without_header_address(ipv6.out, address), expected);
        EXPECT_EQ(ipv6.err, ipv4.err);
      }
    }
  }
}

TEST_F(CliAddresses, TheSnmpV3CheckGoesOverIpv6) {
  const std::string address = "udp6:[::1]:" + port();
  std::vector<std::string> args = version_args(true);
  args.insert(args.end(), {"--check", "--port", "9", address});
  const CliResult r = run_cli(args, env());
  EXPECT_EQ(r.out.rfind("[ok]   Reachability: " + address + " answered", 0), 0u) << r.out << r.err;
  EXPECT_NE(r.out.find("\n[ok]   Privacy: "), std::string::npos) << r.out;
}

// The hosts file's own names: localhost (wherever it is listed) and
// ip6-localhost (where the file lists it; Debian's does).
TEST_F(CliAddresses, NamesFromTheHostsFile) {
  std::ifstream hosts("/etc/hosts");
  std::string line;
  bool localhost = false, ip6_localhost = false;
  while (std::getline(hosts, line)) {
    std::istringstream words(line.substr(0, line.find('#')));
    std::string address, name;
    words >> address;
    while (words >> name) {
      if (name == "localhost" && (address == "127.0.0.1" || address == "::1")) localhost = true;
      if (name == "ip6-localhost" && address == "::1") ip6_localhost = true;
    }
  }
  // Only names the file lists are asked for: any other would go to DNS.
  std::vector<std::string> names;
  if (localhost) names.push_back("localhost");
  if (ip6_localhost) names.push_back("ip6-localhost");
  if (names.empty()) GTEST_SKIP() << "/etc/hosts lists neither localhost nor ip6-localhost";
  if (!ip6_localhost) std::cerr << "note: /etc/hosts does not list ip6-localhost; only localhost is tried\n";
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    for (const std::string& form : {name, name + ":" + port()}) {
      const CliResult r = run_cli({"--port", port(), "--request", "Get", form, "1.3.6.1.2.1.1.4.0"}, env());
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(clitest::lines_of(r.out).front(), "SNMP++ Get to " + form + " SNMPV2 Retries=1 Timeout=1000ms");
      EXPECT_NE(r.out.find("Oid = 1.3.6.1.2.1.1.4.0  Value = "), std::string::npos) << r.out;
    }
  }
}

// Every bad form is refused before anything is sent: exit 2, the reason on
// standard error, and nothing reaches a socket of the test's own that stands
// where the device would.
TEST(CliAddressRefusals, BadFormsSendNothing) {
  testsupport::SilentPeer peer;
  const std::string p = std::to_string(peer.port());
  const struct {
    std::string address;
    std::string says;
  } cases[] = {
      {std::string(63, 'a') + "." + std::string(63, 'b') + "." + std::string(63, 'c') + "." + std::string(62, 'd'),
       "IP address is not valid!\nThe name is longer than 253 bytes.\n"},
      {std::string(64, 'a') + ".example", "IP address is not valid!\nA part of the name between dots is longer than 63 bytes.\n"},
      {"[]:" + p, "IP address is not valid!\nThe brackets hold no address.\n"},
      {"127.0.0.1:0", "IP address is not valid!\nThe port must be 1 to 65535.\n"},
      {"127.0.0.1:65536", "IP address is not valid!\nThe port must be 1 to 65535.\n"},
      {"127.0.0.1 :" + p, "IP address is not valid!\nThe address holds a space.\n"},
      {"127.0.0.1\t", "IP address is not valid!\nThe address holds a control character.\n"},
      {"127.0.0", "IP address is not valid!\n"},
      {"tcp:127.0.0.1:" + p, "The tcp: transport is not supported: devices are reached over UDP (udp:, udp6:).\n"},
      {"unix:/tmp/agent", "The unix: transport is not supported: devices are reached over UDP (udp:, udp6:).\n"},
      {"udp:[::1]:" + p, "IP address is not valid!\nudp: is IPv4; an IPv6 address goes after udp6:.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address.substr(0, 40));
    const CliResult r = run_cli({"--port", p, "--request", "Get", c.address, "1.3.6.1.2.1.1.5.0"},
                                {"SNMP_COMMUNITY=public"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.says);
  }
  EXPECT_EQ(peer.datagrams(), 0);
}

}  // namespace
