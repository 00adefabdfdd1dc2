// snmp-browser-cli --request Set against snmpd with a read-write community and
// a read-write SNMPv3 user of the test's own (snmpget reads every Set back),
// and the refusals that send nothing (a socket of the test's counts them).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "agents.h"
#include "cli_process.h"

namespace {

using clitest::lines_of;
using clitest::run_cli;

constexpr const char* kMib = BROWSER_SOURCE_DIR "/tests/support/mibs/BROWSER-SET-TEST-MIB.txt";
constexpr const char* kUser = "clisetter";
constexpr const char* kAuth = "clisetter-auth";
constexpr const char* kPriv = "clisetter-priv";

class CliSet : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    testsupport::SnmpdOptions options;
    options.writable_system = true;
    options.extra_config = {
        "rwcommunity private 127.0.0.1",
        std::string("createUser ") + kUser + " SHA " + kAuth + " AES " + kPriv,
        std::string("rwuser ") + kUser + " priv",
        // The objects of BROWSER-SET-TEST-MIB, writable.
        "override -rw .1.3.6.1.4.1.99999.20.1.0 integer 1",
        "override -rw .1.3.6.1.4.1.99999.20.2.0 octet_str \"start\"",
        "override -rw .1.3.6.1.4.1.99999.20.3.0 octet_str \"\"",
        "override -rw .1.3.6.1.4.1.99999.20.4.0 integer 5",
    };
    agent_ = new testsupport::SnmpdAgent(options);
  }
  static void TearDownTestSuite() {
    delete agent_;
    agent_ = nullptr;
  }
  static std::string port() { return std::to_string(agent_->port()); }

  static std::string snmpget(const std::vector<std::string>& oids) {
    std::vector<std::string> argv{"snmpget", "-v2c", "-c", "public", "-On", "-r1", "-t2", agent_->address()};
    argv.insert(argv.end(), oids.begin(), oids.end());
    return testsupport::run_command(argv);
  }

  static testsupport::SnmpdAgent* agent_;
};
testsupport::SnmpdAgent* CliSet::agent_ = nullptr;

