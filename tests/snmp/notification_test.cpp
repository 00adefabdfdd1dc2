// The receiving side of notifications without a network: SNMPv1 traps turned
// into their SNMPv2 form (RFC 3584 3.1), SNMPv2c traps and informs with the
// Response an inform gets, and SNMPv3 under USM, both as the authoritative
// engine of informs (discovery, time window, Reports) and as the receiver of
// traps from engines it has never seen. Messages are built by the engine's
// own encoder playing the sender; the tests against net-snmp's snmptrap and
// snmpinform are in tests/notify.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "auth.h"
#include "ber.h"
#include "codec_bytes.h"
#include "keys.h"
#include "message.h"
#include "mpv3.h"
#include "priv.h"
#include "snmp/notification.h"
#include "snmp/snmp_pp.h"

using namespace snmp;
using codec_test::Bytes;
using codec_test::hex;

namespace {

using Arcs = std::vector<std::uint32_t>;
using Result = NotificationEngine::Result;
using Outcome = NotificationEngine::Outcome;

// The engine under test has this ID and is authoritative for informs, so their keys are localised
// to it. The two sender IDs below play engines that send traps, each authoritative for its own.
const Bytes kOurEngine = hex("80 00 00 00 05 01 02 03 04 05 06 07 08");
const Bytes kSenderEngine = hex("80 00 1F 88 80 AA BB CC DD");
const Bytes kOtherSenderEngine = hex("80 00 1F 88 80 11 22 33 44");

Bytes bytes_of(std::string_view s) { return Bytes(s.begin(), s.end()); }
OctetStr octets(std::string_view s) { return OctetStr(reinterpret_cast<const unsigned char*>(s.data()), s.size()); }

// An engine whose clock the test moves.
struct TestEngine {
  // Declared before engine because engine's initialiser captures it. The clock function holds its
  // own reference to the shared time point, so a change made by advance() is seen at the engine's
  // next reading.
  std::shared_ptr<std::chrono::steady_clock::time_point> now =
      std::make_shared<std::chrono::steady_clock::time_point>(std::chrono::steady_clock::time_point{} +
                                                              std::chrono::hours(1));
  // The 7 is the boot count, which the discovery reply and the Reports below must carry. Engine
  // time counts from this construction: 42 seconds of advance() later it is 42.
  NotificationEngine engine{kOurEngine, 7, [now = now] { return *now; }};
  void advance(std::chrono::seconds s) { *now += s; }
};

// A datagram the engine refuses for `why` and does not answer.
void expect_refused_unanswered(NotificationEngine& engine, const char* name, const Bytes& datagram, Refusal why) {
  // The checks sit in a shared helper, so without the trace a failure would not tell which table
  // row caused it.
  SCOPED_TRACE(name);
  const Result r = engine.receive(datagram);
  EXPECT_EQ(r.outcome, Outcome::refused);
  EXPECT_EQ(r.refusal, why);
  EXPECT_TRUE(r.reply.empty());
}

// ---------------------------------------------------------------- SNMPv1 / SNMPv2c

struct V1Trap {
  Arcs enterprise;
  // A byte string rather than four fixed bytes, so that a test can encode an agent address of the
  // wrong length.
  Bytes agent;
  std::int64_t generic = 0;
  std::int64_t specific = 0;
  std::uint32_t time_stamp = 0;
  std::vector<std::pair<Arcs, std::int64_t>> bindings;  // INTEGER values
  // 0 is SNMPv1. Setting 1 puts the same Trap-PDU into an SNMPv2c message, where it does not
  // belong.
  std::int64_t version = 0;
};

// Writes the message field by field instead of going through Pdu, so that values the receiver must
// refuse can be encoded too. Each begin() needs its end(): the outer sequence, the PDU, the
// binding list and each binding.
Bytes encode(const V1Trap& t) {
  ber::Writer w;
  w.begin();
  w.add_int(t.version);
  w.add_octets(bytes_of("public"));
  // 0xA4 is the tag of the SNMPv1 Trap-PDU, whose layout has no request ID or error fields, unlike
  // the other PDUs.
  w.begin(0xA4);
  w.add_oid(t.enterprise);
  w.add_octets(t.agent, ber::kIpAddress);
  w.add_int(t.generic);
  w.add_int(t.specific);
  w.add_uint(t.time_stamp, ber::kTimeTicks);
  w.begin();
  for (const auto& [oid, value] : t.bindings) {
    w.begin();
    w.add_oid(oid);
    w.add_int(value);
    w.end();
  }
  w.end();
  w.end();
  w.end();
  return w.take();
}

// Keeps the order of the bindings, so comparing the result with a list checks their positions as
// well as their values.
std::vector<std::string> binding_texts(const Notification& n) {
  std::vector<std::string> out;
  for (const Vb& vb : n.vbs) out.push_back(vb.get_printable_oid() + "=" + vb.get_printable_value());
  return out;
}

// The converted list starts with sysUpTime.0 and snmpTrapOID.0, then the trap's own bindings, then
// the agent address and the enterprise. A generic trap n becomes snmpTraps.(n+1): linkDown is 2
// and ends in 5.3. Generic 6 uses the enterprise instead, so specific 17 ends in 0.17. Time stamps
// are hundredths of a second, so 1234 prints as 0:00:12.34.
TEST(NotificationV1, TrapsTakeTheirSnmpv2Form) {
  const Arcs kNetSnmp{1, 3, 6, 1, 4, 1, 8072, 3, 2, 10};
  struct Case {
    const char* name;
    V1Trap trap;
    std::vector<std::string> want;
  } cases[] = {
      {"coldStart is snmpTraps.1",
       {kNetSnmp, {192, 0, 2, 5}, 0, 0, 1234, {}},
       {"1.3.6.1.2.1.1.3.0=0:00:12.34", "1.3.6.1.6.3.1.1.4.1.0=1.3.6.1.6.3.1.1.5.1",
        "1.3.6.1.6.3.18.1.3.0=192.0.2.5", "1.3.6.1.6.3.1.1.4.3.0=1.3.6.1.4.1.8072.3.2.10"}},
      {"linkDown keeps its bindings before the added two",
       {kNetSnmp, {10, 0, 0, 1}, 2, 0, 5, {{{1, 3, 6, 1, 2, 1, 2, 2, 1, 1, 3}, 3}}},
       {"1.3.6.1.2.1.1.3.0=0:00:00.05", "1.3.6.1.6.3.1.1.4.1.0=1.3.6.1.6.3.1.1.5.3",
        "1.3.6.1.2.1.2.2.1.1.3=3", "1.3.6.1.6.3.18.1.3.0=10.0.0.1", "1.3.6.1.6.3.1.1.4.3.0=1.3.6.1.4.1.8072.3.2.10"}},
      {"enterpriseSpecific is enterprise.0.specific",
       {kNetSnmp, {10, 0, 0, 1}, 6, 17, 0, {}},
       {"1.3.6.1.2.1.1.3.0=0:00:00.00", "1.3.6.1.6.3.1.1.4.1.0=1.3.6.1.4.1.8072.3.2.10.0.17",
        "1.3.6.1.6.3.18.1.3.0=10.0.0.1", "1.3.6.1.6.3.1.1.4.3.0=1.3.6.1.4.1.8072.3.2.10"}},
      {"an snmpTrapAddress.0 it carries is not added again",
       {kNetSnmp, {10, 0, 0, 1}, 6, 1, 0, {{{1, 3, 6, 1, 6, 3, 18, 1, 3, 0}, 9}}},
       {"1.3.6.1.2.1.1.3.0=0:00:00.00", "1.3.6.1.6.3.1.1.4.1.0=1.3.6.1.4.1.8072.3.2.10.0.1",
        "1.3.6.1.6.3.18.1.3.0=9", "1.3.6.1.6.3.1.1.4.3.0=1.3.6.1.4.1.8072.3.2.10"}},
  };
  TestEngine t;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Result r = t.engine.receive(encode(c.trap));
    ASSERT_EQ(r.outcome, Outcome::notification);
    EXPECT_EQ(r.notification.version, 0);
    EXPECT_EQ(r.notification.kind, NotificationKind::trap);
    EXPECT_EQ(binding_texts(r.notification), c.want);
    // The second entry of want must stay the snmpTrapOID.0 binding, because the expected trap OID
    // is cut from the text after its equals sign.
    EXPECT_EQ(r.notification.trap_oid.get_printable(), c.want[1].substr(c.want[1].find('=') + 1));
    EXPECT_TRUE(r.reply.empty());
  }
}

