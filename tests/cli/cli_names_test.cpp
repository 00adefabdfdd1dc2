// snmp-browser-cli with MIB names: OIDs typed as names, --names, --translate,
// MIB files the user names and their problems.
#include <unistd.h>

#include <gtest/gtest.h>

#include <regex>

#include <chrono>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "agents.h"
#include "cli_process.h"
#include "mib/load.h"
#include "recording_window.h"
#include "run/controls.h"
#include "run/run_control.h"

namespace {

using clitest::CliResult;
using clitest::lines_of;
using clitest::run_cli;

// The macro is a string literal that joins with the path at compile time, so the tests find their
// files from whatever folder they are started in.
const std::string data = BROWSER_SOURCE_DIR "/tests/mib/data";

// A community whose view leaves out sysUpTime, so that two walks give the same lines.
constexpr const char* kStableCommunity = "stable-view-community";

// One snmpd serves all tests of this suite, as they only read from it. The pointer is static
// because the suite's set-up and tear-down run without a test object, and port() is valid only
// between the two.
class CliNamesAgainstSnmpd : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    testsupport::SnmpdOptions options;
    options.extra_config = {
        "view stableview included .1.3.6.1.2.1.1",
        "view stableview excluded .1.3.6.1.2.1.1.3",
        std::string("rocommunity ") + kStableCommunity + " 127.0.0.1 -V stableview",
    };
    agent_ = new testsupport::SnmpdAgent(options);
  }
  static void TearDownTestSuite() {
    delete agent_;
    // Cleared so that no stale pointer is left; a repeated run of the suite starts a new agent.
    agent_ = nullptr;
  }
  static std::string port() { return std::to_string(agent_->port()); }
  static testsupport::SnmpdAgent* agent_;
};

testsupport::SnmpdAgent* CliNamesAgainstSnmpd::agent_ = nullptr;

TEST_F(CliNamesAgainstSnmpd, AGetByNameGivesTheLinesOfTheGetByNumber) {
  const std::vector<std::string> env{"SNMP_COMMUNITY=public"};
  const CliResult by_number = run_cli({"--port", port(), "--request", "Get", "127.0.0.1", "1.3.6.1.2.1.1.5.0"}, env);
  ASSERT_EQ(by_number.status, 0) << by_number.err;
  // Makes sure that the reference holds a real answer. The comparisons below would otherwise also
  // pass for two outputs that are equally empty.
  ASSERT_NE(by_number.out.find(testsupport::SnmpdAgent::kSysName), std::string::npos) << by_number.out;
  // A bare name, a name with its module, and a number with a leading dot. Without --names the
  // lines show numbers, so all three must give exactly the reference output.
  for (const char* oid : {"sysName.0", "SNMPv2-MIB::sysName.0", ".1.3.6.1.2.1.1.5.0"}) {
    SCOPED_TRACE(oid);
    const CliResult by_name = run_cli({"--port", port(), "--request", "Get", "127.0.0.1", oid}, env);
    EXPECT_EQ(by_name.status, 0) << by_name.err;
    EXPECT_EQ(by_name.err, "");
    EXPECT_EQ(by_name.out, by_number.out);
  }
}

// The window's way: the OID field read by run control, resolved before Start.
std::vector<std::string> run_control_lines(const std::string& port, const std::string& oid) {
  using namespace std::chrono_literals;
  // The worker may still be inside the window's last operation when the run
  // shows idle, so each window lives until the end of the test program.
  static std::vector<std::unique_ptr<testsupport::RecordingWindow>> windows;
  // The vector owns pointers, so when it grows the windows themselves stay where they are and this
  // reference, like any a worker still uses, remains valid.
  testsupport::RecordingWindow& window = *windows.emplace_back(std::make_unique<testsupport::RecordingWindow>());
  const std::pair<int, std::string> fields[] = {
      {run::kAddress, "127.0.0.1"},   {run::kPort, port},        {run::kVersion, "v2c"},
      {run::kTimeout, "1"},           {run::kRequestType, "Get"}, {run::kAuthProtocol, "MD5"},
      {run::kPrivProtocol, "None"},   {run::kCommunity, "public"}, {run::kOid, oid},
  };
  // The fields must be filled before start_run, which reads them as the window's user would have
  // left them.
  for (const auto& [control, text] : fields) window.set_text(control, testsupport::widen(text));
  window.control().start_run();
  EXPECT_TRUE(window.warnings().empty());
  EXPECT_TRUE(window.wait_idle(120s)) << "the run did not finish";
  return testsupport::narrow(window.control().all_lines());
}

