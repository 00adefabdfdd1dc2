// The four SNMPv3 workers against net-snmp's agent and, for triple-DES, the
// pysnmp agent; net-snmp's own tools say what the agent holds.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "agents.h"
#include "ops/v3/workers.h"
#include "snmp/status.h"
#include "snmp/v3.h"
#include "v3_capture.h"

namespace {

using opstest::binding_oids;
using opstest::lines_of;
using opstest::run_v3;
using opstest::V3Security;

constexpr const char* kSysDescrOid = "1.3.6.1.2.1.1.1.0";

// Both agents start once for the suite and serve every test, so the tests only read from them. A
// counter an agent keeps, such as the one for unknown users, carries over from test to test.
class V3Agents : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    testsupport::SnmpdOptions options;
    options.limited_view = true;  // system and interfaces only
    snmpd_ = std::make_unique<testsupport::SnmpdAgent>(options);
    pysnmp_ = std::make_unique<testsupport::PysnmpV3Agent>();
  }
  static void TearDownTestSuite() {
    snmpd_.reset();
    pysnmp_.reset();
  }

  static std::string snmpd_port() { return std::to_string(snmpd_->port()); }

  // A user of the test agents under this program's protocol names.
  static V3Security security(const testsupport::V3User& u, const std::string& auth, const std::string& priv) {
    // The order is authentication protocol, user, its password, privacy protocol, its password.
    // The protocol names come from the caller because the agents' user tables know them by other
    // names.
    return {auth, u.name, u.auth_pass, priv, u.priv_pass};
  }
  static V3Security snmpd_security(const std::string& user, const std::string& auth, const std::string& priv) {
    return security(testsupport::snmpd_user(user), auth, priv);
  }

  // The OIDs net-snmp's snmpbulkwalk finds under `root` as `user`, in order.
  static std::vector<std::string> reference_oids(const std::string& user, const std::string& root) {
    // Ten repetitions per request, one retry and a timeout of two seconds. The user's options must
    // stand before the address and the root, which net-snmp's tools take as their last arguments.
    std::vector<std::string> args{"-r1", "-t2", "-Cr10"};
    for (const auto& a : testsupport::snmpd_user(user).snmpcmd_args()) args.push_back(a);
    args.push_back(snmpd_->address());
    args.push_back(root);
    return testsupport::snmpbulkwalk_oids(args);
  }

  static std::unique_ptr<testsupport::SnmpdAgent> snmpd_;
  static std::unique_ptr<testsupport::PysnmpV3Agent> pysnmp_;
};
std::unique_ptr<testsupport::SnmpdAgent> V3Agents::snmpd_;
std::unique_ptr<testsupport::PysnmpV3Agent> V3Agents::pysnmp_;

