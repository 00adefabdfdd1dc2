// The SNMPv3 engine without a network: v3MP registration, the AuthPriv
// registry, the message codec on its own, and the request path against a
// scripted agent over a fake transport (hostile and odd answers included).
#include <gtest/gtest.h>

#include <optional>

#include <cstring>
#include <deque>
#include <functional>
#include <memory>

#include "codec_bytes.h"
#include "fake_transport.h"
#include "flights.h"
#include "keys.h"
#include "mpv3.h"
#include "session.h"
#include "snmp/snmp_pp.h"
#include "transport.h"
#include "usm.h"

using namespace snmp;
using namespace snmp::detail;
using codec_test::Bytes;

namespace {

// ---------------------------------------------------------------- v3MP and registry

TEST(V3MP, SeveralAtOnceEachWithItsOwnUsers) {
  // The constructor reports through st instead of throwing, so each v3MP gets its own status
  // variable and is checked before use.
  int st = 0;
  v3MP first(OctetStr(""), 0, st);
  EXPECT_EQ(st, SNMPv3_MP_OK);
  int st2 = 0;
  v3MP second(OctetStr("engine"), 7, st2);
  EXPECT_EQ(st2, SNMPv3_MP_OK);
  // User tables hang off the v3MP, not the process. If the two shared one USM, the lookup at the
  // end of this test would find alice in both.
  EXPECT_NE(first.get_usm(), second.get_usm());
  EXPECT_EQ(first.get_usm()->add_usm_user(OctetStr("alice"), OctetStr("alice"), SNMP_AUTHPROTOCOL_HMACSHA,
                                          SNMP_PRIVPROTOCOL_NONE, OctetStr("alice-auth-pass"), OctetStr("")),
            SNMPv3_USM_OK);
  usm::UserKeys keys;
  // Keys are localized to an engine ID, so a lookup needs one even though no engine has been
  // contacted.
  const usm::Bytes engine{0x80, 0x00, 0x1f, 0x88, 0x80, 1, 2, 3};
  // The third argument is the security level. Alice was added with authentication but no privacy,
  // so 2 is the highest level she can serve.
  EXPECT_EQ(static_cast<usm::Usm*>(first.get_usm())->keys_for(OctetStr("alice"), engine, 2, keys), SNMPv3_USM_OK);
  EXPECT_EQ(static_cast<usm::Usm*>(second.get_usm())->keys_for(OctetStr("alice"), engine, 2, keys),
            SNMPv3_USM_UNKNOWN_SECURITY_NAME);
}

TEST(V3MP, RequestWithoutOneIsAStatus) {
  // No use_v3mp() call follows, so the session has no v3MP to build the request with. The refusal
  // is a status of its own, not a timeout, and does not depend on what listens at the address.
  int st = 0;
  Snmp session(st);
  ASSERT_EQ(st, 0);
  UdpAddress a("127.0.0.1/9");
  UTarget t(a);
  Pdu pdu;
  pdu += Vb(Oid("1.3.6.1.2.1.1.1.0"));
  EXPECT_EQ(session.get(pdu, t), SNMPv3_MP_NOT_INITIALIZED);
  EXPECT_STREQ(Snmp::error_msg(SNMPv3_MP_NOT_INITIALIZED), "SNMPv3: v3MP not initialized");
}

TEST(AuthPrivRegistry, DefaultsAndAddedModules) {
  int st = 0;
  v3MP mp(OctetStr(""), 0, st);
  auto* usm = static_cast<usm::Usm*>(mp.get_usm());
  auto* reg = static_cast<usm::Registry*>(usm->get_auth_priv());
  // The numbers are those a new registry holds by itself. 22, 23 and 24 stay absent until a caller
  // adds a module, and priv() answers null for an absent number.
  for (int id : {2, 3, 4, 20, 21}) EXPECT_NE(reg->priv(id), nullptr) << id;
  for (int id : {22, 23, 24, 5, 99}) EXPECT_EQ(reg->priv(id), nullptr) << id;
  // Whether IDEA exists depends on the crypto library in use, so the expected value is asked of it
  // and not written down. has_priv() must then agree with priv().
  EXPECT_EQ(reg->priv(9) != nullptr, crypto::cipher_available(crypto::Cipher::idea_cfb));
  for (int id : {2, 3, 4, 20, 21}) EXPECT_TRUE(reg->has_priv(id)) << id;
  EXPECT_EQ(reg->has_priv(9), reg->priv(9) != nullptr);
  EXPECT_FALSE(reg->has_priv(23));

  // The first number is the AES module that does the ciphering, the second the number the
  // key-extended variant is registered under. 20 goes with 23, as 4 goes with 22 and 21 with 24.
  EXPECT_EQ(reg->add_priv(std::make_unique<PrivAESW3DESKeyExt>(20, 23)), SNMPv3_USM_OK);
  EXPECT_EQ(reg->priv(23)->id, 23);
  EXPECT_TRUE(reg->has_priv(23));
  // The pair 4 and 24 does not belong together and is refused, as is a null module. The lookup of
  // 24 afterwards shows that a refused add leaves nothing behind.
  EXPECT_EQ(reg->add_priv(std::make_unique<PrivAESW3DESKeyExt>(4, 24)), -1);
  EXPECT_EQ(reg->add_priv(nullptr), -1);
  EXPECT_EQ(reg->priv(24), nullptr);

  // Numbers and pass phrases are not checked when a user is added.
  EXPECT_EQ(usm->add_usm_user(OctetStr("u"), OctetStr("u"), 42, 77, OctetStr(""), OctetStr("")), SNMPv3_USM_OK);
  // The bad set-up comes out at the key lookup instead. A user with unusable protocols and a user
  // never added give the same status, so callers cannot tell the two apart by it.
  usm::UserKeys k;
  EXPECT_EQ(usm->keys_for(OctetStr("u"), Bytes{1, 2, 3}, 2, k), SNMPv3_USM_UNKNOWN_SECURITY_NAME);
  EXPECT_EQ(usm->keys_for(OctetStr("v"), Bytes{1, 2, 3}, 1, k), SNMPv3_USM_UNKNOWN_SECURITY_NAME);
}

// ---------------------------------------------------------------- message codec

const Bytes kEngine = {0x80, 0x00, 0x1F, 0x88, 0x04, 't', 'e', 's', 't'};
const char* kUser = "alice";

// Derives the keys straight from the pass phrases, without a Usm. Privacy needs authentication as
// well, because the privacy key is made with the hash of the auth protocol: priv must be NONE when
// auth is. The pass phrases must stay equal to those run() gives its user, or the agent and the
// engine will not understand each other.
usm::UserKeys keys_for(int auth, int priv, const Bytes& engine = kEngine) {
  usm::UserKeys k;
  // 5 is the length of "alice", so it changes together with kUser. build() relies on the same
  // length.
  k.user_name = Bytes(kUser, kUser + 5);
  k.auth = usm::find_auth_protocol(auth);
  k.priv = priv == SNMP_PRIVPROTOCOL_NONE ? nullptr : usm::find_priv_algorithm(priv);
  const std::string ap = "alice-auth-pass", pp = "alice-priv-pass";
  if (k.auth) {
    EXPECT_TRUE(usm::localized_key(k.auth->hash, {reinterpret_cast<const std::uint8_t*>(ap.data()), ap.size()},
                                   engine, k.auth_key));
  }
  if (k.priv) {
    // The privacy pass phrase is localized first, then make_priv_key() fits the result to the
    // algorithm. The second step matters where the digest is shorter than the key: MD5 gives 16
    // bytes while AES-256 takes 32.
    crypto::SecretBytes kul;
    EXPECT_TRUE(usm::localized_key(k.auth->hash, {reinterpret_cast<const std::uint8_t*>(pp.data()), pp.size()},
                                   engine, kul));
    EXPECT_TRUE(usm::make_priv_key(*k.priv, k.auth->hash, kul, engine, k.priv_key));
  }
  return k;
}

// The request ID is set here so that tests can recognise the PDU after a round trip.
Pdu get_pdu(std::int32_t id, unsigned short type = sNMP_PDU_GET) {
  Pdu p;
  p += Vb(Oid("1.3.6.1.2.1.1.1.0"));
  p.set_type(type);
  p.set_request_id(id);
  return p;
}

// Encodes one message as the engine under test would send it or an agent would answer it. Equal
// arguments give equal bytes, because the message ID and the salt are fixed and not drawn anew.
Bytes build(int level, const usm::UserKeys* keys, const Pdu& pdu, std::uint32_t boots = 3,
            std::uint32_t time = 500, std::int32_t msg_id = 4242, bool reportable = true) {
  mpv3::Outgoing o;
  o.msg_id = msg_id;
  o.reportable = reportable;
  o.level = level;
  o.engine_id = kEngine;
  // Level 1 drops the caller's values: build(1, nullptr, p, 9, 9) encodes 0 and 0.
  o.boots = level > 1 ? boots : 0;
  o.time = level > 1 ? time : 0;
  o.user_name = Bytes(kUser, kUser + 5);
  o.context_engine_id = kEngine;
  // Outgoing holds plain pointers to the PDU and the keys, so both must live until encode()
  // returns.
  o.pdu = &pdu;
  o.null_values = false;
  o.keys = keys;
  o.salt = 0x1122334455667788ULL;
  Bytes out;
  EXPECT_EQ(mpv3::encode(o, out), 0);
  return out;
}

TEST(V3Message, HeaderCarriesMaxSizeFlagsAndModel) {
  const Pdu p = get_pdu(77);
  const auto k = keys_for(SNMP_AUTHPROTOCOL_HMACSHA, SNMP_PRIVPROTOCOL_AES128);
  // The flags octet adds up 0x04 for reportable, 0x01 for authentication and 0x02 for privacy, so
  // level 2 gives 0x05 and level 3 gives 0x07.
  struct Row {
    int level;
    std::uint8_t flags;
  } rows[] = {{1, 0x04}, {2, 0x05}, {3, 0x07}};
  for (const Row& r : rows) {
    const Bytes m = build(r.level, &k, p);
    mpv3::Parsed parsed;
    ASSERT_EQ(mpv3::parse(m, parsed), ber::Error::none);
    EXPECT_EQ(parsed.flags, r.flags);
    EXPECT_EQ(parsed.max_size, 65507);
    EXPECT_EQ(parsed.security_model, 3);
    // HMAC-SHA-96 sends 12 bytes of its digest and AES an 8 byte salt. Both fields are empty at
    // the levels that do not use them.
    EXPECT_EQ(parsed.auth_params.size(), r.level > 1 ? 12u : 0u);
    EXPECT_EQ(parsed.priv_params.size(), r.level > 2 ? 8u : 0u);
    EXPECT_EQ(parsed.encrypted, r.level == 3);
    // 02 03 00 ff e3: msgMaxSize 65507 in its shortest form.
    const Bytes max_size = codec_test::hex("02 03 00 ff e3");
    EXPECT_NE(std::search(m.begin(), m.end(), max_size.begin(), max_size.end()), m.end());
  }
  mpv3::Parsed parsed;
  ASSERT_EQ(mpv3::parse(build(1, nullptr, p, 9, 9), parsed), ber::Error::none);
  EXPECT_EQ(parsed.boots, 0u);  // noAuthNoPriv sends boots and time 0
  EXPECT_EQ(parsed.time, 0u);
}

TEST(V3Message, RoundTripForEveryAuthAndPrivCombination) {
  const Pdu p = get_pdu(99, sNMP_PDU_RESPONSE);
  // Six auth protocols times nine privacy choices make 54 messages. 22, 23 and 24 work here
  // without being added to a registry, because keys_for() asks find_priv_algorithm() directly.
  for (int a : {2, 3, 4, 5, 6, 7})
    for (int v : {1, 2, 3, 4, 20, 21, 22, 23, 24}) {
      SCOPED_TRACE(testing::Message() << a << "/" << v);
      const auto k = keys_for(a, v);
      // Privacy 1 is NONE, for which keys_for() leaves k.priv null, so those messages can only go
      // at level 2.
      const int level = v == 1 ? 2 : 3;
      const Bytes m = build(level, &k, p);
      // The third field is the Usm that remembers boots and time. It is null here, and the time
      // window test below passes a real one.
      mpv3::Expect e{&k, kEngine, nullptr};
      mpv3::Received r;
      ASSERT_EQ(mpv3::receive(m, e, r), mpv3::InStatus::ok);
      EXPECT_EQ(r.level, level);
      EXPECT_EQ(r.scoped.pdu.get_request_id(), 99);
      EXPECT_EQ(r.scoped.context_engine_id, kEngine);
    }
}

TEST(V3Message, RefusesTamperedOrForeignMessages) {
  const Pdu p = get_pdu(5, sNMP_PDU_RESPONSE);
  const auto k = keys_for(SNMP_AUTHPROTOCOL_HMACMD5, SNMP_PRIVPROTOCOL_DES);
  // Same user, protocols and pass phrases, but localized to another engine ID. The keys therefore
  // differ and the digest of a message from kEngine cannot match.
  const auto other = keys_for(SNMP_AUTHPROTOCOL_HMACMD5, SNMP_PRIVPROTOCOL_DES, Bytes{1, 2, 3, 4, 5});
  const Bytes good = build(3, &k, p);
  mpv3::Parsed parsed;
  ASSERT_EQ(mpv3::parse(good, parsed), ber::Error::none);

  // parse() reports where the digest starts within the message, so a single bit of it can be
  // changed while the rest stays as it was.
  Bytes flipped_digest = good;
  flipped_digest[parsed.auth_params_offset] ^= 0x01;
  Bytes flipped_cipher = good;
  // The ciphertext ends the message, so 20 bytes from the end is inside it. The digest covers the
  // whole message, which is why this must fail as auth_failed and not as a decryption or parse
  // error.
  flipped_cipher[good.size() - 20] ^= 0x80;
  Bytes priv_only = good;
  // msgFlags octet: 04 01 07 -> 04 01 06 (privacy without authentication)
  const Bytes f = codec_test::hex("04 01 07");
  auto at = std::search(priv_only.begin(), priv_only.end(), f.begin(), f.end());
  // The octet is written through this iterator next, so a search that found nothing has to stop
  // the test here.
  ASSERT_NE(at, priv_only.end());
  // The digest no longer fits after this change either. Expecting bad_flags and not auth_failed
  // fixes the order: the flags are judged before the digest.
  at[2] = 0x06;

  // The keys are held by pointer and may be null, which stands for a probe that has no user yet. A
  // message with security then has nothing to be checked against and is not_ours.
  struct Case {
    const char* name;
    Bytes msg;
    const usm::UserKeys* keys;
    mpv3::InStatus expect;
  } cases[] = {
      {"digest changed", flipped_digest, &k, mpv3::InStatus::auth_failed},
      {"ciphertext changed", flipped_cipher, &k, mpv3::InStatus::auth_failed},
      {"keys of another engine", good, &other, mpv3::InStatus::auth_failed},
      {"no keys (a probe)", good, nullptr, mpv3::InStatus::not_ours},
      {"priv without auth", priv_only, &k, mpv3::InStatus::bad_flags},
      {"trailing byte", [&] { Bytes b = good; b.push_back(0); return b; }(), &k, mpv3::InStatus::parse_error},
      {"empty", Bytes{}, &k, mpv3::InStatus::parse_error},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    mpv3::Received r;
    EXPECT_EQ(mpv3::receive(c.msg, mpv3::Expect{c.keys, kEngine, nullptr}, r), c.expect);
  }
}

TEST(V3Message, EveryTruncationAndByteFlipIsRefusedWithoutCrashing) {
  const Pdu p = get_pdu(5, sNMP_PDU_RESPONSE);
  const auto k = keys_for(SNMP_AUTHPROTOCOL_HMACSHA, SNMP_PRIVPROTOCOL_AES128);
  // Level 1 leaves the PDU in plain bytes and level 3 encrypts it, so the damage reaches both the
  // BER reader and the digest check.
  for (int level : {1, 3}) {
    const Bytes good = build(level, &k, p);
    const mpv3::Expect e{&k, kEngine, nullptr};
    // n runs from 0 to one less than the size, so the empty message is included and the whole one
    // is not. A cut message is shorter than its outer length says.
    for (std::size_t n = 0; n < good.size(); ++n) {
      mpv3::Received r;
      EXPECT_NE(mpv3::receive(Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n)), e, r),
                mpv3::InStatus::ok)
          << n;
    }
    for (std::size_t i = 0; i < good.size(); ++i) {
      Bytes b = good;
      // XOR with 0xFF inverts all eight bits of the byte. The status is left open because level 1
      // has no digest, and a changed byte inside a value can still give a readable message.
      b[i] ^= 0xFF;
      mpv3::Received r;
      (void)mpv3::receive(b, e, r);  // any status, no crash
    }
  }
}