TEST_F(CliNamesAgainstSnmpd, TheWindowsGetByNameGivesTheLinesOfTheGetByNumber) {
  const auto old = mib::current();
  // The current MIB is shared by the whole process, so it is put back after both runs. Nothing
  // between the two calls may leave the test early, such as an ASSERT, or later tests would run
  // with the built-in names only.
  mib::set_current(mib::builtin());
  const auto by_number = run_control_lines(port(), "1.3.6.1.2.1.1.5.0");
  const auto by_name = run_control_lines(port(), "SNMPv2-MIB::sysName.0");
  mib::set_current(old);
  EXPECT_EQ(by_name, by_number);
  // Ties the two front ends together: the command line must print the very lines that run control
  // produced for the number.
  const CliResult cli = run_cli({"--port", port(), "--request", "Get", "127.0.0.1", "sysName.0"},
                                {"SNMP_COMMUNITY=public"});
  EXPECT_EQ(lines_of(cli.out), by_number);
}

TEST_F(CliNamesAgainstSnmpd, NamesPrintsTheWalksOidsAsModuleNameIndex) {
  const std::vector<std::string> env{std::string("SNMP_COMMUNITY=") + kStableCommunity};
  const CliResult numbers = run_cli({"--port", port(), "127.0.0.1", "1.3.6.1.2.1.1"}, env);
  const CliResult names = run_cli({"--port", port(), "--names", "127.0.0.1", "system"}, env);
  ASSERT_EQ(numbers.status, 0) << numbers.err;
  ASSERT_EQ(names.status, 0) << names.err;
  EXPECT_EQ(names.err, "");
  const auto numeric_lines = lines_of(numbers.out);
  const auto named_lines = lines_of(names.out);
  // Must be fatal, because the loop below uses one index for both lists.
  ASSERT_EQ(named_lines.size(), numeric_lines.size()) << names.out;

  // Scalars are listed with their .0, table columns up to the dot before the index. The loop below
  // tells the two kinds apart by that last dot.
  const struct {
    const char* number;
    const char* name;
  } renames[] = {
      {"1.3.6.1.2.1.1.1.0", "SNMPv2-MIB::sysDescr.0"},     {"1.3.6.1.2.1.1.2.0", "SNMPv2-MIB::sysObjectID.0"},
      {"1.3.6.1.2.1.1.4.0", "SNMPv2-MIB::sysContact.0"},   {"1.3.6.1.2.1.1.5.0", "SNMPv2-MIB::sysName.0"},
      {"1.3.6.1.2.1.1.6.0", "SNMPv2-MIB::sysLocation.0"},  {"1.3.6.1.2.1.1.7.0", "SNMPv2-MIB::sysServices.0"},
      {"1.3.6.1.2.1.1.8.0", "SNMPv2-MIB::sysORLastChange.0"}, {"1.3.6.1.2.1.1.9.1.2.", "SNMPv2-MIB::sysORID."},
      {"1.3.6.1.2.1.1.9.1.3.", "SNMPv2-MIB::sysORDescr."}, {"1.3.6.1.2.1.1.9.1.4.", "SNMPv2-MIB::sysORUpTime."},
  };
  // The OIDs are renamed; the values are as the MIB describes them (checked below).
  const auto oid_part = [](const std::string& line) { return line.substr(0, line.find("  Value = ")); };
  std::size_t renamed = 0;
  for (std::size_t i = 0; i < numeric_lines.size(); ++i) {
    std::string expected = numeric_lines[i];
    for (const auto& r : renames) {
      const std::string from = std::string("Oid = ") + r.number;
      // A scalar must be followed by the two spaces before "Value", so that a longer OID with the
      // same beginning is not taken for it. A column needs no such check: "Oid =
      // 1.3.6.1.2.1.1.9.1.2.3" becomes "Oid = SNMPv2-MIB::sysORID.3", with the index kept.
      if (expected.rfind(from, 0) == 0 && (from.back() == '.' || expected.compare(from.size(), 2, "  ") == 0)) {
        expected = std::string("Oid = ") + r.name + expected.substr(from.size());
        ++renamed;
        break;
      }
    }
    // A line that no entry matches keeps its number here, so it fails if the program printed a
    // name for it.
    EXPECT_EQ(oid_part(named_lines[i]), oid_part(expected));
  }
  // Seven scalars and three columns, each expected at least once. Without this the loop would also
  // pass on a walk that returned next to nothing.
  EXPECT_GE(renamed, 10u);
  const auto value_of = [&](const std::string& oid) {
    for (const auto& line : named_lines) {
      // The value starts after "Oid = " (6 characters), the OID and "  Value = " (10 characters),
      // hence the 16.
      if (line.rfind("Oid = " + oid + "  Value = ", 0) == 0) return line.substr(oid.size() + 16);
    }
    return std::string("(none)");
  };
  // Values that are OIDs themselves are printed by name too, which the "::" shows. The time value
  // further down must begin with a parenthesis.
  EXPECT_NE(value_of("SNMPv2-MIB::sysObjectID.0").find("::"), std::string::npos) << names.out;
  EXPECT_NE(value_of("SNMPv2-MIB::sysORID.1").find("::"), std::string::npos) << names.out;
  EXPECT_EQ(value_of("SNMPv2-MIB::sysORLastChange.0").rfind("(", 0), 0u) << names.out;
  EXPECT_NE(names.out.find(std::string("Oid = SNMPv2-MIB::sysName.0  Value = ") + testsupport::SnmpdAgent::kSysName),
            std::string::npos)
      << names.out;
}

