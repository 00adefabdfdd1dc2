// --json as a script sees it: every kind of output read by python's json
// module, line by line, and holding the objects and values of the text
// output. A walk of snmpd over SNMPv2c and SNMPv3, Get and its errors,
// --table, --watch, --listen with snmptrap's SNMPv2c and SNMPv3 traps,
// --compare and --translate.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "cli_process.h"
#include "agents.h"

namespace {

using namespace std::chrono_literals;
using clitest::CliProcess;
using clitest::CliResult;
using clitest::run_cli;

// The agent's createUser line and the CLI's options and environment both take these constants, so
// the two sides cannot drift apart. SNMPv3 pass phrases need at least eight characters.
constexpr const char* kUser = "json-user";
constexpr const char* kAuth = "json-auth-pass";
constexpr const char* kPriv = "json-priv-pass";

// One object's members, flattened ("columns.ifDescr", "bindings.2.value"),
// each as json.dumps writes it: strings quoted, numbers bare, null.
using Object = std::map<std::string, std::string>;

// Standard output read by python's json module, one json.loads a line; empty
// (with a failure) when any line is no JSON.
std::vector<Object> parse_json_lines(const std::string& out) {
  // mkstemp writes the real name over the X's, so this has to be a writable array. The same buffer
  // then names the file for python and for unlink.
  char name[] = "/tmp/browser-json-XXXXXX";
  const int fd = ::mkstemp(name);
  EXPECT_GE(fd, 0);
  EXPECT_EQ(::write(fd, out.data(), out.size()), static_cast<ssize_t>(out.size()));
  ::close(fd);
  // Prints one tab-separated record per leaf: line number, dotted path, JSON text. A line
  // {"a":{"b":1}} as the first one gives "0, empty path, {}" and then "0, a.b, 1". Splitting only
  // at \n keeps a stray carriage return inside its line, and [:-1] drops the empty piece after the
  // final newline. json.dumps escapes tabs and newlines, so a value cannot break a record.
  static const char* kScript =
      "import json,sys\n"
      "def walk(i,p,v):\n"
      "  if isinstance(v,dict):\n"
      "    for k,x in v.items(): walk(i,p+'.'+k if p else k,x)\n"
      "  elif isinstance(v,list):\n"
      "    for j,x in enumerate(v): walk(i,p+'.'+str(j),x)\n"
      "  else: print(str(i)+'\\t'+p+'\\t'+json.dumps(v))\n"
      "for i,l in enumerate(open(sys.argv[1],encoding='utf-8',newline='\\n').read().split('\\n')[:-1]):\n"
      "  print(str(i)+'\\t\\t{}')\n"
      "  walk(i,'',json.loads(l))\n";
  // Starts as a failure, so only a python run that really ended with 0 passes. A line that
  // json.loads rejects raises an exception, which makes python exit non-zero.
  int status = -1;
  const std::string flat = testsupport::run_command({"python3", "-c", kScript, name}, &status);
  ::unlink(name);
  EXPECT_EQ(status, 0) << "not JSON Lines:\n" << out;
  std::vector<Object> objects;
  std::istringstream lines(flat);
  for (std::string line; std::getline(lines, line);) {
    // Only the first two tabs separate fields. For a record 0, kind, "row" they stand at 1 and 6,
    // so the path is the four characters from 2 and the rest is the value.
    const std::size_t a = line.find('\t');
    const std::size_t b = line.find('\t', a + 1);
    const std::size_t i = std::stoul(line.substr(0, a));
    // The script's record with an empty path comes first for each line, so even {} gets its place
    // here and the vector's size equals the number of lines. The check below then keeps that empty
    // path out of the members.
    if (objects.size() <= i) objects.resize(i + 1);
    if (b > a + 1) objects[i][line.substr(a + 1, b - a - 1)] = line.substr(b + 1);
  }
  return objects;
}

// Nothing is escaped, so the result equals json.dumps only for plain ASCII text without quotes,
// backslashes or control characters. Numbers and null are compared without this helper, which is
// how the tests tell 2 from "2".
std::string json_text(const std::string& text) { return '"' + text + '"'; }

// Keeps the order of the output and returns copies, so the argument may be a temporary. Objects
// without a kind are passed over.
std::vector<Object> of_kind(const std::vector<Object>& objects, const std::string& kind) {
  std::vector<Object> found;
  for (const Object& o : objects) {
    if (o.count("kind") && o.at("kind") == json_text(kind)) found.push_back(o);
  }
  return found;
}

// The OIDs of the text output's binding lines ("Oid = X  Value = ...").
std::vector<std::string> text_oids(const std::string& out) {
  std::vector<std::string> oids;
  for (const std::string& line : clitest::lines_of(out)) {
    if (line.rfind("Oid = ", 0) != 0) continue;
    // The prefix is six characters long and the OID ends at the first double space. In "Oid =
    // 1.3.6  Value = x" that is position 11, so 11 - 6 = 5 characters are taken. The quotes make
    // the result comparable with a parsed "oid" member.
    oids.push_back(json_text(line.substr(6, line.find("  ") - 6)));
  }
  return oids;
}

// One agent serves all tests of this fixture, started before the first and deleted after the last,
// so a test must not leave it changed for the next one.
class CliJson : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    testsupport::SnmpdOptions options;
    options.limited_view = true;
    // The rouser line grants reading at the priv level only, so a v3 run needs both pass phrases.
    // SHA and AES here are the agent's names for what the CLI options call SHA1 and AES128.
    options.extra_config = {std::string("createUser ") + kUser + " SHA " + kAuth + " AES " + kPriv,
                            std::string("rouser ") + kUser + " priv"};
    agent_ = new testsupport::SnmpdAgent(options);
  }
  static void TearDownTestSuite() {
    delete agent_;
    agent_ = nullptr;
  }
  // Puts the agent's port and, for v3, the user options in front of the test's own arguments. It
  // reads agent_, so it works only after SetUpTestSuite.
  static std::vector<std::string> args(std::vector<std::string> more, bool v3 = false) {
    std::vector<std::string> a{"--port", std::to_string(agent_->port())};
    if (v3) a.insert(a.end(), {"--snmp-version", "v3", "--user", kUser, "--auth-protocol", "SHA1", "--priv-protocol", "AES128"});
    a.insert(a.end(), more.begin(), more.end());
    return a;
  }
  // Secrets for both versions are handed over every time, and it is the arguments that decide
  // which are used. The pass phrases stay out of the argument list.
  static std::vector<std::string> env() {
    return {"SNMP_COMMUNITY=public", std::string("SNMP_AUTH_PASSWORD=") + kAuth,
            std::string("SNMP_PRIV_PASSWORD=") + kPriv};
  }
  static testsupport::SnmpdAgent* agent_;
};
testsupport::SnmpdAgent* CliJson::agent_ = nullptr;