TEST(V3Message, TimeWindowOfAuthenticatedMessages) {
  int st = 0;
  // A fresh v3MP knows no time for kEngine yet, which the first row depends on.
  v3MP mp(OctetStr(""), 0, st);
  auto* u = static_cast<usm::Usm*>(mp.get_usm());
  const Pdu p = get_pdu(5, sNMP_PDU_RESPONSE);
  // Level 2 is enough here: boots and time count once a message is authenticated, and privacy adds
  // nothing to that.
  const auto k = keys_for(SNMP_AUTHPROTOCOL_HMACSHA, SNMP_PRIVPROTOCOL_NONE);
  const mpv3::Expect e{&k, kEngine, u};
  // The rows share one Usm and must stay in this order. 1000 is learned, 900 is 100 s behind and
  // passes, 849 is 151 s behind and fails. The accepted 900 must not move the stored time back, or
  // 849 would be only 51 s behind. Boots 4 is newer than 3, so time 1 is taken although it is
  // lower.
  struct Row {
    std::uint32_t boots, time;
    mpv3::InStatus expect;
  } rows[] = {
      {3, 1000, mpv3::InStatus::ok},             // learned
      {3, 900, mpv3::InStatus::ok},              // older but within 150 s
      {3, 849, mpv3::InStatus::not_in_window},   // more than 150 s behind
      {2, 5000, mpv3::InStatus::not_in_window},  // boots went back
      {4, 1, mpv3::InStatus::ok},                // reboot: learned
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.boots << "/" << r.time);
    mpv3::Received got;
    EXPECT_EQ(mpv3::receive(build(2, &k, p, r.boots, r.time), e, got), r.expect);
  }
}