// Version 1 is SNMPv2c. Passing 0 or 2 gives a message whose version does not fit its PDU or is
// not accepted in this form.
Bytes v2c_message(unsigned short type, std::int32_t request_id, const std::vector<Vb>& vbs, std::int32_t version = 1) {
  Pdu pdu;
  pdu.set_type(type);
  pdu.set_request_id(request_id);
  for (const Vb& vb : vbs) pdu += vb;
  return detail::encode_community_message(version, bytes_of("secret-community"), pdu, false);
}

// The order matters: an SNMPv2 notification begins with sysUpTime.0 and snmpTrapOID.0, and its own
// objects follow. 4200 hundredths of a second print as 0:00:42.00.
std::vector<Vb> link_down_bindings() {
  Vb up(Oid("1.3.6.1.2.1.1.3.0"));
  up.set_uint32(sNMP_SYNTAX::TIMETICKS, 4200);
  Vb trap(Oid("1.3.6.1.6.3.1.1.4.1.0"));
  trap.set_oid_value(Oid("1.3.6.1.6.3.1.1.5.3"));
  Vb index(Oid("1.3.6.1.2.1.2.2.1.1.2"));
  index.set_int32(2);
  return {up, trap, index};
}

// Unlike a converted SNMPv1 trap, this one gains no address or enterprise binding: the three that
// were sent are the three reported.
TEST(NotificationV2c, TrapIsTakenAsItCame) {
  TestEngine t;
  const Result r = t.engine.receive(v2c_message(sNMP_PDU_TRAP, 99, link_down_bindings()));
  ASSERT_EQ(r.outcome, Outcome::notification);
  EXPECT_EQ(r.notification.version, 1);
  EXPECT_EQ(r.notification.kind, NotificationKind::trap);
  EXPECT_EQ(r.notification.trap_oid, Oid("1.3.6.1.6.3.1.1.5.3"));
  EXPECT_EQ(binding_texts(r.notification),
            (std::vector<std::string>{"1.3.6.1.2.1.1.3.0=0:00:42.00", "1.3.6.1.6.3.1.1.4.1.0=1.3.6.1.6.3.1.1.5.3",
                                      "1.3.6.1.2.1.2.2.1.1.2=2"}));
  EXPECT_TRUE(r.reply.empty());
}

