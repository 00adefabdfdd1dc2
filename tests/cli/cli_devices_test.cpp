// snmp-browser-cli's saved devices and credential sets without a Secret
// Service (no D-Bus session: what a server without a desktop has), net-snmp's
// snmp.conf habits, exports and a damaged devices file, against snmpd.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "agents.h"
#include "cli_process.h"
#include "secret_search.h"
#include "recordings.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;
using clitest::CliResult;
using clitest::lines_of;
using clitest::run_cli;
using clitest::run_cli_with_input;

// The mode is set by chmod after the write, so the umask of the test process has no say in it. The
// default is 0600 because a snmp.conf that holds a pass phrase is refused when others may read it.
void write_file(const std::string& path, const std::string& text, unsigned mode = 0600) {
  fs::create_directories(fs::path(path).parent_path());
  // The stream is a temporary: it is flushed and closed at the end of this statement, so the whole
  // text is in place before the mode changes. A file that exists already is overwritten.
  std::ofstream(path) << text;
  ::chmod(path.c_str(), mode);
}

// One agent serves the whole suite, while home_ belongs to the fixture object, which gtest makes
// anew for each test. Devices, sets and snmp.conf files written by one test are therefore never
// seen by the next.
class CliDevices : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { agent_ = new testsupport::SnmpdAgent(); }
  static void TearDownTestSuite() {
    delete agent_;
    agent_ = nullptr;
  }

  // The environment of a user of this HOME; net-snmp's files only from ~/.snmp.
  std::vector<std::string> env(std::vector<std::string> more = {}) const {
    // The list is taken by value, so a caller's variables, such as SNMP_AUTH_PASSWORD, come first
    // and these two are added to a copy.
    more.push_back("HOME=" + home_.path());
    more.push_back("SNMPCONFPATH=" + home_.path() + "/.snmp");
    return more;
  }
  // Reads the running agent, so it can be called only between SetUpTestSuite and
  // TearDownTestSuite, not from a static initialiser.
  static std::string port() { return std::to_string(agent_->port()); }
  std::string devices_file() const { return home_ / ".config/snmp-browser/devices.json"; }

  static testsupport::SnmpdAgent* agent_;
  testsupport::TempDir home_;
};
testsupport::SnmpdAgent* CliDevices::agent_ = nullptr;

// Compared as a whole where a command has secrets to keep or to ask for: adding a set, a run with
// --device, the import of snmp.conf. A change of one word in the program's message has to be made
// here too.
const std::string kNoKeyring =
    "snmp-browser-cli: No secret can be kept (no D-Bus session): devices and credential sets are saved without their "
    "community and pass phrases, which are asked for when needed and kept in memory only.\n";

// The pass phrases are given once, while the set is added, and the later run has to ask for them
// again: that is how the test sees that they were not stored.
TEST_F(CliDevices, WithoutASecretServiceTheSetIsKeptBareAndARunAsksOnStandardInput) {
  // The options below have to agree with the way the agent knows this user, SHA1 and AES128, or
  // the run at the end would fail to authenticate.
  const testsupport::V3User& user = testsupport::snmpd_user("sha_aes");
  CliResult r = run_cli({"credentials", "add", "core", "--snmp-version", "v3", "--user", user.name, "--auth-protocol",
                         "SHA1", "--priv-protocol", "AES128"},
                        env({"SNMP_AUTH_PASSWORD=" + user.auth_pass, "SNMP_PRIV_PASSWORD=" + user.priv_pass}));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, kNoKeyring);
  r = run_cli({"devices", "add", "r1", "127.0.0.1", "--port", port(), "--credentials", "core", "--timeout", "2",
               "--retries", "3", "--group", "lab / rack 1"},
              env());
  EXPECT_EQ(r.status, 0) << r.err;
  // No notice about the keyring here: the device only names its credential set, so this command
  // has no secret to keep.
  EXPECT_EQ(r.err, "");
  r = run_cli({"devices", "list"}, env());
  EXPECT_EQ(r.status, 0) << r.err;
  // The spacing counts on a port of five digits: the column is then five wide plus two spaces,
  // which puts three spaces after the four letters of PORT. The group was given as "lab / rack 1"
  // and comes back without the spaces around the slash.
  EXPECT_EQ(lines_of(r.out),
            (std::vector<std::string>{"NAME  ADDRESS    PORT   VERSION  CREDENTIALS  TIMEOUT  RETRIES  GROUP",
                                      "r1    127.0.0.1  " + port() + "  v3       core         2        3        lab/rack 1"}));

  // The run asks for both pass phrases, and reads them from standard input.
  r = run_cli_with_input({"--device", "r1", "--request", "Get", "sysName.0"}, env(),
                         user.auth_pass + "\n" + user.priv_pass + "\n");
  EXPECT_EQ(r.status, 0) << r.err;
  // The prompts go to standard error, so standard output holds nothing but the result. Their order
  // is also the order of the two input lines: authentication first, then privacy.
  EXPECT_EQ(r.err, kNoKeyring +
                       "Authentication pass phrase of credential set core: \n"
                       "Privacy pass phrase of credential set core: \n");
  // An ASSERT, because the lines are indexed below. The four are the header, the variable's
  // number, its Oid and value, and its syntax.
  ASSERT_EQ(lines_of(r.out).size(), 4u) << r.out;
  // The device's time-out and retries.
  EXPECT_EQ(lines_of(r.out)[0], "SNMP++ Get to 127.0.0.1 SNMPV3 Retries=3 Timeout=2000ms");
  EXPECT_EQ(lines_of(r.out)[2], std::string("Oid = 1.3.6.1.2.1.1.5.0  Value = ") + testsupport::SnmpdAgent::kSysName);

  // An option beside --device wins; an input that ends asks in vain.
  r = run_cli({"--device", "r1", "--request", "Get", "sysName.0"}, env({"SNMP_AUTH_PASSWORD=" + user.auth_pass}));
  // The environment supplies the authentication pass phrase, so the message names only the privacy
  // one, for which there is neither a variable nor an input line.
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("no privacy pass phrase of credential set core was given"), std::string::npos) << r.err;
  r = run_cli({"--device", "nothing", "sysName.0"}, env());
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "snmp-browser-cli: --device: there is no device called nothing\n");

  // Neither the file nor anything else under HOME holds a pass phrase.
  EXPECT_EQ(testsupport::files_holding(home_.path(), {user.auth_pass, user.priv_pass}), std::vector<std::string>{});
}

