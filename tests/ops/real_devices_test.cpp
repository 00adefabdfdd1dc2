// What real devices ask of the workers, against net-snmp's agent and a
// scripted peer: answers far over 4 KiB, OIDs over 100 characters, SNMPv3
// contexts served through the agent's proxy, and unauthenticated reports that
// must not be believed. net-snmp's own tools say what the agent holds.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "agents.h"
#include "ops/v2c/workers.h"
#include "ops/v3/workers.h"
#include "recording_window.h"
#include "run/controls.h"
#include "run/run_control.h"
#include "v2c_capture.h"
#include "v3_capture.h"

namespace {

using opstest::lines_of;
using opstest::run_v2c;
using opstest::run_v3;
using testsupport::narrow;
using testsupport::widen;

// Runs the v2c and v3 workers against live agents and compares the lines they show with what
// net-snmp's tools report. The RealDevices fixture starts two agents once for all its tests: the
// first holds the long values and the SNMPv3 user, and passes one context on to the second. Tool
// output is rewritten into the program's own binding lines, so that both sides compare as plain
// lists. Some tests call a worker directly, others fill in a window and start the run there. The
// ForgedReports tests need neither agent and start scripted peers of their own.
constexpr const char* kStrings = "1.3.6.1.4.1.99999.13.1";
constexpr const char* kSecondSysName = "second-agent-behind-the-proxy";
constexpr const char* kContext = "vlan7";
// A user that may read every context (VACM "prefix" match on the empty name).
const testsupport::V3User kContextUser{"ctx_sha_aes", "SHA", "ctx-auth-pass-1", "AES", "ctx-priv-pass-1"};

// The 1,000-byte value of string i.
std::string long_value(int i) {
  // Adding 100 and dropping the first digit pads the number to two places, for i from 0 to 99: 7
  // gives 107, then 07, so the value is v07- and 996 times the letter h. Each value differs, so a
  // mixed-up binding shows.
  std::string v = "v" + std::to_string(100 + i).substr(1) + "-";
  return v + std::string(1000 - v.size(), static_cast<char>('a' + i % 26));
}

// 1.3.6.1.4.1.99999.13.2 and ten arcs near 2^32: 132 characters.
std::string long_oid() {
  std::string oid = "1.3.6.1.4.1.99999.13.2";
  // The sum is unsigned because 4000000000 does not fit a signed 32-bit int. The last arc,
  // 4000000009, is still below the 4294967295 that an arc may reach.
  for (int i = 0; i < 10; ++i) oid += "." + std::to_string(4000000000u + static_cast<unsigned>(i));
  return oid;
}

// "OID = TYPE: value" lines of net-snmp's tools (-On) as this program's
// binding lines; quotes around strings go.
std::vector<std::string> as_binding_lines(const std::string& tool_output) {
  // For example, .1.3.6.1.2.1.1.5.0 = STRING: "x" becomes Oid = 1.3.6.1.2.1.1.5.0  Value = x.
  // Lines without an equals sign between blanks are dropped.
  std::vector<std::string> out;
  for (const auto& line : lines_of(tool_output)) {
    const auto equals = line.find(" = ");
    if (equals == std::string::npos) continue;
    std::string oid = line.substr(0, equals);
    if (!oid.empty() && oid[0] == '.') oid.erase(0, 1);
    std::string value = line.substr(equals + 3);
    // The type ends at the first colon and blank; later ones belong to the value. A value printed
    // without a type stays whole.
    if (const auto colon = value.find(": "); colon != std::string::npos) value.erase(0, colon + 2);
    // The size test keeps a lone quote from counting as both the opening and the closing one.
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    out.push_back("Oid = " + oid + "  Value = " + value);
  }
  return out;
}

std::vector<std::string> binding_lines(const std::vector<std::string>& lines) {
  std::vector<std::string> out;
  for (const auto& line : lines)
    if (line.rfind("Oid = ", 0) == 0) out.push_back(line);
  return out;
}
std::vector<std::string> binding_lines(const std::string& text) { return binding_lines(lines_of(text)); }

class RealDevices : public ::testing::Test {
 protected:
  // The second agent has to start first, since the first one's proxy line needs its address.
  static void SetUpTestSuite() {
    testsupport::SnmpdOptions second;
    second.extra_config = {std::string("sysName ") + kSecondSysName};
    second_ = std::make_unique<testsupport::SnmpdAgent>(second);

    testsupport::SnmpdOptions first;
    // Twelve strings of 1,000 bytes let a GetBulk of ten stay among them and return 10,000 bytes
    // of values alone. With the long OID, which sorts after them, the subtree holds 13 objects.
    for (int i = 1; i <= 12; ++i)
      first.extra_config.push_back("override ." + std::string(kStrings) + "." + std::to_string(i) +
                                   ".0 octet_str \"" + long_value(i) + "\"");
    first.extra_config.push_back("override ." + long_oid() + " octet_str \"long-oid-value\"");
    const auto& u = kContextUser;
    first.extra_config.push_back("createUser " + u.name + " " + u.auth + " " + u.auth_pass + " " + u.priv + " " +
                                 u.priv_pass);
    first.extra_config.push_back("group ctxgroup usm " + u.name);
    first.extra_config.push_back("view everything included .1");
    // The user can read everything but write nothing, and only with authentication and privacy.
    // The prefix match on an empty context name lets the same line cover both the default context
    // and the proxied one.
    first.extra_config.push_back("access ctxgroup \"\" usm priv prefix everything none none");
    // The proxy covers just the system subtree, so the context test asks for objects there. The
    // second agent is asked by v2c, whatever the first was asked by.
    first.extra_config.push_back(std::string("proxy -Cn ") + kContext + " -v 2c -c public " + second_->address() +
                                 " .1.3.6.1.2.1.1");
    first_ = std::make_unique<testsupport::SnmpdAgent>(first);
  }
  static void TearDownTestSuite() {
    first_.reset();
    second_.reset();
  }