// A walk over each version: the header, one binding per line of the text
// output (the same OIDs in the same order, sysDescr's text), the end with
// the text's totals, and how it finished.
TEST_F(CliJson, WalkHoldsTheBindingsOfTheTextOverV2cAndV3) {
  for (const bool v3 : {false, true}) {
    SCOPED_TRACE(v3 ? "v3" : "v2c");
    // Text and JSON come from two separate walks, so values that move on, such as the uptime, may
    // differ between them. Only the OIDs and totals are compared across the runs.
    const CliResult text = run_cli(args({"--subtree", "127.0.0.1", "1.3.6.1.2.1.1"}, v3), env());
    const CliResult json = run_cli(args({"--json", "--names", "--subtree", "127.0.0.1", "1.3.6.1.2.1.1"}, v3), env());
    ASSERT_EQ(text.status, 0) << text.err;
    ASSERT_EQ(json.status, 0) << json.err;
    const std::vector<Object> objects = parse_json_lines(json.out);
    // Four is the header, at least one binding, the end and the finished object. The assertion
    // also guards front() and back(), which are undefined on an empty vector.
    ASSERT_GE(objects.size(), 4u) << json.out;
    EXPECT_EQ(objects.front().at("kind"), json_text("header"));
    EXPECT_EQ(objects.front().at("request"), json_text("Walk"));
    EXPECT_EQ(objects.front().at("version"), json_text(v3 ? "v3" : "v2c"));
    if (v3) {
      EXPECT_EQ(objects.front().at("security_level"), json_text("authPriv"));
    }
    EXPECT_EQ(objects.back().at("kind"), json_text("finished"));
    EXPECT_EQ(objects.back().at("result"), json_text("answered"));

    std::vector<std::string> oids;
    for (const Object& b : of_kind(objects, "binding")) {
      oids.push_back(b.at("oid"));
      if (b.at("oid") == json_text("1.3.6.1.2.1.1.1.0")) {
        EXPECT_EQ(b.at("name"), json_text("SNMPv2-MIB::sysDescr.0"));
        EXPECT_EQ(b.at("type"), json_text("OCTET STRING"));
        EXPECT_EQ(b.at("value"), json_text(testsupport::SnmpdAgent::kSysDescr));
      }
      if (b.at("oid") == json_text("1.3.6.1.2.1.1.3.0")) {
        EXPECT_EQ(b.at("type"), json_text("TimeTicks"));
        // A JSON string would start with its quote here, so any other first character rules a
        // string out.
        EXPECT_NE(b.at("value").front(), '"') << "a number";
      }
    }
    // Comparing whole vectors checks count, order and content at once, so a missing, repeated or
    // swapped binding fails.
    EXPECT_EQ(oids, text_oids(text.out));
    const std::vector<Object> end = of_kind(objects, "end");
    ASSERT_EQ(end.size(), 1u);
    EXPECT_EQ(end[0].at("reached"), json_text("endOfSubtree"));
    EXPECT_NE(text.out.find("Total # of Objects  = " + end[0].at("objects")), std::string::npos) << text.out;
  }
}

