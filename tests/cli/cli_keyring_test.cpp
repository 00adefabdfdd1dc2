// snmp-browser-cli with saved devices and credential sets whose secrets are
// in a real Secret Service (GNOME Keyring in a D-Bus session of the test's
// own, tests/support/keyring_session.sh), against snmpd: every kind of run
// with --device, the receiver's users from a set, and the secrets gone with
// their set and never found in a file, an argument or the environment.
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "agents.h"
#include "cli_process.h"
#include "secret_search.h"

namespace {

using namespace std::chrono_literals;
using clitest::CliProcess;
using clitest::CliResult;
using clitest::lines_of;
using clitest::run_cli;

const testsupport::V3User kKeeper{"clikeeper", "SHA", "keeper-auth-1", "AES", "keeper-priv-1"};
const std::string kCommunity = "keeper-community-1";

std::size_t count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

class CliKeyring : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testsupport::in_keyring_session()) GTEST_SKIP() << "runs inside tests/support/keyring_session.sh";
    home_ = std::getenv("HOME");
    testsupport::SnmpdOptions options;
    options.writable_system = true;
    options.extra_config = {
        "createUser " + kKeeper.name + " SHA " + kKeeper.auth_pass + " AES " + kKeeper.priv_pass,
        "rwuser " + kKeeper.name + " priv",
        "rocommunity " + kCommunity + " 127.0.0.1",
    };
    agent_ = std::make_unique<testsupport::SnmpdAgent>(options);
    // The senders' and tools' own state stays in this HOME.
    ::setenv("SNMP_PERSISTENT_DIR", (home_ + "/net-snmp").c_str(), 1);
    ::setenv("SNMPCONFPATH", (home_ + "/.snmp").c_str(), 1);
  }

  // The session's environment and nothing else: no secret in it.
  std::vector<std::string> env(std::vector<std::string> more = {}) const {
    for (const char* name : {"HOME", "DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR", "SNMPCONFPATH"}) {
      if (const char* value = std::getenv(name)) more.push_back(std::string(name) + "=" + value);
    }
    more.push_back("XDG_STATE_HOME=" + home_ + "/state");
    return more;
  }
  std::string port() const { return std::to_string(agent_->port()); }
  std::vector<std::string> secrets() const { return {kKeeper.auth_pass, kKeeper.priv_pass, kCommunity}; }

  std::string home_;
  std::unique_ptr<testsupport::SnmpdAgent> agent_;
};