TEST_F(V3Agents, EveryProtocolPairCompletesAGet) {
  struct Case {
    const char* auth;
    const char* priv;
    const char* user;  // snmpd's user, or pysnmp's when it starts with "py_"
  };
  // Users ending in 192c or 256c go with AES192 and AES256, those without the c with the names
  // ending in B. The two extensions stretch a short key differently, so a swapped pair would leave
  // the two sides with different keys.
  const Case cases[] = {
      // What the window offers.
      {"MD5", "None", "md5"},
      {"MD5", "DES", "md5_des"},
      {"MD5", "3DES", "py_md5_3des"},
      {"MD5", "AES128", "md5_aes"},
      {"MD5", "AES192", "md5_aes192c"},
      {"MD5", "AES256", "md5_aes256c"},
      {"SHA1", "None", "sha"},
      {"SHA1", "DES", "sha_des"},
      {"SHA1", "3DES", "py_sha_3des"},
      {"SHA1", "AES128", "sha_aes"},
      {"SHA1", "AES192", "sha_aes192c"},
      {"SHA1", "AES256", "sha_aes256c"},
      // What only the tables hold.
      {"None", "None", "noauth"},
      {"HMAC128SHA224", "None", "sha224"},
      {"HMAC192SHA256", "AES128", "sha256_aes"},
      {"HMAC256SHA384", "AES256", "sha384_aes256c"},
      {"HMAC384SHA512", "DES", "sha512_des"},
      // The Blumenthal key extension: snmpd's AES-192 and AES-256, and pysnmp's.
      {"MD5", "AES192B", "md5_aes192"},
      {"SHA1", "AES256B", "sha_aes256"},
      {"MD5", "AES192B", "py_md5_aes192"},
      {"SHA1", "AES256B", "py_sha_aes256"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.auth) + " / " + c.priv + " as " + c.user);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    const bool py = std::string(c.user).rfind("py_", 0) == 0;
    const auto& user = py ? testsupport::pysnmp_v3_user(c.user) : testsupport::snmpd_user(c.user);
    const std::string port = std::to_string(py ? pysnmp_->port() : snmpd_->port());
    const auto run = run_v3(&ops::run_get_v3, port, kSysDescrOid, security(user, c.auth, c.priv));
    // An ASSERT leaves the whole test, later pairs included. These two keep the indexing below
    // within the four lines: header, binding number, binding and syntax.
    ASSERT_EQ(run.blocks.size(), 1u);
    const auto lines = lines_of(run.text());
    ASSERT_EQ(lines.size(), 4u) << run.text();
    EXPECT_EQ(lines[0], "SNMP++ Get to 127.0.0.1 SNMPV3 Retries=1 Timeout=1000ms");
    EXPECT_EQ(lines[1], "VB nr: 0");
    const std::string value = py ? "PySNMP engine version" : testsupport::SnmpdAgent::kSysDescr;
    // Only the start of the line is compared, so whatever an agent writes after the expected text,
    // such as a version number, does not matter.
    EXPECT_EQ(lines[2].rfind("Oid = 1.3.6.1.2.1.1.1.0  Value = " + value, 0), 0u) << lines[2];
    EXPECT_EQ(lines[3], "Syntax = 4");
    EXPECT_EQ(run.finish_calls, 1);
  }
}

// Whether the engine registers IDEA here (only where its crypto library has it).
bool idea_registered() {
  int status = 0;
  // A message processor made only to ask its table of privacy protocols; nothing is sent through
  // it.
  snmp::v3MP mp(snmp::OctetStr(), 0, status);
  // EXPECT and not ASSERT, since ASSERT cannot be used in a function that returns a value.
  EXPECT_EQ(status, snmp::SNMPv3_MP_OK);
  return mp.get_usm()->get_auth_priv()->has_priv(snmp::SNMP_PRIVPROTOCOL_IDEA);
}

TEST_F(V3Agents, RefusedSecurityShowsTheEnginesErrorOrTheReportBinding) {
  // An unknown name selects no protocol but leaves the level at authPriv.
  auto run = run_v3(&ops::run_get_v3, snmpd_port(), kSysDescrOid, snmpd_security("sha_des", "sha1", "DES"));
  // "sha1" differs from the table's "SHA1" in case alone, which is enough to make it unknown.
  EXPECT_EQ(lines_of(run.text()).back(), "SNMP++ Get Error, SNMPv3: USM: Unsupported SecurityLevel (1403)");

  // IDEA: nobody here speaks it; without it in OpenSSL the user's keys cannot
  // be made, with it the agent cannot decrypt.
  run = run_v3(&ops::run_get_v3, snmpd_port(), kSysDescrOid, snmpd_security("sha_des", "SHA1", "IDEA"));
  if (!idea_registered()) {
    EXPECT_EQ(lines_of(run.text()).back(), "SNMP++ Get Error, SNMPv3: USM: Unknown SecurityName (1404)");
  } else {
    // How the exchange fails is left open here; the check is only that the agent's description was
    // not read.
    EXPECT_EQ(run.text().find("Value = " + std::string(testsupport::SnmpdAgent::kSysDescr)), std::string::npos)
        << run.text();
  }

  // A user the agent does not know: its report comes back as the answer.
  run = run_v3(&ops::run_get_v3, snmpd_port(), kSysDescrOid, {"MD5", "nobody", "auth-pass-x", "None", ""});
  const auto lines = lines_of(run.text());
  ASSERT_EQ(lines.size(), 4u) << run.text();
  EXPECT_EQ(lines[1], "VB nr: 0");
  // This is usmStatsUnknownUserNames.0. Its value is not compared, because it grows with each
  // request from an unknown user and WalkEndings sends such requests to the same agent.
  EXPECT_EQ(lines[2].rfind("Oid = 1.3.6.1.6.3.15.1.1.3.0  Value = ", 0), 0u) << lines[2];
  // 65 is the tag of a Counter32, where the description read above has 4, an octet string.
  EXPECT_EQ(lines[3], "Syntax = 65");
}