// ---------------------------------------------------------------- request path

using snmp_test::FakeTransport;
using snmp_test::kAgent;

// A scripted authoritative engine with user alice (SHA, AES-128).
struct Agent {
  // These are the keys of the user that run() adds, with the same pass phrases and protocols. A
  // test that changes one side gets digests that do not match.
  usm::UserKeys keys = keys_for(SNMP_AUTHPROTOCOL_HMACSHA, SNMP_PRIVPROTOCOL_AES128);
  // The agent's clock stands still: its answers carry these values until a test sets others.
  std::uint32_t boots = 3, time = 500;
  // What an unauthenticated Report says of boots and time (snmpd says its own;
  // here 0 and 0 unless set).
  std::optional<std::pair<std::uint32_t, std::uint32_t>> report_time;

  // Reads a request as the agent would. The check inside means that a request with a wrong digest
  // or encryption fails the test at once, whatever the agent then answers. The probe passes too,
  // with its empty engine ID and user name.
  mpv3::Received read(const Bytes& request) const {
    mpv3::Received r;
    EXPECT_EQ(mpv3::receive(request, mpv3::Expect{&keys, kEngine, nullptr}, r), mpv3::InStatus::ok);
    return r;
  }
  // An answer to `req` of `type` with one binding.
  Bytes answer(const mpv3::Received& req, unsigned short type, int level, const char* oid,
               std::int32_t msg_id_delta = 0, std::int32_t request_id = -1, const char* user = kUser) const {
    Pdu p;
    Vb vb{Oid(oid)};
    vb.set_uint32(sNMP_SYNTAX::CNTR32, 1);
    p += vb;
    p.set_type(type);
    // A negative request_id means echo the one from the request, so 0 remains a value that can be
    // sent. The default -1 echoes.
    p.set_request_id(request_id >= 0 ? request_id : req.scoped.pdu.get_request_id());
    mpv3::Outgoing o;
    // The engine finds the waiting request by msgID, so a delta of 1 makes an answer that belongs
    // to no request.
    o.msg_id = req.msg_id + msg_id_delta;
    o.reportable = false;
    o.level = level;
    o.engine_id = kEngine;
    // Authenticated answers carry the agent's real boots and time. At level 1 they carry
    // report_time if a test set it, and otherwise 0 and 0.
    o.boots = level > 1 ? boots : report_time ? report_time->first : 0;
    o.time = level > 1 ? time : report_time ? report_time->second : 0;
    // The user name may be empty, as in a report from someone who knows only the msgID.
    o.user_name = Bytes(user, user + std::strlen(user));
    o.context_engine_id = req.scoped.context_engine_id;
    o.context_name = req.scoped.context_name;
    o.pdu = &p;
    o.null_values = false;
    // The keys are given at each level, and o.level decides whether they are used.
    o.keys = &keys;
    o.salt = 1;
    Bytes out;
    EXPECT_EQ(mpv3::encode(o, out), 0);
    return out;
  }
};

