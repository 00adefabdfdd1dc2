// SNMPv3 requests against real agents started by the test: net-snmp's snmpd
// for every auth/priv pair it offers, pysnmp for triple-DES and the
// key-extended AES-192/256. Each request builds its own v3MP, adds the three
// key-extended AES modules and the user, as the browser's workers do.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>
#include <string>

#include "agents.h"
#include "crypto.h"
#include "snmp/snmp_pp.h"

namespace {

using namespace snmp;
using testsupport::V3User;

const char* kSysDescrOid = "1.3.6.1.2.1.1.1.0";

// Turns the protocol names of the test users into library numbers. An empty name means none, and
// at() throws on an unknown name, so a misspelt one cannot pass as a user without authentication.
int auth_number(const std::string& n) {
  static const std::map<std::string, int> m = {{"", SNMP_AUTHPROTOCOL_NONE},
                                               {"MD5", SNMP_AUTHPROTOCOL_HMACMD5},
                                               {"SHA", SNMP_AUTHPROTOCOL_HMACSHA},
                                               {"SHA-224", SNMP_AUTHPROTOCOL_HMAC128SHA224},
                                               {"SHA-256", SNMP_AUTHPROTOCOL_HMAC192SHA256},
                                               {"SHA-384", SNMP_AUTHPROTOCOL_HMAC256SHA384},
                                               {"SHA-512", SNMP_AUTHPROTOCOL_HMAC384SHA512}};
  return m.at(n);
}

// The names ending in -C are the key-extended variants, whose modules run() has to register first.
int priv_number(const std::string& n) {
  static const std::map<std::string, int> m = {{"", SNMP_PRIVPROTOCOL_NONE},
                                               {"DES", SNMP_PRIVPROTOCOL_DES},
                                               {"3DES", SNMP_PRIVPROTOCOL_3DESEDE},
                                               {"AES", SNMP_PRIVPROTOCOL_AES128},
                                               {"AES-192", SNMP_PRIVPROTOCOL_AES192},
                                               {"AES-256", SNMP_PRIVPROTOCOL_AES256},
                                               {"AES-192-C", SNMP_PRIVPROTOCOL_AES192W3DESKEYEXT},
                                               {"AES-256-C", SNMP_PRIVPROTOCOL_AES256W3DESKEYEXT}};
  return m.at(n);
}

// Privacy without authentication does not exist in SNMPv3, so an empty auth decides the level
// before priv is looked at.
int level_of(const V3User& u) {
  if (u.auth.empty()) return SNMP_SECURITY_LEVEL_NOAUTH_NOPRIV;
  return u.priv.empty() ? SNMP_SECURITY_LEVEL_AUTH_NOPRIV : SNMP_SECURITY_LEVEL_AUTH_PRIV;
}

// One request with all that run() needs. The defaults describe a GET of sysDescr without security,
// and tests change single fields of a copy.
struct Request {
  int port = 0;
  std::string user;
  int auth = SNMP_AUTHPROTOCOL_NONE;
  int priv = SNMP_PRIVPROTOCOL_NONE;
  std::string auth_pass;
  std::string priv_pass;
  int level = SNMP_SECURITY_LEVEL_NOAUTH_NOPRIV;
  unsigned short type = sNMP_PDU_GET;
  std::string oid = kSysDescrOid;
  // When false, the user is left out of the local USM, so the request fails before the agent is
  // asked about it.
  bool add_user = true;
};

Request from_user(int port, const V3User& u) {
  Request r;
  r.port = port;
  r.user = u.name;
  r.auth = auth_number(u.auth);
  r.priv = priv_number(u.priv);
  r.auth_pass = u.auth_pass;
  r.priv_pass = u.priv_pass;
  r.level = level_of(u);
  return r;
}

// The initial status is one that no test expects, so a run that never set it would show.
struct Outcome {
  int status = -999;
  Pdu pdu;
  OctetStr engine_id;
  std::chrono::steady_clock::duration took{};
};

// Sends one request with everything built anew. Discovery and time synchronisation happen in each
// call, and no failure can leak into the next user's run.
Outcome run(const Request& r) {
  Outcome o;
  int st = 0;
  Snmp session(st);
  EXPECT_EQ(st, 0);
  v3MP mp(OctetStr(""), 0, st);
  EXPECT_EQ(st, SNMPv3_MP_OK);
  // Without this the session has no v3MP and a request ends with SNMPv3_MP_NOT_INITIALIZED.
  session.use_v3mp(&mp);
  USM* usm = mp.get_usm();
  // A new registry lacks 22, 23 and 24, so they are added for each v3MP before a request can need
  // them. Each pair is the AES module and the number of its key-extended variant.
  for (auto [aes, id] : {std::pair{4, 22}, {20, 23}, {21, 24}})
    EXPECT_EQ(usm->get_auth_priv()->add_priv(std::make_unique<PrivAESW3DESKeyExt>(aes, id)), SNMPv3_USM_OK);
  if (r.add_user) {
    const OctetStr name(r.user.c_str());
    EXPECT_EQ(usm->add_usm_user(name, name, r.auth, r.priv, OctetStr(r.auth_pass.c_str()),
                                OctetStr(r.priv_pass.c_str())),
              SNMPv3_USM_OK);
  }
  UdpAddress addr("127.0.0.1");
  addr.set_port(static_cast<std::uint16_t>(r.port));
  UTarget target(addr);
  target.set_version(version3);
  // One resend, which keeps the cases that end in a timeout short.
  target.set_retry(1);
  target.set_timeout(100);
  target.set_security_model(SNMP_SECURITY_MODEL_USM);
  target.set_security_name(OctetStr(r.user.c_str()));
  Pdu pdu;
  pdu += Vb(Oid(r.oid.c_str()));
  pdu.set_security_level(r.level);
  // The steady clock is used so that a change of the system time cannot distort the duration.
  const auto start = std::chrono::steady_clock::now();
  // Types other than GET and GETNEXT go out as GETBULK with 0 non-repeaters and 5 repetitions.
  if (r.type == sNMP_PDU_GET)
    o.status = session.get(pdu, target);
  else if (r.type == sNMP_PDU_GETNEXT)
    o.status = session.get_next(pdu, target);
  else
    o.status = session.get_bulk(pdu, target, 0, 5);
  o.took = std::chrono::steady_clock::now() - start;
  // The call replaces the request's contents, so pdu now holds the answer or the Report. After a
  // failure only the status counts.
  o.pdu = pdu;
  o.engine_id = target.get_engine_id();
  return o;
}

// The placeholder makes a missing binding visible in a failed comparison, where an empty string
// could be a real value.
std::string first_value(const Pdu& p) {
  Vb vb;
  return p.get_vb(vb, 0) ? vb.get_printable_value() : "<no binding>";
}
std::string first_oid(const Pdu& p) {
  Vb vb;
  return p.get_vb(vb, 0) ? vb.get_printable_oid() : "<no binding>";
}

// One agent serves all the users, while each run() starts from nothing. The level is checked on
// the PDU that came back, and a filled engine ID shows that discovery reached the target.
TEST(V3Interop, EveryUserOfSnmpdReadsSysDescr) {
  testsupport::SnmpdAgent agent;
  for (const V3User& u : agent.users()) {
    SCOPED_TRACE(u.name);
    const Outcome o = run(from_user(agent.port(), u));
    EXPECT_EQ(o.status, 0) << Snmp::error_msg(o.status);
    EXPECT_EQ(o.pdu.get_type(), sNMP_PDU_RESPONSE) << first_oid(o.pdu);
    EXPECT_EQ(first_value(o.pdu), testsupport::SnmpdAgent::kSysDescr);
    EXPECT_EQ(o.pdu.get_security_level(), level_of(u));
    EXPECT_GT(o.engine_id.len(), 0u);
  }
}

TEST(V3Interop, GetNextAndGetBulkOverAuthPriv) {
  testsupport::SnmpdAgent agent;
  Request r = from_user(agent.port(), testsupport::snmpd_user("sha256_aes256c"));
  // The OID is the group above sysDescr, so GETNEXT must step to the first instance below it.
  // GETBULK with one binding and 5 repetitions then gives 5 bindings, again starting with
  // sysDescr.
  r.oid = "1.3.6.1.2.1.1";
  r.type = sNMP_PDU_GETNEXT;
  Outcome o = run(r);
  ASSERT_EQ(o.status, 0) << Snmp::error_msg(o.status);
  EXPECT_EQ(first_oid(o.pdu), kSysDescrOid);
  r.type = sNMP_PDU_GETBULK;
  o = run(r);
  ASSERT_EQ(o.status, 0) << Snmp::error_msg(o.status);
  EXPECT_EQ(o.pdu.get_vb_count(), 5);
  EXPECT_EQ(first_value(o.pdu), testsupport::SnmpdAgent::kSysDescr);
}

// Only the presence of a binding is checked, not its value, as the point is that both sides derive
// the same keys.
TEST(V3Interop, PysnmpTripleDesAndKeyExtendedAes) {
  testsupport::PysnmpV3Agent agent;
  for (const V3User& u : testsupport::pysnmp_v3_users()) {
    SCOPED_TRACE(u.name);
    const Outcome o = run(from_user(agent.port(), u));
    EXPECT_EQ(o.status, 0) << Snmp::error_msg(o.status);
    EXPECT_EQ(o.pdu.get_type(), sNMP_PDU_RESPONSE) << first_oid(o.pdu);
    EXPECT_GT(o.pdu.get_vb_count(), 0);
  }
}

// What the agent or the engine says when the security set-up is wrong.
TEST(V3Interop, SecurityFailuresGiveReportsOrStatuses) {
  testsupport::SnmpdAgent agent;
  const int port = agent.port();
  // There are two kinds of failure. The agent's refusals arrive as a Report, which counts as an
  // answer, so the status is 0 and the reason is in the first OID. Local refusals give a status
  // and no Report.
  struct Case {
    const char* name;
    Request req;
    int status;
    const char* report_oid;  // nullptr: no report expected
    const char* text;
  };
  // Gives a fresh copy of a working set-up, so that each case below differs from it only in what
  // it tests.
  auto user = [&](const char* n) { return from_user(port, testsupport::snmpd_user(n)); };
  Request wrong_auth = user("sha");
  wrong_auth.auth_pass = "not-the-pass-phrase";
  Request unknown = user("sha");
  unknown.user = "nobody-here";
  Request level_too_high = user("sha");  // an authNoPriv user asked for authPriv
  level_too_high.priv = SNMP_PRIVPROTOCOL_DES;
  level_too_high.priv_pass = "some-priv-pass";
  level_too_high.level = SNMP_SECURITY_LEVEL_AUTH_PRIV;
  Request not_local = user("sha");
  not_local.add_user = false;
  // The user is added locally without an auth protocol, so level authNoPriv cannot be met and the
  // agent is never asked.
  Request no_auth_locally = user("noauth");
  no_auth_locally.level = SNMP_SECURITY_LEVEL_AUTH_NOPRIV;
  // add_usm_user() accepts the empty pass phrase; the failure comes when keys are looked up, with
  // the same status as for a user who was never added.
  Request empty_pass = user("sha");
  empty_pass.auth_pass = "";
  Request idea = user("sha_des");
  idea.priv = SNMP_PRIVPROTOCOL_IDEA;
  const Case cases[] = {
      {"wrong auth pass phrase", wrong_auth, 0, "1.3.6.1.6.3.15.1.1.5.0", "SNMPv3: USM: Authentication failure"},
      {"unknown user", unknown, 0, "1.3.6.1.6.3.15.1.1.3.0", "SNMPv3: USM: Unknown SecurityName"},
      {"unsupported level", level_too_high, 0, "1.3.6.1.6.3.15.1.1.1.0", "SNMPv3: USM: Unsupported SecurityLevel"},
      {"user not added", not_local, 1404, nullptr, "SNMPv3: USM: Unknown SecurityName"},
      {"auth asked, user has none", no_auth_locally, 1403, nullptr, "SNMPv3: USM: Unsupported SecurityLevel"},
      {"empty pass phrase", empty_pass, 1404, nullptr, "SNMPv3: USM: Unknown SecurityName"},
      {"IDEA is absent", idea, 1404, nullptr, "SNMPv3: USM: Unknown SecurityName"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Where the crypto library has IDEA, the local refusal this case expects does not occur, so it
    // is skipped.
    if (c.req.priv == SNMP_PRIVPROTOCOL_IDEA && crypto::cipher_available(crypto::Cipher::idea_cfb)) continue;
    const Outcome o = run(c.req);
    EXPECT_EQ(o.status, c.status);
    if (c.report_oid != nullptr) {
      EXPECT_EQ(o.pdu.get_type(), sNMP_PDU_REPORT);
      EXPECT_EQ(first_oid(o.pdu), c.report_oid);
      // error_msg() also takes the counter's OID and turns it into text, which is how a Report
      // becomes a readable reason.
      EXPECT_STREQ(Snmp::error_msg(Oid(first_oid(o.pdu).c_str())), c.text);
    } else {
      EXPECT_STREQ(Snmp::error_msg(o.status), c.text);
    }
    EXPECT_LT(o.took, std::chrono::seconds(30)) << "finished, not hung";
  }
}

TEST(V3Interop, WrongPrivPassphraseIsAReportOrATimeout) {
  testsupport::SnmpdAgent agent;
  Request r = from_user(agent.port(), testsupport::snmpd_user("sha_aes"));
  r.priv_pass = "not-the-priv-pass";
  const Outcome o = run(r);
  // The digest is right, so the agent gets as far as decrypting and obtains rubbish. AES in CFB
  // mode cannot notice a wrong key by itself, so the agent may report a decryption error or stay
  // silent, and both are accepted.
  if (o.status == 0) {
    EXPECT_EQ(o.pdu.get_type(), sNMP_PDU_REPORT);
    EXPECT_EQ(first_oid(o.pdu), "1.3.6.1.6.3.15.1.1.6.0");
  } else {
    EXPECT_EQ(o.status, SNMP_CLASS_TIMEOUT);
  }
}

TEST(V3Interop, SilentPortTimesOut) {
  // The defaults ask for no security, so no key lookup can fail first and the unanswered probe is
  // what ends the request.
  Request r;
  r.port = testsupport::free_udp_port();
  r.user = "anyone";
  const Outcome o = run(r);
  EXPECT_EQ(o.status, SNMP_CLASS_TIMEOUT);
  EXPECT_STREQ(Snmp::error_msg(o.status), "SNMP++: SNMP request timed out");
}

}  // namespace