  static std::string port() { return std::to_string(first_->port()); }
  // The program says SHA1 and AES128 where net-snmp's configuration says SHA and AES; the user and
  // the pass phrases must be those of createUser.
  static opstest::V3Security security() {
    return {"SHA1", kContextUser.name, kContextUser.auth_pass, "AES128", kContextUser.priv_pass};
  }
  // Runs one net-snmp tool with numeric OIDs. A nonzero exit code is recorded as a failure but
  // does not stop the test, so callers still check what came back.
  static std::vector<std::string> tool(const std::string& name, std::vector<std::string> args) {
    args.insert(args.begin(), {name, "-On"});
    int code = -1;
    std::string err;
    const std::string out = testsupport::run_command(args, &code, &err);
    EXPECT_EQ(code, 0) << err;
    return as_binding_lines(out);
  }
  static std::vector<std::string> v3_tool_args(const std::string& context) {
    std::vector<std::string> a = kContextUser.snmpcmd_args();
    if (!context.empty()) a.insert(a.end(), {"-n", context});
    a.insert(a.end(), {"-r1", "-t2", first_->address()});
    return a;
  }

  // One run through run control, as the window starts it.
  std::vector<std::string> run_window(const std::u16string& version, const std::u16string& request_type,
                                      const std::string& oid, const std::string& context) {
    // The vector holds pointers, so this reference stays valid when later runs add windows and the
    // vector grows.
    testsupport::RecordingWindow& window =
        *windows_.emplace_back(std::make_unique<testsupport::RecordingWindow>());
    window.set_v2c_form(request_type, widen(port()));
    window.set_text(run::kOid, widen(oid));
    window.set_text(run::kContext, widen(context));
    // The fields for v3 are set after the v2c form, so that they have the last word.
    if (version == u"v3") {
      window.set_text(run::kVersion, u"v3");
      window.set_text(run::kCommunity, u"");
      window.set_text(run::kAuthProtocol, u"SHA1");
      window.set_text(run::kAuthUser, widen(kContextUser.name));
      window.set_text(run::kAuthPassword, widen(kContextUser.auth_pass));
      window.set_text(run::kPrivProtocol, u"AES128");
      window.set_text(run::kPrivPassword, widen(kContextUser.priv_pass));
    }
    window.control().start_run();
    EXPECT_TRUE(window.warnings().empty());
    // The lines are read only after this wait; before the run is idle they may be incomplete.
    EXPECT_TRUE(window.wait_idle()) << "the run did not end";
    return narrow(window.control().all_lines());
  }