// Counters an agent names in a Report to say why it refused a message. The engine acts on the
// first two by itself, by taking the engine ID and the time.
const char* kUnknownEngine = "1.3.6.1.6.3.15.1.1.4.0";
const char* kNotInTime = "1.3.6.1.6.3.15.1.1.2.0";
const char* kUnknownUser = "1.3.6.1.6.3.15.1.1.3.0";
// Ordinary objects. sysDescr is mostly the expected answer; sysName tells a second answer apart or
// fills a Report that names no error counter.
const char* kSysDescr = "1.3.6.1.2.1.1.1.0";
const char* kSysName = "1.3.6.1.2.1.1.5.0";

struct RunResult {
  int status;
  Pdu pdu;
  UTarget target;
  std::vector<Bytes> sent;
};

// Runs one GET against a scripted agent. Each call makes its own v3MP, so nothing learned earlier
// carries over and the first datagram is always the discovery probe. user_auth sets up the local
// user only; the agent keeps SHA.
RunResult run(const FakeTransport::AgentScript& script, int level = 3, int user_auth = SNMP_AUTHPROTOCOL_HMACSHA,
              int extra_vbs = 0) {
  int st = 0;
  v3MP mp(OctetStr(""), 0, st);
  EXPECT_EQ(st, SNMPv3_MP_OK);
  // The status is not looked at because a number such as 12 is accepted here as well, and shows
  // only when the request needs keys.
  mp.get_usm()->add_usm_user(OctetStr(kUser), OctetStr(kUser), user_auth, SNMP_PRIVPROTOCOL_AES128,
                             OctetStr("alice-auth-pass"), OctetStr("alice-priv-pass"));
  FakeTransport t(FakeTransport::from_agent(script));
  // The engine reads its clock from the transport's now, not from the system. The lambda refers to
  // t, so the context must not outlive it.
  SessionContext s{t, [&t] { return t.now; }, mp.impl()};
  RunResult r{0, get_pdu(0), UTarget(UdpAddress("127.0.0.1/1161")), {}};
  r.target.set_security_name(OctetStr(kUser));
  r.pdu.set_security_level(level);
  for (int i = 0; i < extra_vbs; ++i) r.pdu += Vb(Oid("1.3.6.1.4.1.99999.1.2.3.4.5.6.7.8.9.10.11.12.13.14.15"));
  r.status = run_request(s, r.pdu, r.target, sNMP_PDU_GET, 0, 0);
  // The datagrams are copied out because the transport ends with this function.
  r.sent = t.sent;
  return r;
}