TEST_F(V3Agents, GetNextAndGetBulkWriteTheirHeadersAndBindings) {
  const V3Security sec = snmpd_security("sha_aes", "SHA1", "AES128");
  const auto next = run_v3(&ops::run_get_next_v3, snmpd_port(), kSysDescrOid, sec);
  // The object after sysDescr.0 is sysObjectID.0. The value expected is the one net-snmp gives on
  // Linux, so the line depends on the platform the agent runs on.
  EXPECT_EQ(lines_of(next.text()), (std::vector<std::string>{
                                       "SNMP++ GetNext to 127.0.0.1 SNMPV3 Retries=1 Timeout=1000ms",
                                       "Oid = 1.3.6.1.2.1.1.2.0  Value = 1.3.6.1.4.1.8072.3.2.10"}));

  const auto bulk = run_v3(&ops::run_get_bulk_v3, snmpd_port(), "1.3.6.1.2.1.1", sec, 0, "2", u"c*******");
  const auto lines = lines_of(bulk.text());
  // Two header lines and ten bindings, each on a line of its own.
  ASSERT_EQ(lines.size(), 12u) << bulk.text();
  EXPECT_EQ(lines[0], "SNMP++ GetBulk to 127.0.0.1 SNMPV3 Retries=1 Timeout=2000ms Non Reptrs=0 Max Reps=10");
  EXPECT_EQ(lines[1], " Community=c*******");
  // The reference starts one level higher than the request. The system group comes first under
  // that root, so the first ten objects are the same.
  const auto reference = reference_oids("sha_aes", "1.3.6.1.2.1");
  ASSERT_GE(reference.size(), 10u);
  EXPECT_EQ(binding_oids(bulk.text()), std::vector<std::string>(reference.begin(), reference.begin() + 10));

  // On the last object every binding is an end of the view (snmpd sends one).
  const auto end = run_v3(&ops::run_get_bulk_v3, snmpd_port(), reference.back(), sec);
  const auto end_lines = lines_of(end.text());
  // At least one binding must follow the two header lines, or the loop would check nothing.
  ASSERT_GE(end_lines.size(), 3u) << end.text();
  for (std::size_t i = 2; i < end_lines.size(); ++i)
    EXPECT_EQ(end_lines[i], "Oid = " + reference.back() + "  End of MIB view.");
}

TEST_F(V3Agents, WalkGoesFromTheSystemGroupToTheEndOfTheViewWithItsTotals) {
  const auto run = run_v3(&ops::run_walk_v3, snmpd_port(), "1.3.6.1.2.1.1",
                          snmpd_security("sha_aes256c", "SHA1", "AES256"));
  // The root is wider than the walk's start because the walk does not stop where the system group
  // ends. The agent's view holds nothing outside this root, so the list is the whole view.
  const auto reference = reference_oids("sha_aes256c", "1.3.6.1.2.1");
  // The header, at least one full answer and the last answer.
  ASSERT_GE(run.blocks.size(), 3u);
  EXPECT_EQ(run.texts()[0],
            "SNMP++ snmpWalk to 127.0.0.1 SNMPV3 Retries=1 Timeout=1000ms\n"
            "\n"
            "securityName= sha_aes256c, securityLevel= 3, securityModel= 3\n");
  EXPECT_EQ(binding_oids(run.text()), reference);  // past the system group, to the end of the view
  // After the header each block is the answer to one request, so their number is the total of
  // requests.
  const std::size_t cycles = run.blocks.size() - 1;
  const auto last = lines_of(run.texts().back());
  ASSERT_GE(last.size(), 3u);
  // The binding that reports the end of the view counts as an object. With 25 objects the answers
  // hold 10, 10 and 5, and the totals read 3 requests and 26 objects.
  EXPECT_EQ(std::vector<std::string>(last.end() - 3, last.end()),
            (std::vector<std::string>{"End of MIB Reached", "Total # of Requests = " + std::to_string(cycles),
                                      "Total # of Objects  = " + std::to_string(reference.size() + 1)}));
  // Every answer before the last holds ten objects (a hex value may span lines).
  for (std::size_t i = 1; i + 1 < run.blocks.size(); ++i) EXPECT_EQ(binding_oids(run.texts()[i]).size(), 10u);
  EXPECT_EQ(run.finish_calls, 1);
  EXPECT_FALSE(run.call_after_finish);
}