  static std::unique_ptr<testsupport::SnmpdAgent> first_;
  static std::unique_ptr<testsupport::SnmpdAgent> second_;
  // The worker may still be inside the window's last operation when the run
  // shows idle: every window lives until the end of the test program.
  static inline std::vector<std::unique_ptr<testsupport::RecordingWindow>> windows_;
};
std::unique_ptr<testsupport::SnmpdAgent> RealDevices::first_;
std::unique_ptr<testsupport::SnmpdAgent> RealDevices::second_;

TEST_F(RealDevices, GetBulkAnswersOver8KiBAreReadInV2cAndV3) {
  const auto v2c = run_v2c(&ops::run_get_bulk, "127.0.0.1", port(), kStrings, "2");
  // No non-repeaters and ten repetitions: the reference is strings 1 to 10, which the worker's own
  // request must match.
  const auto v2c_reference =
      tool("snmpbulkget", {"-v2c", "-c", "public", "-r1", "-t2", "-Cn0", "-Cr10", first_->address(), kStrings});
  ASSERT_EQ(v2c_reference.size(), 10u);
  EXPECT_EQ(binding_lines(v2c.text()), v2c_reference);
  // Checks the last binding without the tool's help: index 9 is string 10, v10- and 996 times k.
  // An answer cut short would lose it first.
  EXPECT_EQ(binding_lines(v2c.text()).at(9), "Oid = " + std::string(kStrings) + ".10.0  Value = " + long_value(10));

  const auto v3 = run_v3(&ops::run_get_bulk_v3, port(), kStrings, security(), 0, "2");
  auto args = v3_tool_args("");
  args.insert(args.end(), {"-Cn0", "-Cr10", kStrings});
  EXPECT_EQ(binding_lines(v3.text()), tool("snmpbulkget", args));
  EXPECT_EQ(binding_lines(v3.text()).size(), 10u) << v3.text();
}

TEST_F(RealDevices, WalkOverLongValuesAndLongOidsMatchesSnmpbulkwalk) {
  const auto c = run_v2c(&ops::run_walk, "127.0.0.1", port(), "1.3.6.1.4.1.99999.13", "2");
  const auto reference =
      testsupport::snmpbulkwalk_oids({"-v2c", "-c", "public", "-r1", "-t2", first_->address(), "1.3.6.1.4.1.99999.13"});
  ASSERT_EQ(reference.size(), 13u);
  // The walk goes on past the subtree, to the end of the agent's view.
  auto oids = opstest::binding_oids(c.text());
  // This must hold before the resize, which would otherwise fill a short list up with empty
  // strings.
  ASSERT_GT(oids.size(), reference.size());
  oids.resize(reference.size());
  EXPECT_EQ(oids, reference);
  const auto lines = lines_of(c.text());
  EXPECT_EQ(lines.back().rfind("Total # of Objects  = ", 0), 0u) << lines.back();
}

TEST_F(RealDevices, OidOver100CharactersIsAskedForWhole) {
  const std::string oid = long_oid();
  ASSERT_GT(oid.size(), 100u);
  const auto reference = tool("snmpget", {"-v2c", "-c", "public", "-r1", "-t2", first_->address(), oid});
  // Shows first that the agent itself serves the OID whole, so a mismatch below lies with the
  // window's run.
  ASSERT_EQ(reference, (std::vector<std::string>{"Oid = " + oid + "  Value = long-oid-value"}));
  for (const char16_t* version : {u"v2c", u"v3"}) {
    SCOPED_TRACE(narrow(std::u16string(version)));
    // Typed with a leading dot, as net-snmp's tools print it.
    const auto lines = run_window(version, u"Get", "." + oid, "");
    EXPECT_EQ(binding_lines((lines)), reference);
  }
}

TEST_F(RealDevices, ContextIsAnsweredByTheAgentBehindTheProxy) {
  const std::string sys_name = "1.3.6.1.2.1.1.5.0";
  auto args = v3_tool_args(kContext);
  args.push_back(sys_name);
  const auto second = tool("snmpget", args);
  // The same OID gives two different names, and the context alone decides which. Both are settled
  // with snmpget before the window is tried.
  ASSERT_EQ(second, (std::vector<std::string>{"Oid = " + sys_name + "  Value = " + kSecondSysName}));
  args = v3_tool_args("");
  args.push_back(sys_name);
  const auto first = tool("snmpget", args);
  ASSERT_EQ(first, (std::vector<std::string>{"Oid = " + sys_name + "  Value = " +
                                             testsupport::SnmpdAgent::kSysName}));

  EXPECT_EQ(binding_lines((run_window(u"v3", u"Get", sys_name, kContext))), second);
  EXPECT_EQ(binding_lines((run_window(u"v3", u"Get", sys_name, ""))), first);

  // GetBulk keeps its masked-community line: the context's first character.
  const auto bulk = run_window(u"v3", u"GetBulk", "1.3.6.1.2.1.1.4.0", kContext);
  ASSERT_GE(bulk.size(), 3u);
  EXPECT_EQ(bulk[1], "Community=v*******");
  // GetBulk answers with what follows the OID it is given: asked for 1.3.6.1.2.1.1.4.0, the first
  // binding is 1.3.6.1.2.1.1.5.0, the system name.
  EXPECT_EQ(bulk[2], "Oid = " + sys_name + "  Value = " + kSecondSysName);
}

// A stranger who sees the request's msgID in clear answers first with an
// unauthenticated report that carries a value.
TEST(ForgedReports, AnUnauthenticatedReportWithAValueIsNeverShown) {
  const std::string sys_name = "1.3.6.1.2.1.1.5.0";
  testsupport::PysnmpAgent forger("v3_forger.py", {"--scenario", "forge"});
  const opstest::V3Security auth_priv{"SHA1", "alice", "alice-auth-pass", "AES128", "alice-priv-pass"};
  // The error lines differ by worker: Get and GetNext end with the code in brackets, GetBulk and
  // the walk do not.
  const struct {
    ops::V3Worker worker;
    const char* error_line;
  } cases[] = {
      {&ops::run_get_v3, "SNMP++ Get Error, SNMP++: SNMP request timed out (-5)"},
      {&ops::run_get_next_v3, "SNMP++ GetNext Error, SNMP++: SNMP request timed out (-5)"},
      {&ops::run_get_bulk_v3, "SNMP++ GetBulk Error, SNMP++: SNMP request timed out"},
      {&ops::run_walk_v3, "SNMP++ snmpWalk Error, SNMP++: SNMP request timed out"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error_line);
    const auto r = run_v3(c.worker, std::to_string(forger.port()), sys_name, auth_priv);
    EXPECT_EQ(r.text().find("forged"), std::string::npos) << r.text();
    // A time-out as the last line means that the report was passed over and did not end the wait
    // as an answer.
    EXPECT_EQ(lines_of(r.text()).back(), c.error_line) << r.text();
    EXPECT_EQ(r.finish_calls, 1);
  }

  // The wait goes on past the forged report to the genuine answer.
  testsupport::PysnmpAgent both("v3_forger.py", {"--scenario", "forge_answer", "--auth-pass", "alice-auth-pass"});
  // Here the user authenticates without privacy, and the peer is given the same pass phrase as the
  // worker.
  const auto r = run_v3(&ops::run_get_v3, std::to_string(both.port()), sys_name,
                        {"SHA1", "alice", "alice-auth-pass", "None", ""});
  EXPECT_EQ(binding_lines(r.text()), (std::vector<std::string>{"Oid = " + sys_name + "  Value = genuine-answer"}))
      << r.text() << both.log();
}

// The counterpart of the test above: a report that carries one of these error counters is shown
// although nothing authenticates it, even when the request asked for privacy. The binding names
// the counter and its value, 1, in place of the object asked for.
TEST(ForgedReports, UnauthenticatedErrorCountersAreShownAsBefore) {
  const opstest::V3Security auth_priv{"SHA1", "alice", "alice-auth-pass", "AES128", "alice-priv-pass"};
  for (const char* counter : {"1.3.6.1.6.3.15.1.1.3.0", "1.3.6.1.6.3.11.2.1.3.0"}) {
    SCOPED_TRACE(counter);
    testsupport::PysnmpAgent peer("v3_forger.py", {"--scenario", std::string("counter=") + counter});
    const auto r = run_v3(&ops::run_get_v3, std::to_string(peer.port()), "1.3.6.1.2.1.1.5.0", auth_priv);
    EXPECT_EQ(binding_lines(r.text()), (std::vector<std::string>{"Oid = " + std::string(counter) + "  Value = 1"}))
        << r.text();
  }
}

}  // namespace