// The test goes from the files as they are, through options that override or skip them, to a file
// mode that gets them refused, and ends with their import. The steps share one HOME, so each
// depends on the state the one before it left.
TEST_F(CliDevices, SnmpConfDefaultsRunAsSnmpgetRunsThem) {
  const testsupport::V3User& user = testsupport::snmpd_user("sha_aes");
  const std::string conf = home_ / ".snmp/snmp.conf";
  write_file(conf, "defVersion 3\ndefSecurityName " + user.name +
                       "\ndefSecurityLevel authPriv\ndefAuthType SHA\ndefPrivType AES\ndefAuthPassphrase " +
                       user.auth_pass + "\ndefPrivPassphrase " + user.priv_pass + "\n");
  // The port from the host's own file, as net-snmp reads it.
  write_file(home_ / ".snmp/hosts/127.0.0.1.conf", "defaultPort " + port() + "\n");
  // net-snmp's own snmpget reads the same files first. If this fails, the files or the agent are
  // at fault and not the program under test. -On prints the Oid in numbers, and -Oq leaves out the
  // equals sign and the type.
  const std::string reference = testsupport::run_command(
      {"env", "HOME=" + home_.path(), "SNMPCONFPATH=" + home_.path() + "/.snmp", "snmpget", "-On", "-Oq", "127.0.0.1",
       "1.3.6.1.2.1.1.5.0"});
  EXPECT_EQ(reference, std::string(".1.3.6.1.2.1.1.5.0 \"") + testsupport::SnmpdAgent::kSysName + "\"\n");
  // Neither user, port nor pass phrase is on the command line: SNMPV3 in the header comes from
  // snmp.conf, and an answer at all means that the port was taken from the host's own file.
  CliResult r = run_cli({"--request", "Get", "127.0.0.1", "sysName.0"}, env());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(lines_of(r.out), (std::vector<std::string>{
                                 "SNMP++ Get to 127.0.0.1 SNMPV3 Retries=1 Timeout=1000ms",
                                 "VB nr: 0",
                                 std::string("Oid = 1.3.6.1.2.1.1.5.0  Value = ") + testsupport::SnmpdAgent::kSysName,
                                 "Syntax = 4",
                             }))
      << r.err;
  // As typed in the issue: a walk from sysName.0 with the same credentials.
  r = run_cli({"127.0.0.1", "sysName.0"}, env());
  EXPECT_EQ(r.status, 0) << r.err;
  // Without --request the program walks, hence snmpWalk in the header.
  EXPECT_EQ(lines_of(r.out).at(0), "SNMP++ snmpWalk to 127.0.0.1 SNMPV3 Retries=1 Timeout=1000ms");

  // An option wins over the files; --no-snmp-conf leaves them unread.
  r = run_cli({"--request", "Get", "--auth-protocol", "MD5", "127.0.0.1", "sysName.0"}, env());
  // MD5 takes the place of the file's SHA and no longer fits the agent's user, so the request
  // itself fails with 3. Input that is refused before anything is sent ends with 2, as below.
  EXPECT_EQ(r.status, 3);
  // The host's file is left unread as well, so the port has to be given here, and the community
  // comes from the environment. The header then shows SNMPV2 in place of the file's version 3.
  r = run_cli({"--no-snmp-conf", "--request", "Get", "--port", port(), "127.0.0.1", "sysName.0"},
              env({"SNMP_COMMUNITY=public"}));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(lines_of(r.out).at(0), "SNMP++ Get to 127.0.0.1 SNMPV2 Retries=1 Timeout=1000ms");

  // Readable by others, a file with a pass phrase is refused, and nothing is sent.
  ::chmod(conf.c_str(), 0644);
  r = run_cli({"--request", "Get", "127.0.0.1", "sysName.0"}, env());
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  // The text of the file is the one that worked above; its mode alone makes the difference. It
  // goes back to 0600 afterwards because the import reads the same file.
  EXPECT_EQ(r.err, "snmp-browser-cli: " + conf +
                       " holds a pass phrase and others may read or change it (mode 0644): refused; make it readable "
                       "by its owner alone (chmod 600), or give --no-snmp-conf\n");
  ::chmod(conf.c_str(), 0600);

  // The import makes a set and a device of them (without a keyring, no secrets).
  r = run_cli({"devices", "import-snmp-conf", "127.0.0.1", "--name", "edge"}, env());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, kNoKeyring);
  r = run_cli({"credentials", "list"}, env());
  // Row 0 is the heading. --name names the device, while the set is called snmp.conf; the file's
  // SHA and AES are listed under the program's own names, SHA1 and AES128.
  EXPECT_EQ(lines_of(r.out).at(1), "snmp.conf  v3       " + user.name + "  authPriv  SHA1  AES128  -        1");
  r = run_cli({"devices", "list"}, env());
  EXPECT_NE(r.out.find("edge  127.0.0.1  " + port() + "  v3       snmp.conf"), std::string::npos) << r.out;
}