TEST(NotificationV2c, InformIsAnsweredWithItsRequestIdAndBindings) {
  TestEngine t;
  const Result r = t.engine.receive(v2c_message(sNMP_PDU_INFORM, 31337, link_down_bindings()));
  ASSERT_EQ(r.outcome, Outcome::notification);
  EXPECT_EQ(r.notification.kind, NotificationKind::inform);
  // Stops here on an empty reply, since the checks below would only report follow-on failures.
  ASSERT_FALSE(r.reply.empty());
  std::int32_t version = -1;
  // A span owns no bytes, so the community is compared while r, which holds the decoded reply, is
  // still alive.
  std::span<const std::uint8_t> community;
  Pdu answer;
  ASSERT_EQ(detail::decode_community_message(r.reply, version, community, answer), ber::Error::none);
  EXPECT_EQ(version, 1);
  EXPECT_EQ(Bytes(community.begin(), community.end()), bytes_of("secret-community"));
  EXPECT_EQ(answer.get_type(), sNMP_PDU_RESPONSE);
  EXPECT_EQ(answer.get_request_id(), 31337);
  EXPECT_EQ(answer.get_error_status(), 0);
  EXPECT_EQ(answer.get_error_index(), 0);
  ASSERT_EQ(answer.get_vb_count(), 3);
  EXPECT_EQ(answer.vbs()[2].get_printable_value(), "2");
}

// A missing snmpTrapOID.0 does not lose the notification. It is delivered with an invalid
// trap_oid, so code that uses that field has to check valid() first.
TEST(NotificationV2c, TrapWithoutSnmpTrapOidIsStillShown) {
  TestEngine t;
  Vb only(Oid("1.3.6.1.2.1.1.5.0"));
  only.set_octets(sNMP_SYNTAX::OCTETS, bytes_of("x"));
  const Result r = t.engine.receive(v2c_message(sNMP_PDU_TRAP, 1, {only}));
  ASSERT_EQ(r.outcome, Outcome::notification);
  EXPECT_FALSE(r.notification.trap_oid.valid());
}