// Several bindings in one request, text and an enumeration by its label over
// SNMPv2c; the lines name the objects with --names.
TEST_F(CliSet, SetOverV2cWithLabelsAndNames) {
  const clitest::CliResult r =
      run_cli({"--port", port(), "--timeout", "2", "--mib-file", kMib, "--names", "--request", "Set", "127.0.0.1",
               "sysContact.0", "s", "cli contact", "sysLocation.0", "=", "cli rack", "stStatus.0", "=", "down"},
              {"SNMP_COMMUNITY=private"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(lines_of(r.out), (std::vector<std::string>{
                                 "SNMP++ Set to 127.0.0.1 SNMPV2 Retries=1 Timeout=2000ms",
                                 "Community=p*******",
                                 "Oid = SNMPv2-MIB::sysContact.0  Value = cli contact",
                                 "Oid = SNMPv2-MIB::sysLocation.0  Value = cli rack",
                                 "Oid = BROWSER-SET-TEST-MIB::stStatus.0  Value = down(2)",
                             }));
  EXPECT_EQ(snmpget({"1.3.6.1.2.1.1.4.0", "1.3.6.1.2.1.1.6.0", "1.3.6.1.4.1.99999.20.1.0"}),
            ".1.3.6.1.2.1.1.4.0 = STRING: \"cli contact\"\n"
            ".1.3.6.1.2.1.1.6.0 = STRING: \"cli rack\"\n"
            ".1.3.6.1.4.1.99999.20.1.0 = INTEGER: 2\n");
}

// BITS by name over SNMPv3 (authPriv, the test's read-write user), a number
// in its range over SNMPv1.
TEST_F(CliSet, SetOverV3AndV1) {
  const clitest::CliResult v3 =
      run_cli({"--port", port(), "--timeout", "2", "--mib-file", kMib, "--snmp-version", "v3", "--user", kUser,
               "--auth-protocol", "SHA1", "--priv-protocol", "AES128", "--request", "Set", "127.0.0.1",
               "BROWSER-SET-TEST-MIB::stFlags.0", "b", "red blue"},
              {std::string("SNMP_AUTH_PASSWORD=") + kAuth, std::string("SNMP_PRIV_PASSWORD=") + kPriv});
  EXPECT_EQ(v3.err, "");
  ASSERT_FALSE(lines_of(v3.out).empty());
  EXPECT_EQ(lines_of(v3.out).front(), "SNMP++ Set to 127.0.0.1 SNMPV3 Retries=1 Timeout=2000ms");
  // A value that is not text shows as the hex dump every result line uses.
  EXPECT_NE(v3.out.find("Oid = 1.3.6.1.4.1.99999.20.3.0  Value =   A0 "), std::string::npos) << v3.out;
  const clitest::CliResult v1 =
      run_cli({"--port", port(), "--mib-file", kMib, "--snmp-version", "v1", "--request", "Set", "127.0.0.1",
               "stLevel.0", "i", "42"},
              {"SNMP_COMMUNITY=private"});
  EXPECT_EQ(v1.err, "");
  EXPECT_EQ(lines_of(v1.out).back(), "Oid = 1.3.6.1.4.1.99999.20.4.0  Value = 42");
  EXPECT_EQ(snmpget({"1.3.6.1.4.1.99999.20.3.0", "1.3.6.1.4.1.99999.20.4.0"}),
            ".1.3.6.1.4.1.99999.20.3.0 = Hex-STRING: A0 \n"
            ".1.3.6.1.4.1.99999.20.4.0 = INTEGER: 42\n");
}

// What the MIB refuses goes out with --force; the device's refusal is printed
// by name with the failing binding.
TEST_F(CliSet, ForceSendsWhatTheMibRefusesAndTheDeviceSaysNo) {
  const clitest::CliResult r = run_cli(
      {"--port", port(), "--force", "--request", "Set", "127.0.0.1", "sysDescr.0", "s", "x"}, {"SNMP_COMMUNITY=private"});
  EXPECT_EQ(r.status, 3);  // the device refused the Set: the run did not get its answer
  EXPECT_EQ(r.err, "snmp-browser-cli: SNMPv2-MIB::sysDescr.0 is read-only (sent anyway: --force)\n");
  EXPECT_EQ(lines_of(r.out), (std::vector<std::string>{
                                 "SNMP++ Set to 127.0.0.1 SNMPV2 Retries=1 Timeout=1000ms",
                                 "Community=p*******",
                                 "SNMP++ Set Error, SNMP: Cannot create/set variable, Not Writable (17)",
                                 "Error Status = notWritable, Error Index = 1, Oid = 1.3.6.1.2.1.1.1.0",
                             }));
}

// Refused before anything is sent: exit status 2, the reason on standard
// error, nothing on standard output, no datagram.
TEST(CliSetRefusals, NothingIsSent) {
  testsupport::SilentPeer device;  // where the device would be: it counts what reaches it
  const std::string device_port = std::to_string(device.port());
  const std::string seventeen(17, 'n');
  struct Case {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"sysDescr.0", "s", "x"}, "snmp-browser-cli: SNMPv2-MIB::sysDescr.0 is read-only (--force sends it anyway)\n"},
      {{"stLevel.0", "i", "101"},
       "snmp-browser-cli: 101 is outside BROWSER-SET-TEST-MIB::stLevel.0's range 0..100 (--force sends it anyway)\n"},
      {{"sysContact.0", "i", "5"},
       "snmp-browser-cli: SNMPv2-MIB::sysContact.0 is OCTET STRING in the MIB, not INTEGER (--force sends it anyway)\n"},
      {{"stStatus.0", "=", "sideways"},
       "snmp-browser-cli: \"sideways\" is neither a number nor a label of BROWSER-SET-TEST-MIB::stStatus.0 (up(1), "
       "down(2), testing(3))\n"},
      {{"stName.0", "s", seventeen},
       "snmp-browser-cli: a value of 17 bytes is outside BROWSER-SET-TEST-MIB::stName.0's size 0..16 (--force sends it "
       "anyway)\n"},
      // One refused binding holds back the whole request.
      {{"sysContact.0", "s", "fine", "sysDescr.0", "s", "x"},
       "snmp-browser-cli: SNMPv2-MIB::sysDescr.0 is read-only (--force sends it anyway)\n"},
      {{"--snmp-version", "v1", "1.3.6.1.4.1.99999.1.0", "U", "1"}, "snmp-browser-cli: SNMPv1 has no Counter64\n"},
      {{"noSuchObject.0", "s", "x"}, "snmp-browser-cli: unknown OID or object name: noSuchObject.0\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args{"--port", device_port, "--mib-file", kMib, "--request", "Set", "127.0.0.1"};
    // Options first, the triples after the address.
    std::vector<std::string> triple = c.args;
    if (triple.front() == "--snmp-version") {
      args.insert(args.begin(), triple.begin(), triple.begin() + 2);
      triple.erase(triple.begin(), triple.begin() + 2);
    }
    args.insert(args.end(), triple.begin(), triple.end());
    SCOPED_TRACE(c.err);
    const clitest::CliResult r = run_cli(args, {"SNMP_COMMUNITY=private"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.out, "");
  }
  // GetBulk does not exist in SNMPv1: refused as any setting is.
  const clitest::CliResult bulk = run_cli(
      {"--port", device_port, "--snmp-version", "v1", "--request", "GetBulk", "127.0.0.1", "1.3.6.1.2.1.1"},
      {"SNMP_COMMUNITY=public"});
  EXPECT_EQ(bulk.status, 2);
  EXPECT_EQ(bulk.err, "GetBulk does not exist in SNMPv1!\n");
  EXPECT_EQ(bulk.out, "");
  EXPECT_EQ(device.datagrams(), 0);
}

}  // namespace