TEST_F(CliDevices, AnExportIntoAnEmptyHomeGivesTheSameDevicesAndSetsWithoutSecrets) {
  // The sets come before the devices that name them, since a device with an unknown set is
  // refused. The entries differ in the fields they fill, down to "bare" with an address alone, so
  // that fields left out make the round trip too. The 192.0.2.x addresses are reserved for
  // documentation, and no request is sent to them.
  const std::vector<std::vector<std::string>> commands = {
      {"credentials", "add", "core", "--snmp-version", "v3", "--user", "ops", "--auth-protocol", "HMAC192SHA256",
       "--priv-protocol", "AES256", "--context", "ctx"},
      {"credentials", "add", "lab", "--snmp-version", "v1"},
      {"devices", "add", "r1", "192.0.2.7", "--credentials", "core", "--group", "core/site-a", "--notes", "rack 4"},
      {"devices", "add", "sw1", "192.0.2.8", "--port", "1161", "--credentials", "lab", "--retries", "3"},
      {"devices", "add", "bare", "192.0.2.9"},
  };
  // Every command gets all three secrets, including those that have no use for them, so the search
  // of the export below has something to find if one slips through.
  const std::vector<std::string> secrets = {"SNMP_COMMUNITY=lab-community-1", "SNMP_AUTH_PASSWORD=auth-phrase-1",
                                            "SNMP_PRIV_PASSWORD=priv-phrase-1"};
  for (const auto& command : commands) {
    const CliResult r = run_cli(command, env(secrets));
    ASSERT_EQ(r.status, 0) << r.err;
  }
  const std::string exported = home_ / "shared/devices.json";
  CliResult r = run_cli({"devices", "export", exported}, env());
  ASSERT_EQ(r.status, 0) << r.err;
  // The export has a folder of its own, so the search covers it and not the rest of HOME. The
  // result lists the files that hold one of the texts; an empty list is the pass.
  EXPECT_EQ(testsupport::files_holding(home_ / "shared", {"lab-community-1", "auth-phrase-1", "priv-phrase-1"}),
            std::vector<std::string>{});

  testsupport::TempDir colleague;
  const std::vector<std::string> theirs = {"HOME=" + colleague.path()};
  r = run_cli({"devices", "import", exported}, theirs);
  EXPECT_EQ(r.status, 0) << r.err;
  for (const char* what : {"devices", "credentials"}) {
    SCOPED_TRACE(what);
    EXPECT_EQ(run_cli({what, "list", "--json"}, theirs).out, run_cli({what, "list", "--json"}, env()).out);
  }
  // Compares the stored files byte for byte, which also covers the order of the entries and
  // whatever the lists do not print.
  EXPECT_EQ(testsupport::file_text(colleague / ".config/snmp-browser/devices.json"), testsupport::file_text(devices_file()));

  // Again: nothing is replaced without saying so.
  r = run_cli({"devices", "import", exported}, theirs);
  EXPECT_EQ(r.status, 2);
  // The names taken are given with the sets first and then the devices, both in the order they
  // were added: "bare" comes last, not first.
  EXPECT_EQ(r.err, "snmp-browser-cli: these names are taken already: credential set core, credential set lab, "
                   "device r1, device sw1, device bare (--replace replaces them)\n");
  r = run_cli({"devices", "import", "--replace", exported}, theirs);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("Replaced: credential set core, credential set lab, device r1, device sw1, device bare."),
            std::string::npos)
      << r.err;
}