// Two refusals are told apart: undecodable for messages that break the format, and
// not_notification for well-formed ones whose PDU is no notification for that version, such as a
// GetRequest or an SNMPv2-Trap under SNMPv1.
TEST(NotificationCommunity, MalformedAndOtherMessagesAreRefused) {
  const Arcs ent{1, 3, 6, 1, 4, 1, 9};
  V1Trap in_v2c{ent, {1, 2, 3, 4}, 0, 0, 0, {}, 1};
  // Generic-trap is defined for 0 to 6 only, so 7 is the first value past the range.
  V1Trap generic_7{ent, {1, 2, 3, 4}, 7, 0, 0, {}};
  V1Trap short_agent{ent, {1, 2, 3}, 0, 0, 0, {}};
  // The specific number would become an arc of the trap OID, and arcs are unsigned, so -1 has no
  // converted form.
  V1Trap negative_specific{ent, {1, 2, 3, 4}, 6, -1, 0, {}};
  // Parentheses give 127 arcs of value 1; braces would give two arcs. The trap OID adds a 0 and
  // the specific number, making 129, one more than the 128 an OID may have.
  Arcs long_enterprise(127, 1);
  V1Trap too_long{long_enterprise, {1, 2, 3, 4}, 6, 1, 0, {}};
  Bytes trailing = encode(V1Trap{ent, {1, 2, 3, 4}, 0, 0, 0, {}});
  // The outer length still describes the original message, so the datagram is now one byte longer
  // than what it declares. The truncated one below is the reverse.
  trailing.push_back(0);
  Bytes truncated = encode(V1Trap{ent, {1, 2, 3, 4}, 0, 0, 0, {}});
  truncated.pop_back();
  struct Case {
    const char* name;
    Bytes datagram;
    Refusal want;
  } cases[] = {
      {"empty", {}, Refusal::undecodable},
      {"garbage", hex("DE AD BE EF"), Refusal::undecodable},
      {"a Trap-PDU in an SNMPv2c message", encode(in_v2c), Refusal::undecodable},
      {"an SNMPv2-Trap in an SNMPv1 message", v2c_message(sNMP_PDU_TRAP, 1, link_down_bindings(), 0),
       Refusal::not_notification},
      {"generic-trap 7", encode(generic_7), Refusal::undecodable},
      {"agent-addr of 3 bytes", encode(short_agent), Refusal::undecodable},
      {"negative specific-trap", encode(negative_specific), Refusal::undecodable},
      {"enterprise.0.specific past 128 arcs", encode(too_long), Refusal::undecodable},
      {"a byte after the message", trailing, Refusal::undecodable},
      {"a byte short", truncated, Refusal::undecodable},
      {"a GetRequest", v2c_message(sNMP_PDU_GET, 5, link_down_bindings()), Refusal::not_notification},
      {"a Response", v2c_message(sNMP_PDU_RESPONSE, 5, link_down_bindings()), Refusal::not_notification},
      {"version 2", v2c_message(sNMP_PDU_TRAP, 5, link_down_bindings(), 2), Refusal::undecodable},
  };
  TestEngine t;
  for (const Case& c : cases) expect_refused_unanswered(t.engine, c.name, c.datagram, c.want);
}

// ---------------------------------------------------------------- SNMPv3

struct V3User {
  std::string name;
  int auth;
  int priv;
  std::string auth_pass;
  std::string priv_pass;
  // Derives the level from the protocols, so the two cannot disagree. Without authentication the
  // privacy setting is ignored, since USM has no level with privacy alone.
  int level() const {
    if (auth == SNMP_AUTHPROTOCOL_NONE) return SNMP_SECURITY_LEVEL_NOAUTH_NOPRIV;
    return priv == SNMP_PRIVPROTOCOL_NONE ? SNMP_SECURITY_LEVEL_AUTH_NOPRIV : SNMP_SECURITY_LEVEL_AUTH_PRIV;
  }
  // Hands over pass phrases, not keys. The engine can therefore localise them to whichever engine
  // a message names.
  NotificationUser config() const {
    return {octets(name), auth, priv, octets(auth_pass), octets(priv_pass)};
  }
};

// Together these users cover the three security levels: two with privacy, kSha256 with
// authentication only and kPlain with neither. Where both pass phrases exist they differ, so using
// one in place of the other gives a wrong key.
const V3User kMd5Des{"md5des", SNMP_AUTHPROTOCOL_HMACMD5, SNMP_PRIVPROTOCOL_DES, "md5despass", "md5desprivpass"};
const V3User kShaAes{"shaaes", SNMP_AUTHPROTOCOL_HMACSHA, SNMP_PRIVPROTOCOL_AES128, "shaaespass", "shaaesprivpass"};
const V3User kSha256{"sha256", SNMP_AUTHPROTOCOL_HMAC192SHA256, SNMP_PRIVPROTOCOL_NONE, "sha256pass", ""};
const V3User kPlain{"plain", SNMP_AUTHPROTOCOL_NONE, SNMP_PRIVPROTOCOL_NONE, "", ""};