// --units adds the MIB's UNITS to the values of --names, as net-snmp shows them.
TEST_F(CliNamesAgainstSnmpd, UnitsWhenAsked) {
  const std::vector<std::string> env{"SNMP_COMMUNITY=public"};
  const CliResult plain =
      run_cli({"--port", port(), "--request", "Get", "--names", "127.0.0.1", "UCD-SNMP-MIB::memTotalReal.0"}, env);
  const CliResult units = run_cli(
      {"--port", port(), "--request", "Get", "--names", "--units", "127.0.0.1", "UCD-SNMP-MIB::memTotalReal.0"}, env);
  ASSERT_EQ(plain.status, 0) << plain.err;
  ASSERT_EQ(units.status, 0) << units.err;
  const std::regex with("Oid = UCD-SNMP-MIB::memTotalReal\\.0  Value = [0-9]+ kB\n");
  // The line must end right after the digits, so a unit printed without --units fails here.
  const std::regex without("Oid = UCD-SNMP-MIB::memTotalReal\\.0  Value = [0-9]+\n");
  EXPECT_TRUE(std::regex_search(units.out, with)) << units.out;
  EXPECT_TRUE(std::regex_search(plain.out, without)) << plain.out;
}

TEST(CliNames, TranslatePrintsTheOtherForm) {
  // Names go to numbers and numbers to names. An OID with no name of its own takes the nearest
  // named one above it: 1.3.6.1.4.1.99999.5 becomes enterprises with .99999.5 left as numbers.
  // MIBDIRS replaces the default folders, while a leading + adds to them, which is why
  // memTotalReal is still found in that case.
  const struct {
    std::vector<std::string> args;
    std::vector<std::string> env;
    std::string out;
  } cases[] = {
      {{"--translate", "sysName.0"}, {}, "1.3.6.1.2.1.1.5.0\n"},
      {{"--translate", "SNMPv2-MIB::sysName.0"}, {}, "1.3.6.1.2.1.1.5.0\n"},
      {{"--translate", "1.3.6.1.2.1.1.5.0"}, {}, "SNMPv2-MIB::sysName.0\n"},
      {{"--translate", ".1.3.6.1.2.1.2.2.1.8.3"}, {}, "IF-MIB::ifOperStatus.3\n"},
      {{"--translate", "1.3.6.1.4.1.99999.5"}, {}, "SNMPv2-SMI::enterprises.99999.5\n"},
      {{"--translate", "hrStorageUsed"}, {}, "1.3.6.1.2.1.25.2.3.1.6\n"},
      // net-snmp's own modules from the default directory.
      {{"--translate", "memTotalReal.0"}, {}, "1.3.6.1.4.1.2021.4.5.0\n"},
      {{"--translate", "1.3.6.1.4.1.2021.4.5.0"}, {}, "UCD-SNMP-MIB::memTotalReal.0\n"},
      // A vendor module by file, by directory and through MIBDIRS.
      {{"--mib-file", data + "/vendor/BRELLIX-TEST-MIB.txt", "--translate", "brellixSensorLevel.0.26.43.60.77.94.7"},
       {},
       "1.3.6.1.4.1.99999.1.2.1.3.0.26.43.60.77.94.7\n"},
      {{"--mib-dir", data + "/vendor", "--translate", "1.3.6.1.4.1.99999.1.1.0"}, {}, "BRELLIX-TEST-MIB::brellixName.0\n"},
      {{"--translate", "BRELLIX-TEST-MIB::brellixName"}, {"MIBDIRS=" + data + "/vendor"}, "1.3.6.1.4.1.99999.1.1\n"},
      {{"--translate", "memTotalReal"}, {"MIBDIRS=+" + data + "/vendor"}, "1.3.6.1.4.1.2021.4.5\n"},
      // Many texts: a built-in name answers before the files are read for one they hold.
      {{"--translate", "sysName.0", "BRELLIX-TEST-MIB::brellixName.0", "1.3.6.1.4.1.99999.1.1"},
       {"MIBDIRS=" + data + "/vendor"},
       "1.3.6.1.2.1.1.5.0\n1.3.6.1.4.1.99999.1.1.0\nBRELLIX-TEST-MIB::brellixName\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.back());
    const CliResult result = run_cli(c.args, c.env);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.err, "");
  }
}