// Get: an exception is a binding of its own type with a null value, and the
// run fails (exit 3); a device that does not answer, or refuses a Set, gives
// error objects with their status; usage errors stay usage errors.
TEST_F(CliJson, GetExceptionsErrorsAndRefusals) {
  CliResult r = run_cli(args({"--json", "--request", "Get", "127.0.0.1", "1.3.6.1.2.1.1.99.0"}), env());
  EXPECT_EQ(r.status, 3) << r.err;
  std::vector<Object> objects = parse_json_lines(r.out);
  std::vector<Object> bindings = of_kind(objects, "binding");
  ASSERT_EQ(bindings.size(), 1u) << r.out;
  EXPECT_EQ(bindings[0].at("type"), json_text("noSuchObject"));
  // Bare null is the JSON null. The text "null" would carry quotes and fail.
  EXPECT_EQ(bindings[0].at("value"), "null");
  EXPECT_EQ(objects.back().at("result"), json_text("failed"));

  // Nobody is expected to listen on a port just found free, so the request runs into its timeout.
  // The arguments are spelled out because args() would add the live agent's port.
  const int silent = testsupport::free_udp_port();
  r = run_cli({"--json", "--port", std::to_string(silent), "--request", "Get", "127.0.0.1", "1.3.6.1.2.1.1.5.0"}, env());
  EXPECT_EQ(r.status, 3) << r.err;
  objects = parse_json_lines(r.out);
  const std::vector<Object> errors = of_kind(objects, "error");
  ASSERT_EQ(errors.size(), 1u) << r.out;
  EXPECT_EQ(errors[0].at("status"), "-5");
  EXPECT_EQ(errors[0].at("text"), json_text("SNMP++ Get Error, SNMP++: SNMP request timed out (-5)"));

  // A Set the read-only community may not make: its error and error-status lines.
  r = run_cli(args({"--json", "--request", "Set", "127.0.0.1", "sysContact.0", "s", "x"}), env());
  EXPECT_EQ(r.status, 3) << r.err;
  const std::vector<Object> refused = of_kind(parse_json_lines(r.out), "error");
  ASSERT_EQ(refused.size(), 2u) << r.out;
  // The second error object carries the SNMP error-status. Its numeric OID also shows that
  // sysContact.0 was resolved before the request went out.
  EXPECT_EQ(refused[1].at("text"), json_text("Error Status = noAccess, Error Index = 1, Oid = 1.3.6.1.2.1.1.4.0"));

  r = run_cli({"--json", "--port", "0", "127.0.0.1"}, env());
  // 64 is EX_USAGE of sysexits.h, distinct from the 3 of a request that failed. Port 0 is refused
  // as an argument, and so is asking for JSON and CSV together below.
  EXPECT_EQ(r.status, 64);
  EXPECT_EQ(run_cli({"--json", "--csv", "--table", "127.0.0.1", "ifTable"}, env()).status, 64);
}