// The keys a sender has for a user at an engine.
usm::UserKeys sender_keys(const V3User& u, const Bytes& engine, std::string_view auth_pass = {}) {
  usm::UserKeys k;
  k.user_name = bytes_of(u.name);
  // A user without authentication has no keys at all, so only the name is filled in.
  if (u.auth == SNMP_AUTHPROTOCOL_NONE) return k;
  k.auth = usm::find_auth_protocol(u.auth);
  // The override changes the authentication key alone. The privacy key stays right, which confines
  // a test's failure to the digest.
  const std::string pass = auth_pass.empty() ? u.auth_pass : std::string(auth_pass);
  EXPECT_TRUE(usm::localized_key(k.auth->hash, bytes_of(pass), engine, k.auth_key));
  if (u.priv == SNMP_PRIVPROTOCOL_NONE) return k;
  k.priv = usm::find_priv_algorithm(u.priv);
  crypto::SecretBytes kul;
  // The privacy pass phrase goes through the authentication protocol's hash, as USM defines it,
  // and the result is then fitted to the cipher. EXPECT is used because ASSERT cannot return from
  // a function that yields a value.
  EXPECT_TRUE(usm::localized_key(k.auth->hash, bytes_of(u.priv_pass), engine, kul));
  EXPECT_TRUE(usm::make_priv_key(*k.priv, k.auth->hash, kul, engine, k.priv_key));
  return k;
}

struct V3Message {
  unsigned short type = sNMP_PDU_TRAP;
  // Borrowed: the keys must live until encode() has run. Null serves for messages sent without
  // security.
  const usm::UserKeys* keys = nullptr;
  int level = SNMP_SECURITY_LEVEL_NOAUTH_NOPRIV;
  // The authoritative engine: the sender itself for a trap, the receiver for an inform, and empty
  // in a discovery probe. The boots and time below belong to that same engine.
  Bytes engine;
  std::uint32_t boots = 0;
  std::uint32_t time = 0;
  std::string user;
  // Different from request_id, so a reply that mixes up the two numbers is noticed.
  std::int32_t msg_id = 4242;
  std::int32_t request_id = 777;
  std::vector<Vb> vbs = link_down_bindings();
  // Empty means the same as engine. An inform sets it, because its originator is then not the
  // authoritative engine.
  Bytes context_engine;
};

Bytes encode(const V3Message& m) {
  Pdu pdu;
  pdu.set_type(m.type);
  pdu.set_request_id(m.request_id);
  for (const Vb& vb : m.vbs) pdu += vb;
  mpv3::Outgoing out;
  out.msg_id = m.msg_id;
  // Only confirmed requests may ask for a Report. A trap is sent without the flag, and so a
  // refused one gets no answer.
  out.reportable = m.type == sNMP_PDU_INFORM || m.type == sNMP_PDU_GET;
  out.level = m.level;
  out.engine_id = m.engine;
  out.boots = m.boots;
  out.time = m.time;
  out.user_name = bytes_of(m.user);
  out.context_engine_id = m.context_engine.empty() ? m.engine : m.context_engine;
  // Points at the local pdu, which outlives the encode call below.
  out.pdu = &pdu;
  out.null_values = false;
  out.keys = m.keys;
  out.salt = 99;
  Bytes bytes;
  EXPECT_EQ(mpv3::encode(out, bytes), 0);
  return bytes;
}

// A trap from user u at engine `engine`, at the user's level.
Bytes trap_from(const V3User& u, const usm::UserKeys& k, const Bytes& engine, std::uint32_t boots = 3,
                std::uint32_t time = 1000) {
  // The default boots 3 and time 1000 are far from the receiver's own 7 and 0. A trap accepted
  // with them shows that it was judged by its sender's clock and not by the receiver's.
  V3Message m;
  m.keys = &k;
  m.level = u.level();
  m.engine = engine;
  m.boots = boots;
  m.time = time;
  m.user = u.name;
  return encode(m);
}

class NotificationV3 : public ::testing::Test {
 protected:
  void SetUp() override {
    // Users are registered by name and pass phrase, with no engine named, so the traps below come
    // from engines the receiver has not been told about.
    for (const V3User* u : {&kMd5Des, &kShaAes, &kSha256, &kPlain})
      ASSERT_EQ(t.engine.add_user(u->config()), SNMPv3_USM_OK) << u->name;
  }

  // The answer to a message, read with the keys the sender has.
  mpv3::Received answer(const Result& r, const usm::UserKeys* k) {
    mpv3::Expect expect;
    expect.keys = k;
    // The receiver is authoritative for the exchange, so its replies name its own engine ID,
    // whoever sent the request.
    expect.engine_id = kOurEngine;
    mpv3::Received got;
    EXPECT_EQ(mpv3::receive(r.reply, expect, got), mpv3::InStatus::ok);
    return got;
  }

  // GoogleTest builds a new fixture for each test, so neither the moved clock nor what was learnt
  // about a sender's time carries over.
  TestEngine t;
};