TEST_F(CliDevices, ADamagedDevicesFileIsNamedAndKeptAsideBeforeAnythingReplacesIt) {
  // The text breaks off after 26 characters, inside the open list, so the parser reports column
  // 27, one past the end.
  write_file(devices_file(), "{\"format\": 1, \"devices\": [");
  CliResult r = run_cli({"devices", "list"}, env());
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err.rfind("snmp-browser-cli: " + devices_file() + ": not JSON: parse error at line 1, column 27", 0), 0u)
      << r.err;
  r = run_cli({"--device", "r1", "sysName.0"}, env());
  // A run that needs a device stops on the same file. Neither command so far has changed it, which
  // the comparison with the .damaged copy confirms at the end.
  EXPECT_EQ(r.status, 2);
  r = run_cli({"devices", "add", "r1", "192.0.2.7"}, env());
  // Adding is the first command that has to write. It succeeds, but only after the unreadable file
  // was moved out of the way under its new name.
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("It was kept as " + devices_file() + ".damaged, and a new devices file was begun."),
            std::string::npos)
      << r.err;
  EXPECT_EQ(testsupport::file_text(devices_file() + ".damaged"), "{\"format\": 1, \"devices\": [");
  EXPECT_EQ(run_cli({"devices", "list"}, env()).status, 0);
}

// Two kinds of refusal are told apart by the exit status: 64 for a command line that is wrong in
// itself, such as a missing name, an unknown option or port 0, and 2 for a well-formed command
// whose values or names cannot be accepted.
TEST_F(CliDevices, TheCommandsRefuseWhatTheyCannotKeep) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err;
  };
  const std::vector<Case> cases = {
      {{"credentials", "add"}, 64, "snmp-browser-cli: credentials add takes one NAME\n"},
      {{"credentials", "add", "x", "--community", "public"}, 64, "snmp-browser-cli: unknown option --community\n"},
      {{"credentials", "add", "x", "--snmp-version", "v4"}, 2,
       "snmp-browser-cli: credential set x: version \"v4\" is not v1, v2c or v3\n"},
      {{"credentials", "add", "x", "--snmp-version", "v3"}, 2,
       "snmp-browser-cli: credential set x: SNMPv3 needs a user name\n"},
      {{"devices", "add", "x", "10.0.0"}, 2, "snmp-browser-cli: device x: address \"10.0.0\": not a valid IPv4 address\n"},
      {{"devices", "add", "x", "tcp:router.example"}, 2,
       "snmp-browser-cli: device x: address \"tcp:router.example\": the tcp: transport is not supported: devices are "
       "reached over UDP (udp:, udp6:)\n"},
      {{"devices", "add", "x", "192.0.2.1", "--port", "0"}, 64, "snmp-browser-cli: --port: not an accepted value\n"},
      {{"devices", "add", "x", "192.0.2.1", "--credentials", "none"}, 2,
       "snmp-browser-cli: there is no credential set called none\n"},
      {{"devices", "remove", "x"}, 2, "snmp-browser-cli: there is no device called x\n"},
      {{"devices", "frobnicate"}, 64,
       "snmp-browser-cli: devices takes add, edit, list, remove, export, import or import-snmp-conf\n"},
  };
  for (const Case& c : cases) {
    // The trace reads the first two words, so a new case needs at least two arguments.
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    const CliResult r = run_cli(c.args, env());
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.err, c.err);
  }
  // HOME started empty, so a file here would mean that one of the refused commands had begun to
  // save before it finished checking.
  EXPECT_FALSE(fs::exists(devices_file()));
}

}  // namespace