// --table: one object per row of the text table, columns by name.
TEST_F(CliJson, TableRowsByColumnName) {
  const CliResult text = run_cli(args({"--table", "127.0.0.1", "IF-MIB::ifTable"}), env());
  const CliResult json = run_cli(args({"--json", "--table", "127.0.0.1", "IF-MIB::ifTable"}), env());
  ASSERT_EQ(text.status, 0) << text.err;
  ASSERT_EQ(json.status, 0) << json.err;
  const std::vector<Object> rows = parse_json_lines(json.out);
  const std::vector<std::string> lines = clitest::lines_of(text.out);
  // The text has one heading line more than there are rows: two interfaces give three lines and
  // two objects. Stopping here on a mismatch keeps lines[i + 1] in range.
  ASSERT_EQ(rows.size() + 1, lines.size()) << json.out;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i].at("kind"), json_text("row"));
    EXPECT_EQ(rows[i].at("table"), json_text("IF-MIB::ifTable"));
    // The text's row starts with its index and ifIndex, then ifDescr.
    std::istringstream words(lines[i + 1]);
    // The stream splits at white space, so this reading relies on interface descriptions of a
    // single word, such as lo.
    std::string index, if_index, descr;
    words >> index >> if_index >> descr;
    EXPECT_EQ(rows[i].at("index"), json_text(index));
    // The column ifIndex is an INTEGER and stands bare, while the row's index above is a string
    // even when it looks like a number.
    EXPECT_EQ(rows[i].at("columns.ifIndex"), if_index);
    EXPECT_EQ(rows[i].at("columns.ifDescr"), json_text(descr));
  }
}

// --watch: one object per sample, a counter's rate null at first, then a number.
TEST_F(CliJson, WatchSamplesWithTheirRates) {
  const CliResult r = run_cli(
      args({"--json", "--watch", "1", "--count", "2", "127.0.0.1", "sysUpTime.0", "IF-MIB::ifInOctets.1"}), env());
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<Object> samples = parse_json_lines(r.out);
  // Two objects sampled twice give four lines, round by round: 0 and 1 are the first round, 2 and
  // 3 the second. The counter is therefore at 1 and 3.
  ASSERT_EQ(samples.size(), 4u) << r.out;
  for (const Object& s : samples) EXPECT_EQ(s.at("kind"), json_text("sample"));
  EXPECT_EQ(samples[0].at("oid"), json_text("1.3.6.1.2.1.1.3.0"));
  // The member is absent altogether here, unlike the counter's first sample, where it is present
  // and null.
  EXPECT_EQ(samples[0].count("rate"), 0u) << "TimeTicks have no rate";
  EXPECT_EQ(samples[1].at("oid"), json_text("1.3.6.1.2.1.2.2.1.10.1"));
  EXPECT_EQ(samples[1].at("rate"), "null");
  EXPECT_EQ(samples[1].at("note"), json_text("first sample"));
  // A rate needs two readings, so the second round is the first to have one. Its size depends on
  // the traffic, so only its presence is checked.
  EXPECT_NE(samples[3].at("rate"), "null");
  EXPECT_NE(samples[3].at("value").front(), '"') << "a number";
}