// The same pass phrase gives a different key at each engine. The second engine's traps pass only
// if the receiver localises again for the ID in the message instead of reusing the first engine's
// key.
TEST_F(NotificationV3, TrapsFromAnyEngineAreTakenWithKeysLocalisedToIt) {
  for (const V3User* u : {&kMd5Des, &kShaAes, &kSha256, &kPlain}) {
    for (const Bytes* engine : {&kSenderEngine, &kOtherSenderEngine}) {
      SCOPED_TRACE(u->name);
      const usm::UserKeys k = sender_keys(*u, *engine);
      const Result r = t.engine.receive(trap_from(*u, k, *engine));
      ASSERT_EQ(r.outcome, Outcome::notification) << static_cast<int>(r.refusal);
      EXPECT_EQ(r.notification.version, 3);
      EXPECT_EQ(r.notification.user, u->name);
      EXPECT_EQ(r.notification.security_level, u->level());
      EXPECT_EQ(r.notification.engine_id, *engine);
      EXPECT_EQ(r.notification.trap_oid, Oid("1.3.6.1.6.3.1.1.5.3"));
      EXPECT_EQ(r.notification.vbs.size(), 3u);
      EXPECT_TRUE(r.reply.empty());
    }
  }
}

TEST_F(NotificationV3, RefusedTrapsSayWhyAndAreNotAnswered) {
  const usm::UserKeys good = sender_keys(kShaAes, kSenderEngine);
  const usm::UserKeys wrong_auth = sender_keys(kShaAes, kSenderEngine, "not-the-pass");
  V3User wrong_priv_user = kShaAes;
  wrong_priv_user.priv_pass = "not-the-priv-pass";
  // The authentication key is right here and the digest covers the encrypted bytes, so the message
  // passes authentication and fails only when it is decrypted.
  const usm::UserKeys wrong_priv = sender_keys(wrong_priv_user, kSenderEngine);
  V3User stranger = kShaAes;
  stranger.name = "stranger";
  const usm::UserKeys stranger_keys = sender_keys(stranger, kSenderEngine);
  V3Message below_level;  // the user's name without its keys
  below_level.engine = kSenderEngine;
  below_level.user = kShaAes.name;
  Bytes cut = trap_from(kShaAes, good, kSenderEngine);
  // The lengths inside still promise the three missing bytes, so decoding fails before any key is
  // tried.
  cut.resize(cut.size() - 3);
  struct Case {
    const char* name;
    Bytes datagram;
    Refusal want;
  } cases[] = {
      {"wrong authentication pass phrase", trap_from(kShaAes, wrong_auth, kSenderEngine), Refusal::wrong_digest},
      {"wrong privacy pass phrase", trap_from(kShaAes, wrong_priv, kSenderEngine), Refusal::decryption_error},
      {"unknown user", trap_from(stranger, stranger_keys, kSenderEngine), Refusal::unknown_user},
      {"a user's name at noAuthNoPriv", encode(below_level), Refusal::unsupported_level},
      {"cut short", cut, Refusal::undecodable},
      {"no engine ID", trap_from(kShaAes, sender_keys(kShaAes, {}), {}), Refusal::unknown_engine_id},
  };
  for (const Case& c : cases) expect_refused_unanswered(t.engine, c.name, c.datagram, c.want);
}

TEST_F(NotificationV3, ATrapReplayedFromBeforeTheWindowIsRefused) {
  const usm::UserKeys k = sender_keys(kSha256, kSenderEngine);
  const Bytes old = trap_from(kSha256, k, kSenderEngine, 3, 1000);
  // The first trap sets the receiver's idea of this sender's clock to boots 3, time 1000. It then
  // runs on with the receiver's own clock: 1100 after the first advance, 1200 after the second.
  ASSERT_EQ(t.engine.receive(old).outcome, Outcome::notification);
  t.advance(std::chrono::seconds(100));
  // Taking the old message again must not set the estimate back to 1000. If it did, the replay
  // after the next 100 seconds would look 100 seconds late instead of 200 and would pass.
  EXPECT_EQ(t.engine.receive(old).outcome, Outcome::notification);  // within 150 s
  t.advance(std::chrono::seconds(100));
  EXPECT_EQ(t.engine.receive(old).refusal, Refusal::not_in_time_window);
  // The sender's own clock went on: accepted, as is a later boot.
  EXPECT_EQ(t.engine.receive(trap_from(kSha256, k, kSenderEngine, 3, 1200)).outcome, Outcome::notification);
  EXPECT_EQ(t.engine.receive(trap_from(kSha256, k, kSenderEngine, 4, 1)).outcome, Outcome::notification);
  // The trap above moved the sender to boot 4, so anything from boot 3 is stale, even with a later
  // time.
  EXPECT_EQ(t.engine.receive(trap_from(kSha256, k, kSenderEngine, 3, 1300)).refusal, Refusal::not_in_time_window);
}