// An empty string means that the PDU has no binding at all.
std::string first_oid(const Pdu& p) {
  Vb vb;
  return p.get_vb(vb, 0) ? vb.get_printable_oid() : "";
}

TEST(V3Request, DiscoveryAndTimeSynchronisationAreHidden) {
  Agent agent;
  // i counts the datagrams the engine has sent, from 0, so the script goes by step: probe, request
  // with unknown time, request in time.
  const RunResult r = run([&](const Bytes& req, int i) -> std::vector<Bytes> {
    const auto m = agent.read(req);
    if (i == 0) return {agent.answer(m, sNMP_PDU_REPORT, 1, kUnknownEngine)};
    // This Report is authenticated and carries boots 3 and time 500, from which the engine
    // corrects itself before it sends again.
    if (i == 1) return {agent.answer(m, sNMP_PDU_REPORT, 2, kNotInTime)};
    return {agent.answer(m, sNMP_PDU_RESPONSE, 3, kSysDescr)};
  });
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.pdu.get_type(), sNMP_PDU_RESPONSE);
  EXPECT_EQ(r.target.get_engine_id(), OctetStr(kEngine));
  ASSERT_EQ(r.sent.size(), 3u);
  mpv3::Parsed probe, second, third;
  ASSERT_EQ(mpv3::parse(r.sent[0], probe), ber::Error::none);
  ASSERT_EQ(mpv3::parse(r.sent[1], second), ber::Error::none);
  ASSERT_EQ(mpv3::parse(r.sent[2], third), ber::Error::none);
  EXPECT_EQ(probe.flags, 0x04);
  EXPECT_TRUE(probe.engine_id.empty() && probe.user_name.empty());
  EXPECT_EQ(second.flags, 0x07);
  // The discovery Report said 0 and 0, as report_time is not set, so the first real request still
  // goes out with boots 0.
  EXPECT_EQ(second.boots, 0u);
  EXPECT_EQ(third.boots, 3u);
  // At least 500 and not exactly, since the engine may add the time that has passed since it
  // learned the value.
  EXPECT_GE(third.time, 500u);
  EXPECT_NE(probe.msg_id, second.msg_id);
  EXPECT_NE(std::vector(second.priv_params.begin(), second.priv_params.end()),
            std::vector(third.priv_params.begin(), third.priv_params.end()));  // a fresh salt
}