// --compare: one object per difference, with both values typed; --translate:
// one object per text.
TEST_F(CliJson, CompareAndTranslate) {
  char templ[] = "/tmp/browser-json-compare-XXXXXX";
  ASSERT_NE(::mkdtemp(templ), nullptr);
  const std::string dir = templ;
  // Each unnamed stream is closed at the end of its statement, so both files are complete before
  // the CLI reads them. Of the four OIDs, .4.0 is only in the first file, .5.0 differs, .6.0 is
  // only in the second and .7.0 is equal, which leaves three differences in OID order.
  std::ofstream(dir + "/a.snmprec") << "1.3.6.1.2.1.1.4.0|4|noc@example\n1.3.6.1.2.1.1.5.0|4|core-1\n"
                                       "1.3.6.1.2.1.1.7.0|2|72\n";
  std::ofstream(dir + "/b.snmprec") << "1.3.6.1.2.1.1.5.0|4|core-2\n1.3.6.1.2.1.1.6.0|4x|00ff1b\n"
                                       "1.3.6.1.2.1.1.7.0|2|72\n";
  CliResult r = run_cli({"--json", "--compare", dir + "/a.snmprec", dir + "/b.snmprec"});
  std::filesystem::remove_all(dir);
  // Like diff, the run ends with 1 when the files differ, so this is no failure.
  EXPECT_EQ(r.status, 1) << r.err;
  const std::vector<Object> d = parse_json_lines(r.out);
  ASSERT_EQ(d.size(), 3u) << r.out;
  EXPECT_EQ(d[0].at("change"), json_text("removed"));
  EXPECT_EQ(d[0].at("name"), json_text("SNMPv2-MIB::sysContact.0"));
  EXPECT_EQ(d[0].at("first.value"), json_text("noc@example"));
  EXPECT_EQ(d[1].at("change"), json_text("changed"));
  EXPECT_EQ(d[1].at("first.value"), json_text("core-1"));
  EXPECT_EQ(d[1].at("second.value"), json_text("core-2"));
  EXPECT_EQ(d[2].at("change"), json_text("added"));
  EXPECT_EQ(d[2].at("second.hex"), json_text("00ff1b"));
  // The bytes 00 ff 1b are not printable text, so the value shows them as spaced hex next to the
  // compact "hex" member.
  EXPECT_EQ(d[2].at("second.value"), json_text("00 FF 1B"));

  r = run_cli({"--json", "--translate", "sysName.0", "1.3.6.1.2.1.2.2.1.2.3", "no-such-name"});
  // One unknown name sets the exit status, yet the two known ones still get their objects. The
  // complaint goes to standard error, so standard output stays pure JSON.
  EXPECT_EQ(r.status, 2);
  const std::vector<Object> t = parse_json_lines(r.out);
  ASSERT_EQ(t.size(), 2u) << r.out;
  EXPECT_EQ(t[0].at("oid"), json_text("1.3.6.1.2.1.1.5.0"));
  EXPECT_EQ(t[0].at("name"), json_text("SNMPv2-MIB::sysName.0"));
  EXPECT_EQ(t[1].at("name"), json_text("IF-MIB::ifDescr.3"));
  EXPECT_NE(r.err.find("unknown OID or object name: no-such-name"), std::string::npos) << r.err;
}