TEST_F(NotificationV3, DiscoveryIsAnsweredWithTheEngineIdBootsAndTime) {
  // Gives the engine a time other than zero, so the reply's 42 cannot be a field left unset.
  t.advance(std::chrono::seconds(42));
  V3Message probe;
  probe.type = sNMP_PDU_GET;
  // V3Message starts with the linkDown bindings, but a discovery probe carries none. Its engine ID
  // and user name stay empty, which is what marks it as discovery.
  probe.vbs.clear();
  probe.msg_id = 99;
  probe.request_id = 5;
  const Result r = t.engine.receive(encode(probe));
  EXPECT_EQ(r.outcome, Outcome::discovery);
  mpv3::Parsed p;
  ASSERT_EQ(mpv3::parse(r.reply, p), ber::Error::none);
  EXPECT_EQ(Bytes(p.engine_id.begin(), p.engine_id.end()), kOurEngine);
  EXPECT_EQ(p.boots, 7u);
  EXPECT_EQ(p.time, 42u);
  EXPECT_EQ(p.msg_id, 99);
  // A Report must not ask for a Report in turn, or two engines could keep answering each other.
  EXPECT_EQ(p.flags & mpv3::kFlagReportable, 0);
  mpv3::Scoped s;
  ASSERT_EQ(mpv3::parse_scoped(p.msg_data, false, s), ber::Error::none);
  EXPECT_EQ(s.pdu.get_type(), sNMP_PDU_REPORT);
  EXPECT_EQ(s.pdu.get_request_id(), 5);
  ASSERT_EQ(s.pdu.get_vb_count(), 1);
  EXPECT_EQ(s.pdu.vbs()[0].get_printable_oid(), "1.3.6.1.6.3.15.1.1.4.0");  // usmStatsUnknownEngineIDs
}

TEST_F(NotificationV3, InformIsAnsweredUnderItsOwnSecurity) {
  for (const V3User* u : {&kMd5Des, &kShaAes, &kSha256, &kPlain}) {
    SCOPED_TRACE(u->name);
    t.advance(std::chrono::seconds(10));
    // For an inform the receiver is authoritative, so the sender's keys are localised to the
    // receiver's ID, the opposite of the trap tests.
    const usm::UserKeys k = sender_keys(*u, kOurEngine);
    V3Message inform;
    inform.type = sNMP_PDU_INFORM;
    inform.keys = &k;
    inform.level = u->level();
    inform.engine = kOurEngine;
    inform.boots = 7;
    // Read after the advance, so the message is exactly on time: 10 for the first user, 20 for the
    // second. The boots have to match as well.
    inform.time = t.engine.engine_time();
    inform.user = u->name;
    inform.context_engine = kSenderEngine;  // a notification originator names itself
    const Result r = t.engine.receive(encode(inform));
    ASSERT_EQ(r.outcome, Outcome::notification) << static_cast<int>(r.refusal);
    EXPECT_EQ(r.notification.kind, NotificationKind::inform);
    const mpv3::Received got = answer(r, &k);
    EXPECT_EQ(got.msg_id, inform.msg_id);
    EXPECT_EQ(got.level, u->level());
    EXPECT_EQ(got.user_name, bytes_of(u->name));
    // The Response repeats the inform's context engine, which is the sender's ID and not the
    // authoritative one.
    EXPECT_EQ(got.scoped.context_engine_id, kSenderEngine);
    EXPECT_EQ(got.scoped.pdu.get_type(), sNMP_PDU_RESPONSE);
    EXPECT_EQ(got.scoped.pdu.get_request_id(), inform.request_id);
    EXPECT_EQ(got.scoped.pdu.get_vb_count(), 3);
  }
}

TEST_F(NotificationV3, InformOutsideTheWindowGetsAnAuthenticatedReport) {
  const usm::UserKeys k = sender_keys(kShaAes, kOurEngine);
  V3Message inform;
  inform.type = sNMP_PDU_INFORM;
  inform.keys = &k;
  inform.level = kShaAes.level();
  inform.engine = kOurEngine;
  inform.user = kShaAes.name;
  // The receiver's clock stays at boots 7, time 0. The pairs are a sender that knows neither
  // value, one with the right boots but 500 seconds ahead, and one with a boot count that is not
  // the receiver's.
  for (auto [boots, time] : {std::pair<std::uint32_t, std::uint32_t>{0, 0}, {7, 500}, {8, 0}}) {
    SCOPED_TRACE(boots);
    inform.boots = boots;
    inform.time = time;
    const Result r = t.engine.receive(encode(inform));
    EXPECT_EQ(r.refusal, Refusal::not_in_time_window);
    const mpv3::Received got = answer(r, &k);  // authenticated with the user's key
    // Authenticated so that the sender can believe the boots and time in it and correct its clock,
    // but not encrypted, although the inform was.
    EXPECT_EQ(got.level, SNMP_SECURITY_LEVEL_AUTH_NOPRIV);
    EXPECT_EQ(got.boots, 7u);
    EXPECT_EQ(got.scoped.pdu.get_type(), sNMP_PDU_REPORT);
    EXPECT_EQ(got.scoped.pdu.get_request_id(), inform.request_id);  // decrypted to find it
    // usmStatsNotInTimeWindows.0, the counter that tells the sender to resynchronise.
    EXPECT_EQ(got.scoped.pdu.vbs()[0].get_printable_oid(), "1.3.6.1.6.3.15.1.1.2.0");
  }
}