// As net-snmp's tools do, the boots and time of the discovery Report are
// taken, so that the request after it is in time: two datagrams, not three.
// A Report that says them wrong costs only the third.
TEST(V3Request, TheDiscoveryReportsTimeIsTaken) {
  struct Case {
    const char* what;
    std::pair<std::uint32_t, std::uint32_t> reported;
    std::size_t datagrams;
  };
  const Case cases[] = {
      {"the engine's own", {3, 500}, 2},
      {"a stale one", {2, 40}, 3},
      {"one past the end of boots", {2147483647u, 0}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Agent agent;
    agent.report_time = c.reported;
    const RunResult r = run([&](const Bytes& req, int i) -> std::vector<Bytes> {
      const auto m = agent.read(req);
      if (i == 0) return {agent.answer(m, sNMP_PDU_REPORT, 1, kUnknownEngine)};
      mpv3::Parsed p;
      EXPECT_EQ(mpv3::parse(req, p), ber::Error::none);
      // The agent's side of the time window: boots must be equal and the time at most 150 s
      // behind. With the reported 3 and 500 the request passes at once, while a reported boots of
      // 2 fails here and costs a third datagram.
      if (p.boots != agent.boots || p.time + 150 < agent.time) return {agent.answer(m, sNMP_PDU_REPORT, 2, kNotInTime)};
      return {agent.answer(m, sNMP_PDU_RESPONSE, 3, kSysDescr)};
    });
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.pdu.get_type(), sNMP_PDU_RESPONSE);
    EXPECT_EQ(r.sent.size(), c.datagrams);
  }
}

TEST(V3Request, OddAndHostileAnswers) {
  Agent agent;
  // The discovery step is always answered properly; `reply` answers the real request.
  using Reply = std::function<std::vector<Bytes>(const mpv3::Received&)>;
  struct Case {
    const char* name;
    Reply reply;
    int status;
    unsigned short type;  // of the Pdu handed back when status is 0
    const char* oid;
  };
  // Sound BER, a SEQUENCE holding only the INTEGER 3, but far from a whole message.
  const Bytes noise = codec_test::hex("30 03 02 01 03");
  const Case cases[] = {
      {"garbage first, then the answer",
       [&](const auto& m) {
         Bytes cut = agent.answer(m, sNMP_PDU_RESPONSE, 3, kSysDescr);
         cut.resize(cut.size() / 2);
         // Four datagrams for one request. The first three cannot be read and must be skipped
         // without ending the wait, so that the fourth still counts.
         return std::vector<Bytes>{noise, cut, Bytes(4096, 0x30), agent.answer(m, sNMP_PDU_RESPONSE, 3, kSysDescr)};
       },
       0, sNMP_PDU_RESPONSE, kSysDescr},
      {"unknown user report (unauthenticated)",
       [&](const auto& m) { return std::vector<Bytes>{agent.answer(m, sNMP_PDU_REPORT, 1, kUnknownUser)}; }, 0,
       sNMP_PDU_REPORT, kUnknownUser},
      {"report with request id 0",
       [&](const auto& m) {
         // The two zeros are the msgID delta and the request ID. A Report is matched by msgID, so
         // a request ID of 0 does not stop it from being taken.
         return std::vector<Bytes>{agent.answer(m, sNMP_PDU_REPORT, 1, kUnknownUser, 0, 0)};
       },
       0, sNMP_PDU_REPORT, kUnknownUser},
      {"wrong digest is dropped",
       [&](const auto& m) {
         Bytes b = agent.answer(m, sNMP_PDU_RESPONSE, 3, kSysDescr);
         mpv3::Parsed p;
         EXPECT_EQ(mpv3::parse(b, p), ber::Error::none);
         // One changed bit makes the digest wrong. The message is dropped and the wait runs to its
         // end, so a bad answer gives a timeout and not an error of its own.
         b[p.auth_params_offset] ^= 1;
         return std::vector<Bytes>{b};
       },
       SNMP_CLASS_TIMEOUT, 0, nullptr},
      {"another msgID, same request id",
       [&](const auto& m) {
         // Here the msgID is off by one and ends the request with a status. In the next case the
         // msgID is right but the request ID is not, and the answer is dropped instead.
         return std::vector<Bytes>{agent.answer(m, sNMP_PDU_RESPONSE, 3, kSysDescr, 1)};
       },
       SNMPv3_MP_UNKNOWN_PDU_HANDLERS, 0, nullptr},
      {"another request id is dropped",
       [&](const auto& m) {
         return std::vector<Bytes>{
             agent.answer(m, sNMP_PDU_RESPONSE, 3, kSysDescr, 0, m.scoped.pdu.get_request_id() + 1)};
       },
       SNMP_CLASS_TIMEOUT, 0, nullptr},
      {"response at a lower level",
       [&](const auto& m) { return std::vector<Bytes>{agent.answer(m, sNMP_PDU_RESPONSE, 2, kSysDescr)}; },
       SNMPv3_MP_MATCH_ERROR, 0, nullptr},
      {"bindings that cannot be read",
       [&](const auto& m) {
         // Level 1 has neither digest nor encryption, so the bytes can be edited after encoding.
         Bytes b = agent.answer(m, sNMP_PDU_RESPONSE, 1, kSysDescr);
         EXPECT_EQ(b[b.size() - 3], 0x41);  // the plaintext ends in Counter32 1: make it BITS
         // The last three bytes are 41 01 01, which are tag, length and value, so index size - 3
         // is the tag. Expecting a parse error and not a match error shows that the bindings are
         // read before the level is compared.
         b[b.size() - 3] = 0x03;
         return std::vector<Bytes>{b};
       },
       SNMPv3_MP_PARSE_ERROR, 0, nullptr},
      {"a GET is not an answer",
       [&](const auto& m) { return std::vector<Bytes>{agent.answer(m, sNMP_PDU_GET, 3, kSysDescr)}; },
       SNMP_CLASS_TIMEOUT, 0, nullptr},
      {"unauthenticated report naming any other object is dropped",
       [&](const auto& m) { return std::vector<Bytes>{agent.answer(m, sNMP_PDU_REPORT, 1, kSysName, 0, 0, "")}; },
       SNMP_CLASS_TIMEOUT, 0, nullptr},
      {"the wait goes on after a forged report",
       [&](const auto& m) {
         // None of the three reports names a counter the engine accepts without authentication.
         // Each must be dropped without using up the wait, so that the real answer behind them is
         // still found.
         return std::vector<Bytes>{agent.answer(m, sNMP_PDU_REPORT, 1, kSysName, 0, 0, ""),
                                   agent.answer(m, sNMP_PDU_REPORT, 1, "1.3.6.1.6.3.15.1.1.7.0", 0, 0, ""),
                                   agent.answer(m, sNMP_PDU_REPORT, 1, "1.3.6.1.6.3.11.2.1.4.0", 0, 0, ""),
                                   agent.answer(m, sNMP_PDU_RESPONSE, 3, kSysDescr)};
       },
       0, sNMP_PDU_RESPONSE, kSysDescr},
      {"a forged counter report, then the authenticated answer, which wins",
       [&](const auto& m) {
         // Unlike the reports of the case before, this one names an accepted counter. It is kept
         // aside and gives way to an authenticated answer.
         return std::vector<Bytes>{agent.answer(m, sNMP_PDU_REPORT, 1, kUnknownUser, 0, 0, ""),
                                   agent.answer(m, sNMP_PDU_RESPONSE, 3, kSysDescr)};
       },
       0, sNMP_PDU_RESPONSE, kSysDescr},
      {"unauthenticated snmpInvalidMsgs report",
       [&](const auto& m) {
         return std::vector<Bytes>{agent.answer(m, sNMP_PDU_REPORT, 1, "1.3.6.1.6.3.11.2.1.2.0", 0, 0, "")};
       },
       0, sNMP_PDU_REPORT, "1.3.6.1.6.3.11.2.1.2.0"},
      {"unauthenticated usmStatsDecryptionErrors report, without its instance",
       [&](const auto& m) {
         return std::vector<Bytes>{agent.answer(m, sNMP_PDU_REPORT, 1, "1.3.6.1.6.3.15.1.1.6", 0, 0, "")};
       },
       0, sNMP_PDU_REPORT, "1.3.6.1.6.3.15.1.1.6"},
      {"an authenticated report is taken whatever it names",
       [&](const auto& m) { return std::vector<Bytes>{agent.answer(m, sNMP_PDU_REPORT, 3, kSysName)}; }, 0,
       sNMP_PDU_REPORT, kSysName},
      {"second unknown-engine report comes back",
       [&](const auto& m) { return std::vector<Bytes>{agent.answer(m, sNMP_PDU_REPORT, 1, kUnknownEngine)}; }, 0,
       sNMP_PDU_REPORT, kUnknownEngine},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RunResult r = run([&](const Bytes& req, int i) -> std::vector<Bytes> {
      const auto m = agent.read(req);
      // Discovery happens once per request. In the last case the real request gets this same
      // Report again, and it is handed to the caller, so an agent that keeps sending it cannot
      // hold the engine in a loop.
      if (i == 0) return {agent.answer(m, sNMP_PDU_REPORT, 1, kUnknownEngine)};
      return c.reply(m);
    });
    EXPECT_EQ(r.status, c.status) << Snmp::error_msg(r.status);
    if (c.status == 0) {
      EXPECT_EQ(r.pdu.get_type(), c.type);
      EXPECT_EQ(first_oid(r.pdu), c.oid);
    }
  }
}

