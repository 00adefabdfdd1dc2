// SNMPv1 Get, GetNext and Walk, and Set over SNMPv1, SNMPv2c and SNMPv3,
// against net-snmp's agent with a read-write community and a read-write
// SNMPv3 user of the test's own; net-snmp's own tools say what the agent holds.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "agents.h"
#include "ops/outcome.h"
#include "ops/set.h"
#include "ops/v1/workers.h"
#include "recording_window.h"
#include "v2c_capture.h"

namespace {

using opstest::binding_oids;
using opstest::capture_run;
using opstest::run_v2c;

constexpr const char* kRwUser = "settester";
constexpr const char* kRwAuth = "settester-auth";
constexpr const char* kRwPriv = "settester-priv";

class V1AndSet : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    testsupport::SnmpdOptions options;
    options.writable_system = true;  // sysContact.0 and sysLocation.0 writable; sysDescr.0 stays fixed
    options.extra_config = {
        "rwcommunity private 127.0.0.1",
        std::string("createUser ") + kRwUser + " SHA " + kRwAuth + " AES " + kRwPriv,
        std::string("rwuser ") + kRwUser + " priv",
    };
    agent_ = std::make_unique<testsupport::SnmpdAgent>(options);
  }
  static void TearDownTestSuite() { agent_.reset(); }

  static std::string port() { return std::to_string(agent_->port()); }

  static ops::Device device(snmp::snmp_version version, const std::string& community = "private") {
    ops::Device d;
    d.version = version;
    d.address = "127.0.0.1";
    d.port = port();
    d.timeout = "2";
    if (version == snmp::version3) {
      d.auth_protocol = "SHA1";
      d.user_name = kRwUser;
      d.auth_password = kRwAuth;
      d.priv_protocol = "AES128";
      d.priv_password = kRwPriv;
      d.masked_community = u"*******";
    } else {
      d.community = community;
      d.masked_community = u"p*******";
    }
    return d;
  }

  static snmp::Vb text(const char* oid, const std::string& value) {
    snmp::Vb vb{snmp::Oid(oid)};
    vb.set_octets(snmp::sNMP_SYNTAX::OCTETS, std::vector<std::uint8_t>(value.begin(), value.end()));
    return vb;
  }

  static opstest::Captured set(const ops::Device& d, std::vector<snmp::Vb> bindings) {
    return capture_run(0, [&](ops::AppendOutput append, ops::FinishRun finish) {
      ops::run_set(d, std::move(bindings), append, finish);
    });
  }

  // How the same Set ends, as the run engine tells it.
  static ops::RunOutcome set_outcome(const ops::Device& d, std::vector<snmp::Vb> bindings) {
    ops::RunDescription set;
    set.device = d;
    set.request = ops::Request::set;
    set.bindings = std::move(bindings);
    return opstest::outcome_of(set);
  }

  // What net-snmp's snmpget reads, as "OID = TYPE: value" lines (-On).
  static std::string snmpget(const std::vector<std::string>& oids) {
    std::vector<std::string> argv{"snmpget", "-v2c", "-c", "public", "-On", "-r1", "-t2", agent_->address()};
    argv.insert(argv.end(), oids.begin(), oids.end());
    return testsupport::run_command(argv);
  }

  static std::unique_ptr<testsupport::SnmpdAgent> agent_;
};
std::unique_ptr<testsupport::SnmpdAgent> V1AndSet::agent_;

// The whole view, object for object as net-snmp's snmpwalk -v1 walks it (an
// SNMPv1 agent leaves out the Counter64 objects it cannot send), then the end
// of the view as a v2c walk reports it: the end line and the totals, the last
// request (the one answered with noSuchName) counted as an object.
TEST_F(V1AndSet, V1WalkEqualsSnmpwalkV1) {
  const auto c = run_v2c(&ops::run_walk_v1, "127.0.0.1", port(), "", "2");
  const std::string out = c.text();
  const std::vector<std::string> ours = binding_oids(out);

  std::vector<std::string> reference;
  int code = -1;
  std::istringstream lines(testsupport::run_command(
      {"snmpwalk", "-v1", "-c", "public", "-On", "-r1", "-t2", agent_->address(), ".1"}, &code));
  ASSERT_EQ(code, 0);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind(".1.", 0) == 0) reference.push_back(line.substr(1, line.find(" = ") - 1));
  }
  ASSERT_GT(reference.size(), 1000u);
  EXPECT_EQ(ours, reference);
  EXPECT_EQ(c.texts().front(), "SNMP++ snmpWalk to 127.0.0.1 SNMPV1 Retries=1 Timeout=2000ms\n Community=p*******\n");
  const std::string n = std::to_string(reference.size() + 1);
  EXPECT_EQ(c.texts().back().substr(c.texts().back().find("End of MIB Reached")),
            "End of MIB Reached\nTotal # of Requests = " + n + "\nTotal # of Objects  = " + n + "\n");
  EXPECT_EQ(c.finish_calls, 1);
  ops::RunDescription walk;
  walk.device = device(snmp::version1, "public");
  walk.request = ops::Request::walk;
  EXPECT_EQ(opstest::outcome_of(walk), ops::RunOutcome::answered);  // the walk reached the end of the view
}