// --listen: one object per notification, snmptrap's SNMPv2c and SNMPv3 traps
// with their sender, version, security and bindings.
TEST(CliJsonListen, NotificationsWithSenderSecurityAndBindings) {
  char templ[] = "/tmp/browser-json-listen-XXXXXX";
  ASSERT_NE(::mkdtemp(templ), nullptr);
  const std::string dir = templ;
  ::setenv("SNMP_PERSISTENT_DIR", dir.c_str(), 1);  // the senders' own state
  ::setenv("SNMPCONFPATH", dir.c_str(), 1);
  const std::string users = dir + "/users";
  // Name, protocols and pass phrases have to match the options of the SNMPv3 snmptrap below, or
  // its trap could not be authenticated and decrypted.
  std::ofstream(users) << "ops SHA1 ops-auth-pass AES128 ops-priv-pass\n";
  ::chmod(users.c_str(), 0600);
  const int port = testsupport::free_udp_port();
  const std::string target = "127.0.0.1:" + std::to_string(port);
  CliProcess cli({"--json", "--names", "--listen", "--listen-address", "127.0.0.1", "--listen-port",
                  std::to_string(port), "--trap-users", users},
                 {"XDG_STATE_HOME=" + dir + "/state"});
  // Listening once the port is taken.
  const auto taken = [port] {
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // errno is read directly after bind, before close could overwrite it. Only EADDRINUSE counts
    // as taken, so another bind error is not mistaken for a listening receiver.
    const bool in_use = ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 && errno == EADDRINUSE;
    ::close(fd);
    return in_use;
  };
  // Polls up to 1000 times with 10 ms between, about ten seconds. UDP gives the sender no sign of
  // a missing receiver, so a trap sent too early would simply be lost.
  for (int i = 0; i < 1000 && !taken(); ++i) std::this_thread::sleep_for(10ms);
  ASSERT_TRUE(taken());
  int status = -1;
  // The empty argument after the target is the uptime, which snmptrap then fills in itself. The
  // binding sent is ifIndex.2 with the integer 2.
  testsupport::run_command({"snmptrap", "-v2c", "-c", "public", target, "", "1.3.6.1.6.3.1.1.5.3",
                            "1.3.6.1.2.1.2.2.1.1.2", "i", "2"},
                           &status);
  ASSERT_EQ(status, 0);
  // In this order.
  ASSERT_TRUE(cli.wait_for_output([](const std::string& out) { return !out.empty(); }, 30s));
  // For a trap the sender is the authoritative engine and there is no discovery, so -e fixes the
  // engine ID with which the user's keys are localized.
  testsupport::run_command({"snmptrap", "-e", "0x80001F8880DEADBEEF", "-v3", "-l", "authPriv", "-u", "ops", "-a",
                            "SHA", "-A", "ops-auth-pass", "-x", "AES", "-X", "ops-priv-pass", target, "",
                            "1.3.6.1.6.3.1.1.5.1"},
                           &status);
  ASSERT_EQ(status, 0);
  // Counts line ends rather than looking for text, so the second object is complete before the
  // interrupt is sent.
  ASSERT_TRUE(cli.wait_for_output(
      [](const std::string& out) { return std::count(out.begin(), out.end(), '\n') >= 2; }, 30s))
      << cli.out();
  cli.signal(SIGINT);
  const CliResult r = cli.finish(30s);
  std::filesystem::remove_all(dir);
  EXPECT_EQ(r.status, 0) << r.err;
  const std::vector<Object> n = parse_json_lines(r.out);
  ASSERT_EQ(n.size(), 2u) << r.out;
  EXPECT_EQ(n[0].at("kind"), json_text("notification"));
  EXPECT_EQ(n[0].at("version"), json_text("v2c"));
  // The mask is one letter and seven stars for a community of six letters, so it does not give the
  // length away. The last check of this test looks for the full word anywhere in the output.
  EXPECT_EQ(n[0].at("community"), json_text("p*******"));
  EXPECT_EQ(n[0].at("type"), json_text("Trap"));
  EXPECT_EQ(n[0].at("notification_name"), json_text("IF-MIB::linkDown"));
  // Only the start is compared, because the sender's port is picked by the system. The escaped
  // quote belongs to the JSON text.
  EXPECT_EQ(n[0].at("sender").rfind("\"127.0.0.1:", 0), 0u);
  // An SNMPv2c notification begins with sysUpTime.0 and snmpTrapOID.0 as bindings 0 and 1, so the
  // one given to snmptrap is number 2.
  EXPECT_EQ(n[0].at("bindings.2.name"), json_text("IF-MIB::ifIndex.2"));
  EXPECT_EQ(n[0].at("bindings.2.value"), "2");
  EXPECT_EQ(n[1].at("version"), json_text("v3"));
  EXPECT_EQ(n[1].at("user"), json_text("ops"));
  EXPECT_EQ(n[1].at("security_level"), json_text("authPriv"));
  EXPECT_EQ(n[1].at("notification"), json_text("1.3.6.1.6.3.1.1.5.1"));
  EXPECT_EQ(r.out.find("public"), std::string::npos);
}

}  // namespace