TEST(V3Request, AnUnauthenticatedCounterReportIsTakenOnlyAfterTheTimeOut) {
  // Kept aside while the request waits for an authenticated answer, through
  // its resend; only then is the first such report handed back.
  Agent agent;
  const RunResult r = run([&](const Bytes& req, int i) -> std::vector<Bytes> {
    const auto m = agent.read(req);
    if (i == 0) return {agent.answer(m, sNMP_PDU_REPORT, 1, kUnknownEngine)};
    // Two different counters show which report was kept: datagram 1 gets the unknown user and the
    // resend another one, and the result must name the former.
    return {agent.answer(m, sNMP_PDU_REPORT, 1, i == 1 ? kUnknownUser : "1.3.6.1.6.3.15.1.1.5.0", 0, 0, "")};
  });
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.pdu.get_type(), sNMP_PDU_REPORT);
  EXPECT_EQ(first_oid(r.pdu), kUnknownUser);
  EXPECT_EQ(r.sent.size(), 3u) << "the probe, the request and its resend";
}

TEST(V3Request, AnsweringTheProbeWithAResponseIsAMatchError) {
  Agent agent;
  const RunResult r = run([&](const Bytes& req, int) -> std::vector<Bytes> {
    // The msgID and request ID both fit the probe, so the type alone is at fault: a probe can only
    // be answered by a Report.
    return {agent.answer(agent.read(req), sNMP_PDU_RESPONSE, 1, kSysDescr, 0, -1, "")};
  });
  EXPECT_EQ(r.status, SNMPv3_MP_MATCH_ERROR);
}