TEST(CliNames, AnUnknownNameOrOidIsNamedOnStandardErrorWithStatus2) {
  // Each text fails in its own way: wrong case, no such object, an object of another module, a
  // number that no name covers, an empty part between dots, and an index that is no number.
  for (const std::string text : {"sysname.0", "noSuchObject", "SNMPv2-MIB::ifIndex", "2.999", "1..3", "sysName.x"}) {
    SCOPED_TRACE(text);
    const CliResult result = run_cli({"--translate", text});
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err.find(text), std::string::npos) << result.err;
  }
}

TEST(CliNames, AnUnknownNameSendsNothing) {
  // A socket of the test's own stands for the device: nothing may arrive.
  testsupport::SilentPeer device;
  const std::string port = std::to_string(device.port());

  for (const char* request : {"Get", "Walk"}) {
    const CliResult result =
        run_cli({"--port", port, "--request", request, "127.0.0.1", "sysNmae.0"}, {"SNMP_COMMUNITY=public"});
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err.find("sysNmae.0"), std::string::npos) << result.err;
  }
  // Both programs have ended by now, so a datagram on the loopback would already be here and a
  // short wait is enough. One check covers the Get and the Walk.
  EXPECT_FALSE(device.wait_datagrams(1, std::chrono::milliseconds(200))) << "a request reached the device";
}

TEST(CliNames, ProblemsOfTheUsersModulesGoToStandardError) {
  // Named files report their problems with file and line; the module that merely
  // misses an import still gives its other objects.
  const CliResult named = run_cli({"--mib-dir", data + "/bad", "--translate", "missingPlain.0"});
  EXPECT_EQ(named.status, 0) << named.err;
  EXPECT_EQ(named.out, "1.3.6.1.4.1.99998.1.0\n");
  EXPECT_NE(named.err.find("MIB: " + data + "/bad/MISSING-IMPORT-MIB.txt:8: "), std::string::npos) << named.err;
  EXPECT_NE(named.err.find("MIB: " + data + "/bad/BROKEN-MIB.txt:28: "), std::string::npos) << named.err;
  // Nothing but MIB problems may be on standard error, each line with the same prefix.
  for (const auto& line : lines_of(named.err)) EXPECT_EQ(line.rfind("MIB: ", 0), 0u) << line;

  // sysName is answered by the built-in names, yet a file the user names is still read and its
  // problem reported, in exactly one line.
  const CliResult file = run_cli({"--mib-file", data + "/bad/BROKEN-MIB.txt", "--translate", "sysName.0"});
  EXPECT_EQ(file.status, 0) << file.err;
  EXPECT_EQ(file.out, "1.3.6.1.2.1.1.5.0\n");
  EXPECT_EQ(lines_of(file.err).size(), 1u) << file.err;
  EXPECT_NE(file.err.find("MIB: " + data + "/bad/BROKEN-MIB.txt:28: "), std::string::npos) << file.err;

  // Modules found through MIBDIRS stay quiet unless asked.
  const CliResult quiet = run_cli({"--translate", "sysName.0"}, {"MIBDIRS=" + data + "/bad"});
  EXPECT_EQ(quiet.status, 0);
  EXPECT_EQ(quiet.err, "");
  // The same folder and the same question as above; only the option differs, so the message must
  // come from it.
  const CliResult loud = run_cli({"--mib-warnings", "--translate", "sysName.0"}, {"MIBDIRS=" + data + "/bad"});
  EXPECT_EQ(loud.status, 0);
  EXPECT_NE(loud.err.find("MIB: " + data + "/bad/BROKEN-MIB.txt:28: "), std::string::npos) << loud.err;
}

}  // namespace