// noSuchName and the other SNMPv1 error statuses print with their names and
// the binding they name; a GetNext past the end of the view is noSuchName too.
TEST_F(V1AndSet, V1GetAndGetNextLines) {
  struct Case {
    const char* name;
    ops::V2cWorker worker;
    ops::Request request;
    const char* oid;
    std::string lines;
    ops::RunOutcome outcome = ops::RunOutcome::failed;
  } cases[] = {
      {"Get", &ops::run_get_v1, ops::Request::get, "1.3.6.1.2.1.1.1.0",
       "SNMP++ Get to 127.0.0.1 SNMPV1 Retries=1 Timeout=2000ms\n Community=p*******\nVB nr: 0\n"
       "Oid = 1.3.6.1.2.1.1.1.0  Value = Test agent for the SNMP browser\nSyntax = 4\n",
       ops::RunOutcome::answered},
      {"Get of a missing object", &ops::run_get_v1, ops::Request::get, "1.3.6.1.2.1.1.99.0",
       "SNMP++ Get to 127.0.0.1 SNMPV1 Retries=1 Timeout=2000ms\n Community=p*******\n"
       "SNMP++ Get Error, SNMP: Variable does not exist (2)\n"
       "Error Status = noSuchName, Error Index = 1, Oid = 1.3.6.1.2.1.1.99.0\n"},
      {"GetNext", &ops::run_get_next_v1, ops::Request::get_next, "1.3.6.1.2.1.1.1",
       "SNMP++ GetNext to 127.0.0.1 SNMPV1 Retries=1 Timeout=2000ms\n Community=p*******\n"
       "Oid = 1.3.6.1.2.1.1.1.0  Value = Test agent for the SNMP browser\n",
       ops::RunOutcome::answered},
      {"GetNext past the end", &ops::run_get_next_v1, ops::Request::get_next, "1.3.6.1.7",
       "SNMP++ GetNext to 127.0.0.1 SNMPV1 Retries=1 Timeout=2000ms\n Community=p*******\n"
       "SNMP++ GetNext Error, SNMP: Variable does not exist (2)\n"
       "Error Status = noSuchName, Error Index = 1, Oid = 1.3.6.1.7\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(run_v2c(c.worker, "127.0.0.1", port(), c.oid, "2").text(), c.lines);
    ops::RunDescription d;
    d.device = device(snmp::version1, "public");
    d.request = c.request;
    d.oid = c.oid;
    EXPECT_EQ(opstest::outcome_of(d), c.outcome);
  }
}

// One SetRequest with two bindings, over each version; snmpget reads them back.
TEST_F(V1AndSet, SetOfSysContactAndSysLocationOverEachVersion) {
  struct Case {
    snmp::snmp_version version;
    const char* header;
  } cases[] = {
      {snmp::version1, "SNMP++ Set to 127.0.0.1 SNMPV1 Retries=1 Timeout=2000ms\n Community=p*******\n"},
      {snmp::version2c, "SNMP++ Set to 127.0.0.1 SNMPV2 Retries=1 Timeout=2000ms\n Community=p*******\n"},
      {snmp::version3, "SNMP++ Set to 127.0.0.1 SNMPV3 Retries=1 Timeout=2000ms\n"},
  };
  for (const Case& c : cases) {
    const std::string v = c.header;
    SCOPED_TRACE(v);
    const std::string contact = "contact over v" + std::to_string(static_cast<int>(c.version));
    const std::string location = "rack " + std::to_string(static_cast<int>(c.version));
    const auto out = set(device(c.version), {text("1.3.6.1.2.1.1.4.0", contact), text("1.3.6.1.2.1.1.6.0", location)});
    EXPECT_EQ(out.text(), v + "Oid = 1.3.6.1.2.1.1.4.0  Value = " + contact + "\nOid = 1.3.6.1.2.1.1.6.0  Value = " +
                              location + "\n");
    EXPECT_EQ(out.blocks.size(), 1u);
    EXPECT_EQ(out.finish_calls, 1);
    EXPECT_EQ(set_outcome(device(c.version), {text("1.3.6.1.2.1.1.4.0", contact), text("1.3.6.1.2.1.1.6.0", location)}),
              ops::RunOutcome::answered);
    EXPECT_EQ(snmpget({"1.3.6.1.2.1.1.4.0", "1.3.6.1.2.1.1.6.0"}),
              ".1.3.6.1.2.1.1.4.0 = STRING: \"" + contact + "\"\n.1.3.6.1.2.1.1.6.0 = STRING: \"" + location + "\"\n");
  }
}

// A Set the device refuses: the error status by name and the failing binding
// (the second one here); nothing of the request is taken, the first binding
// included. SNMPv1 has only noSuchName for an object it will not write.
TEST_F(V1AndSet, SetRefusedByTheDevice) {
  (void)set(device(snmp::version2c), {text("1.3.6.1.2.1.1.4.0", "before")});
  struct Case {
    snmp::snmp_version version;
    std::string community;
    std::string lines;
  } cases[] = {
      {snmp::version2c, "private",
       "SNMP++ Set Error, SNMP: Cannot create/set variable, Not Writable (17)\n"
       "Error Status = notWritable, Error Index = 2, Oid = 1.3.6.1.2.1.1.1.0\n"},
      {snmp::version1, "private",
       "SNMP++ Set Error, SNMP: Variable does not exist (2)\n"
       "Error Status = noSuchName, Error Index = 2, Oid = 1.3.6.1.2.1.1.1.0\n"},
      {snmp::version3, "",
       "SNMP++ Set Error, SNMP: Cannot create/set variable, Not Writable (17)\n"
       "Error Status = notWritable, Error Index = 2, Oid = 1.3.6.1.2.1.1.1.0\n"},
      // The read-only community may not write at all.
      {snmp::version2c, "public",
       "SNMP++ Set Error, SNMP: Cannot access variable, No Access (6)\n"
       "Error Status = noAccess, Error Index = 1, Oid = 1.3.6.1.2.1.1.4.0\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines + c.community);
    const auto out =
        set(device(c.version, c.community), {text("1.3.6.1.2.1.1.4.0", "after"), text("1.3.6.1.2.1.1.1.0", "x")});
    const std::string all = out.text();
    EXPECT_EQ(all.substr(all.find("SNMP++ Set Error")), c.lines);
    EXPECT_EQ(set_outcome(device(c.version, c.community), {text("1.3.6.1.2.1.1.4.0", "after"), text("1.3.6.1.2.1.1.1.0", "x")}),
              ops::RunOutcome::failed);
    EXPECT_EQ(snmpget({"1.3.6.1.2.1.1.4.0"}), ".1.3.6.1.2.1.1.4.0 = STRING: \"before\"\n");
  }
}

TEST_F(V1AndSet, SetWithNoAnswerAndWithNothingToSet) {
  ops::Device silent = device(snmp::version2c);
  silent.port = std::to_string(testsupport::free_udp_port());
  silent.timeout = "1";
  EXPECT_EQ(set(silent, {text("1.3.6.1.2.1.1.4.0", "x")}).text(),
            "SNMP++ Set to 127.0.0.1 SNMPV2 Retries=1 Timeout=1000ms\n Community=p*******\n"
            "SNMP++ Set Error, SNMP++: SNMP request timed out (-5)\n");
  const auto none = set(device(snmp::version2c), {});
  EXPECT_EQ(none.text(), "No object was given: no request was sent.\n");
  EXPECT_EQ(none.finish_calls, 1);
}

// The values read before a Set, over each version; a failure says why.
TEST_F(V1AndSet, ReadValues) {
  (void)set(device(snmp::version2c), {text("1.3.6.1.2.1.1.4.0", "reader")});
  for (const snmp::snmp_version version : {snmp::version1, snmp::version2c, snmp::version3}) {
    SCOPED_TRACE(static_cast<int>(version));
    const ops::ReadResult r = ops::read_values(device(version), {snmp::Oid("1.3.6.1.2.1.1.4.0")});
    ASSERT_TRUE(r.answered) << testsupport::narrow(r.problem);
    ASSERT_EQ(r.values.size(), 1u);
    EXPECT_EQ(r.values[0].get_printable_value(), "reader");
    EXPECT_TRUE(r.problem.empty());
  }
  const ops::ReadResult missing = ops::read_values(device(snmp::version1), {snmp::Oid("1.3.6.1.2.1.1.99.0")});
  EXPECT_FALSE(missing.answered);
  EXPECT_EQ(testsupport::narrow(missing.problem),
            "SNMP++ Get Error, SNMP: Variable does not exist (2)\n"
            "Error Status = noSuchName, Error Index = 1, Oid = 1.3.6.1.2.1.1.99.0\n");
  ops::Device bad = device(snmp::version2c);
  bad.port = "x";
  const ops::ReadResult unsent = ops::read_values(bad, {snmp::Oid("1.3.6.1.2.1.1.4.0")});
  EXPECT_FALSE(unsent.answered);
  EXPECT_EQ(testsupport::narrow(unsent.problem), "Invalid Port value \"x\": no request was sent.\n");
}

}  // namespace