TEST(V3Request, LocalSecurityProblemsStopBeforeTheRequest) {
  Agent agent;
  const auto script = [&](const Bytes& req, int) -> std::vector<Bytes> {
    return {agent.answer(agent.read(req), sNMP_PDU_REPORT, 1, kUnknownEngine)};
  };
  // Level 2 is asked for a user without an auth protocol. Keys depend on the engine ID, so this
  // comes out only after the probe has been answered.
  const RunResult no_auth = run(script, 2, SNMP_AUTHPROTOCOL_NONE);
  EXPECT_EQ(no_auth.status, SNMPv3_USM_UNSUPPORTED_SECURITY_LEVEL);
  EXPECT_EQ(no_auth.sent.size(), 1u);  // only the probe
  const RunResult bad_proto = run(script, 2, 12);
  EXPECT_EQ(bad_proto.status, SNMPv3_USM_UNKNOWN_SECURITY_NAME);
  // Each extra binding takes 29 bytes: 23 for the OID, 2 for its header, 2 for the null and 2 for
  // the sequence. 200 of them add 5800 bytes, more than the engine agrees to build.
  const RunResult too_big = run(script, 3, SNMP_AUTHPROTOCOL_HMACSHA, 200);
  EXPECT_EQ(too_big.status, SNMPv3_MP_BUILD_ERROR);
  EXPECT_STREQ(Snmp::error_msg(too_big.status), "SNMPv3: Build error");
}

// Requests side by side on one session share its discovery: the first one
// finds the engine (its probe and its report are phases of that request
// alone), the next go out at once with the engine's ID and time, and their
// answers find them by msgID whatever their order.
TEST(V3Request, RequestsSideBySideShareTheDiscovery) {
  int st = 0;
  v3MP mp(OctetStr(""), 0, st);
  ASSERT_EQ(st, SNMPv3_MP_OK);
  mp.get_usm()->add_usm_user(OctetStr(kUser), OctetStr(kUser), SNMP_AUTHPROTOCOL_HMACSHA, SNMP_PRIVPROTOCOL_AES128,
                             OctetStr("alice-auth-pass"), OctetStr("alice-priv-pass"));
  Agent agent;
  // Requests are kept so that a later step can answer an earlier one.
  std::vector<Bytes> held;
  FakeTransport t(FakeTransport::from_agent([&](const Bytes& req, int i) -> std::vector<Bytes> {
    held.push_back(req);
    if (i == 0) return {agent.answer(agent.read(req), sNMP_PDU_REPORT, 1, kUnknownEngine)};
    if (i == 1) return {agent.answer(agent.read(req), sNMP_PDU_RESPONSE, 3, kSysDescr)};
    // Datagram 2 gets no answer when it arrives. Both answers come with datagram 3, the later
    // request's first, so matching by order of sending would mix them up.
    if (i == 3) {
      return {agent.answer(agent.read(held[3]), sNMP_PDU_RESPONSE, 3, kSysName),
              agent.answer(agent.read(held[2]), sNMP_PDU_RESPONSE, 3, kSysDescr)};
    }
    return {};
  }));
  SessionContext s{t, [&t] { return t.now; }, mp.impl()};
  UTarget target(UdpAddress("127.0.0.1/1161"));
  target.set_security_name(OctetStr(kUser));
  Flights flights;
  const auto request = [] {
    Pdu pdu = get_pdu(0, sNMP_PDU_GETNEXT);
    pdu.set_security_level(3);
    return pdu;
  };
  // start() returns the number that the finished event carries in e.request. The target must stay
  // alive, as the engine ID found is written back to it.
  const std::uint64_t first = flights.start(s, request(), target, sNMP_PDU_GETNEXT, 0, 0);
  RequestEvent e = flights.wait(s, std::chrono::milliseconds(5000));
  ASSERT_EQ(e.kind, RequestEvent::Kind::done);
  EXPECT_EQ(e.request, first);
  EXPECT_EQ(e.status, 0);
  EXPECT_EQ(e.pdu.get_type(), sNMP_PDU_RESPONSE);
  EXPECT_EQ(target.get_engine_id(), OctetStr(kEngine));

  // Both are started before anything is waited for, so that they are under way together.
  const std::uint64_t second = flights.start(s, request(), target, sNMP_PDU_GETNEXT, 0, 0);
  const std::uint64_t third = flights.start(s, request(), target, sNMP_PDU_GETNEXT, 0, 0);
  // The third is expected first because its answer is queued first, and the OID proves that each
  // request got its own answer.
  for (const auto& [id, oid] : {std::pair{third, kSysName}, std::pair{second, kSysDescr}}) {
    e = flights.wait(s, std::chrono::milliseconds(5000));
    ASSERT_EQ(e.kind, RequestEvent::Kind::done);
    EXPECT_EQ(e.request, id);
    EXPECT_EQ(e.status, 0);
    EXPECT_EQ(first_oid(e.pdu), oid);
  }
  ASSERT_EQ(t.sent.size(), 4u) << "one probe for the three";
  // Datagrams 0 and 1 are the probe and the first request. These two carry the right boots
  // straight away, learned from the authenticated answer to the first.
  for (std::size_t i = 2; i < 4; ++i) {
    mpv3::Parsed p;
    ASSERT_EQ(mpv3::parse(t.sent[i], p), ber::Error::none);
    EXPECT_EQ(p.flags, 0x07);
    EXPECT_EQ(p.boots, agent.boots);
  }
}

}  // namespace