TEST_F(CliKeyring, EveryRunOfADeviceTakesItsSecretsFromTheKeyringAndLeavesThemThere) {
  // The secrets come from the environment and a file, never from an argument.
  const std::string community_file = home_ + "/community";
  std::ofstream(community_file) << kCommunity << "\n";
  CliResult r = run_cli({"credentials", "add", "core", "--snmp-version", "v3", "--user", kKeeper.name,
                         "--auth-protocol", "SHA1", "--priv-protocol", "AES128"},
                        env({"SNMP_AUTH_PASSWORD=" + kKeeper.auth_pass, "SNMP_PRIV_PASSWORD=" + kKeeper.priv_pass}));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  r = run_cli({"credentials", "add", "lab", "--community-file", community_file}, env());
  ASSERT_EQ(r.status, 0) << r.err;
  std::filesystem::remove(community_file);
  for (const auto& device : std::vector<std::vector<std::string>>{
           {"devices", "add", "r1", "127.0.0.1", "--port", port(), "--credentials", "core", "--timeout", "2"},
           {"devices", "add", "sw1", "127.0.0.1", "--port", port(), "--credentials", "lab"}}) {
    r = run_cli(device, env());
    ASSERT_EQ(r.status, 0) << r.err;
  }
  EXPECT_EQ(testsupport::keyring_items({"application", "snmp-browser"}).size(), 3u);

  // A walk, as snmpbulkwalk walks it with the same user.
  r = run_cli({"--device", "r1", "--subtree", "system"}, env());
  EXPECT_EQ(r.status, 0) << r.err;
  std::vector<std::string> args = kKeeper.snmpcmd_args();
  args.insert(args.end(), {"-Cr10", agent_->address(), "1.3.6.1.2.1.1"});
  std::size_t bindings = 0;
  for (const std::string& line : lines_of(r.out)) bindings += line.rfind("Oid = ", 0) == 0;
  EXPECT_EQ(bindings, testsupport::snmpbulkwalk_oids(args).size()) << r.out;
  EXPECT_EQ(lines_of(r.out).at(0), "SNMP++ snmpWalk to 127.0.0.1 SNMPV3 Retries=1 Timeout=2000ms");

  // A table of the community set's device, a Set, a watch.
  r = run_cli({"--device", "sw1", "--table", "IF-MIB::ifTable"}, env());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(lines_of(r.out).at(0).rfind("index  ifIndex  ifDescr", 0), 0u) << r.out;
  r = run_cli({"--device", "r1", "--request", "Set", "sysContact.0", "s", "kept by the keyring"}, env());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(testsupport::run_command({"snmpget", "-v2c", "-c", kCommunity, "-Oqv", agent_->address(), "1.3.6.1.2.1.1.4.0"}),
            "\"kept by the keyring\"\n");
  {
    CliProcess watch({"--device", "r1", "--watch", "1", "--count", "3", "sysUpTime.0"}, env());
    ASSERT_TRUE(watch.wait_for_output([](const std::string& out) { return count(out, "Oid = ") >= 1; }, 30s))
        << watch.out();
    // Running, with the keyring's secrets in its memory: none in its arguments or environment.
    EXPECT_EQ(testsupport::process_holding(watch.pid(), secrets()), std::vector<std::string>{});
    const CliResult watched = watch.finish(30s);
    EXPECT_EQ(watched.status, 0) << watched.err;
    EXPECT_EQ(count(watched.out, "Oid = 1.3.6.1.2.1.1.3.0"), 3u) << watched.out;
  }

  // The receiver takes its SNMPv3 user from the set.
  const int listen_port = testsupport::free_udp_port();
  {
    CliProcess listen({"--listen", "--listen-address", "127.0.0.1", "--listen-port", std::to_string(listen_port),
                       "--credentials", "core"},
                      env());
    std::vector<std::string> trap{"snmptrap", "-e", "0x80001F8880C0FFEE01"};
    const std::vector<std::string> sec = kKeeper.snmpcmd_args();
    trap.insert(trap.end(), sec.begin(), sec.end());
    trap.insert(trap.end(), {"127.0.0.1:" + std::to_string(listen_port), "", "1.3.6.1.6.3.1.1.5.1"});
    ASSERT_TRUE(listen.wait_for_output(
        [&](const std::string& out) {
          if (count(out, "Notification ") > 0) return true;
          int status = 0;
          std::string ignored;
          testsupport::run_command(trap, &status, &ignored);
          return false;
        },
        30s));
    EXPECT_NE(listen.out().find(" v3 authPriv user clikeeper Trap 1.3.6.1.6.3.1.1.5.1"), std::string::npos)
        << listen.out();
    EXPECT_EQ(testsupport::process_holding(listen.pid(), secrets()), std::vector<std::string>{});
    listen.signal(SIGINT);
    EXPECT_EQ(listen.finish(30s).status, 0);
  }

  // The set goes with its secrets, once no device uses it.
  r = run_cli({"credentials", "remove", "core"}, env());
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "snmp-browser-cli: credential set core is used by device r1: change or remove it first\n");
  ASSERT_EQ(run_cli({"devices", "remove", "r1"}, env()).status, 0);
  r = run_cli({"credentials", "remove", "core"}, env());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(testsupport::keyring_items({"application", "snmp-browser", "credential-set", "core"}).empty());
  EXPECT_EQ(testsupport::keyring_items({"application", "snmp-browser"}).size(), 1u);

  // Not in a file under HOME (the keyring's own is encrypted), nor in this
  // process's arguments or environment.
  EXPECT_EQ(testsupport::files_holding(home_, secrets()), std::vector<std::string>{});
  EXPECT_EQ(testsupport::process_holding(::getpid(), secrets()), std::vector<std::string>{});
}

TEST_F(CliKeyring, AnEditKeepsTheSecretsARenameMovesThemAndAskingReplacesThem) {
  CliResult r = run_cli({"credentials", "add", "core", "--snmp-version", "v3", "--user", kKeeper.name,
                         "--auth-protocol", "SHA1", "--priv-protocol", "AES128"},
                        env({"SNMP_AUTH_PASSWORD=wrong-auth-1", "SNMP_PRIV_PASSWORD=" + kKeeper.priv_pass}));
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_EQ(run_cli({"devices", "add", "r1", "127.0.0.1", "--port", port(), "--credentials", "core"}, env()).status, 0);
  r = run_cli({"credentials", "edit", "core", "--name", "core-2027", "--context", ""}, env());
  ASSERT_EQ(r.status, 0) << r.err;
  for (const auto& item : testsupport::keyring_items({"application", "snmp-browser"})) {
    EXPECT_EQ(item.at("attribute.credential-set"), "core-2027");
  }
  EXPECT_EQ(run_cli({"--device", "r1", "--request", "Get", "sysName.0"}, env()).status, 3);
  // Asked anew on standard input: the wrong one is replaced, the other kept.
  r = clitest::run_cli_with_input({"credentials", "edit", "core-2027", "--ask-secrets"}, env(),
                                  kKeeper.auth_pass + "\n\n");
  ASSERT_EQ(r.status, 0) << r.err;
  r = run_cli({"--device", "r1", "--request", "Get", "sysName.0"}, env());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("Oid = 1.3.6.1.2.1.1.5.0  Value = "), std::string::npos) << r.out;
}

}  // namespace