TEST_F(NotificationV3, RefusedInformsGetTheirReports) {
  const usm::UserKeys wrong = sender_keys(kMd5Des, kOurEngine, "wrong-pass-phrase");
  V3User stranger = kSha256;
  stranger.name = "stranger";
  const usm::UserKeys stranger_keys = sender_keys(stranger, kOurEngine);
  // These keys are correct for the engine the message names. It is refused because an inform must
  // name the receiver's own engine, whereas a trap from that same ID is accepted.
  const usm::UserKeys other_engine = sender_keys(kSha256, kSenderEngine);
  struct Case {
    const char* name;
    const V3User* user;
    const usm::UserKeys* keys;
    Bytes engine;
    Refusal want;
    // The usmStats counter that names the reason to the sender: 5 for wrong digests, 3 for unknown
    // user names, 4 for unknown engine IDs.
    const char* report_oid;
  } cases[] = {
      {"wrong digest", &kMd5Des, &wrong, kOurEngine, Refusal::wrong_digest, "1.3.6.1.6.3.15.1.1.5.0"},
      {"unknown user", &stranger, &stranger_keys, kOurEngine, Refusal::unknown_user, "1.3.6.1.6.3.15.1.1.3.0"},
      {"another engine", &kSha256, &other_engine, kSenderEngine, Refusal::unknown_engine_id,
       "1.3.6.1.6.3.15.1.1.4.0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    V3Message inform;
    inform.type = sNMP_PDU_INFORM;
    inform.keys = c.keys;
    inform.level = c.user->level();
    inform.engine = c.engine;
    // With time left at 0 this matches the receiver's unmoved clock, so the time window cannot be
    // the cause of a refusal.
    inform.boots = 7;
    inform.user = c.user->name;
    const Result r = t.engine.receive(encode(inform));
    EXPECT_EQ(r.refusal, c.want);
    mpv3::Parsed p;
    ASSERT_EQ(mpv3::parse(r.reply, p), ber::Error::none);
    EXPECT_EQ(p.flags, 0);  // noAuthNoPriv, not reportable
    mpv3::Scoped s;
    ASSERT_EQ(mpv3::parse_scoped(p.msg_data, false, s), ber::Error::none);
    EXPECT_EQ(s.pdu.get_type(), sNMP_PDU_REPORT);
    EXPECT_EQ(s.pdu.vbs()[0].get_printable_oid(), c.report_oid);
  }
}

TEST(NotificationUsers, AddUserRefusesWhatCannotWork) {
  TestEngine t;
  EXPECT_EQ(t.engine.add_user(kShaAes.config()), SNMPv3_USM_OK);
  EXPECT_EQ(t.engine.add_user(kShaAes.config()), SNMPv3_USM_ERROR);  // twice
  V3User u = kSha256;
  // USM user names are limited to 32 bytes, so 33 is the shortest name that is too long.
  u.name = std::string(33, 'u');
  EXPECT_EQ(t.engine.add_user(u.config()), SNMPv3_USM_ERROR);
  u = kSha256;
  u.name = "empty-pass";
  // No key can be made from an empty pass phrase, so the user is refused when added and not at its
  // first message.
  u.auth_pass.clear();
  EXPECT_EQ(t.engine.add_user(u.config()), SNMPv3_USM_ERROR);
  // Carries on with the u from the previous case, whose auth_pass is still empty. That does not
  // matter without authentication, and the error has to name the privacy protocol.
  u.name = "priv-without-auth";
  u.auth = SNMP_AUTHPROTOCOL_NONE;
  u.priv = SNMP_PRIVPROTOCOL_DES;
  u.priv_pass = "privpass";
  EXPECT_EQ(t.engine.add_user(u.config()), SNMPv3_USM_UNSUPPORTED_PRIVPROTOCOL);
  u = kSha256;
  u.name = "auth-99";
  u.auth = 99;
  EXPECT_EQ(t.engine.add_user(u.config()), SNMPv3_USM_UNSUPPORTED_AUTHPROTOCOL);
}

}  // namespace