// The tool and the worker walk as the same user, each with its own key derivation. Equal lists
// show that both derive keys the agent accepts.
TEST_F(V3Agents, WalksWithEitherAesKeyExtensionEqualSnmpbulkwalksWithTheMatchingProtocol) {
  struct Case {
    const char* user;  // net-snmp's protocols are its own (md5_aes192: MD5, AES-192)
    const char* auth;
    const char* priv;
  };
  const Case cases[] = {{"md5_aes192", "MD5", "AES192B"},    {"md5_aes256", "MD5", "AES256B"},
                        {"sha_aes192", "SHA1", "AES192B"},   {"sha_aes256", "SHA1", "AES256B"},
                        {"md5_aes192c", "MD5", "AES192"},    {"sha_aes256c", "SHA1", "AES256"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.user);
    const auto run = run_v3(&ops::run_walk_v3, snmpd_port(), "1.3.6.1.2.1", snmpd_security(c.user, c.auth, c.priv));
    const auto reference = reference_oids(c.user, "1.3.6.1.2.1");
    // Without this, two failed walks would pass as two equal empty lists.
    ASSERT_GE(reference.size(), 10u);
    EXPECT_EQ(binding_oids(run.text()), reference);
    EXPECT_NE(run.texts().back().find("End of MIB Reached"), std::string::npos) << run.texts().back();
  }
}

TEST_F(V3Agents, WalkEndings) {
  struct Case {
    const char* name;
    const char* oid;
    V3Security security;
    std::vector<std::string> after_header;  // the blocks after the header
    const char* security_line;
  };
  // The level follows from the protocols chosen: 1 with neither, 2 with authentication alone, 3
  // with both. In the second case the view ends with the interfaces group, 1.3.6.1.2.1.2, so the
  // first answer has no object to print, yet it counts as one request and one object.
  const Case cases[] = {
      {"an unknown user gets the report line alone", "1.3.6.1.2.1.1", {"MD5", "nobody", "auth-pass-x", "None", ""},
       {"Received a reportPdu: SNMPv3: USM: Unknown SecurityName\n"},
       "securityName= nobody, securityLevel= 2, securityModel= 3"},
      {"a start after the last object ends in the first answer", "1.3.6.1.2.1.3",
       {"None", "noauth", "", "None", ""},
       {"End of MIB Reached\nTotal # of Requests = 1\nTotal # of Objects  = 1\n"},
       "securityName= noauth, securityLevel= 1, securityModel= 3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto run = run_v3(&ops::run_walk_v3, snmpd_port(), c.oid, c.security);
    const auto blocks = run.texts();
    // Keeps blocks[0] and begin() + 1 below valid when nothing was handed over.
    ASSERT_FALSE(blocks.empty());
    EXPECT_EQ(lines_of(blocks[0]).back(), c.security_line);
    // The whole rest is compared, so an extra block, such as totals after the report line, fails
    // the case.
    EXPECT_EQ(std::vector<std::string>(blocks.begin() + 1, blocks.end()), c.after_header);
    EXPECT_EQ(run.finish_calls, 1);
  }
}

TEST_F(V3Agents, WalkFromAnEmptyOidStartsAfterOneAndStopsAfterTheCycleThatSawTheStop) {
  // The header is the first hand-over and the first answer the second, so the 2 asks for the stop
  // while that answer is handed over. Its ten objects are kept, no further request's block
  // follows, and no totals are written in a block of their own.
  const auto run = run_v3(&ops::run_walk_v3, snmpd_port(), "", snmpd_security("md5_des", "MD5", "DES"), 2);
  ASSERT_EQ(run.blocks.size(), 2u);
  const auto oids = binding_oids(run.texts()[1]);
  ASSERT_EQ(oids.size(), 10u);
  // With no OID given, the walk still begins at the first object of the view, sysDescr.0.
  EXPECT_EQ(oids[0], "1.3.6.1.2.1.1.1.0");
  EXPECT_EQ(run.finish_calls, 1);
}

}  // namespace
