// The request engine over a fake transport and clock: which datagrams count as
// the answer, resends, time-outs, and the checks made before anything is sent.
#include <optional>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <memory>
#include <iterator>

#include "codec_bytes.h"
#include "fake_transport.h"
#include "message.h"
#include "flights.h"
#include "session.h"
#include "snmp/cancel.h"
#include "snmp/ip.h"
#include "snmp/snmp_pp.h"
#include "transport.h"

using namespace snmp;
using namespace snmp::detail;
using codec_test::Bytes;
using snmp_test::FakeTransport;
using snmp_test::Incoming;
using snmp_test::kAgent;

namespace {


Pdu decode_request(const Bytes& request) {
  Pdu pdu;
  std::int32_t version = 0;
  std::span<const std::uint8_t> community;
  // EXPECT and not ASSERT, because an ASSERT may only be used in a function returning void. After
  // a failed decode the Pdu is still returned, and the caller's own checks have to notice it.
  EXPECT_EQ(decode_community_message(request, version, community, pdu), ber::Error::none);
  return pdu;
}

// A response to the request: its id (plus `id_offset`), the given error-status
// and the requested OID with an OCTET STRING "ok", under the request's
// community unless another is given.
Bytes response_to(const Bytes& request, std::int32_t id_offset = 0, std::int32_t error_status = 0,
                  unsigned short type = sNMP_PDU_RESPONSE, std::int32_t version = kWireVersion2c,
                  std::optional<Bytes> other_community = std::nullopt) {
  std::int32_t request_version = 0;
  std::span<const std::uint8_t> request_community;
  Pdu ignored;
  (void)decode_community_message(request, request_version, request_community, ignored);
  // The community is copied out of the span into bytes of its own. Echoing it matters: an answer
  // under another community is ignored, so a script without this would only ever cause time-outs.
  const Bytes community = other_community ? *other_community : Bytes(request_community.begin(), request_community.end());
  const Pdu req = decode_request(request);
  Pdu resp;
  // An answer needs some OID even when the request has no bindings, and [0] on an empty list would
  // be out of bounds; 1.3 stands in.
  Vb vb(req.vbs().empty() ? Oid("1.3") : req.vbs()[0].get_oid());
  vb.set_octets(sNMP_SYNTAX::OCTETS, {'o', 'k'});
  resp += vb;
  resp.set_type(type);
  // Any offset but 0 makes an answer to a request that was not sent by this call, while the rest
  // of the datagram stays right. That isolates the request id as the reason for ignoring it.
  resp.set_request_id(req.get_request_id() + id_offset);
  resp.set_error_status(error_status);
  // An error points at binding 1, the only one in the answer, as SNMP counts bindings from 1.
  // Without an error the index is 0.
  resp.set_error_index(error_status != 0 ? 1 : 0);
  return encode_community_message(version, community, resp, false);
}

// The same answer with its "ok" value tagged BITS (03), which no answer may
// hold: the binding cannot be read.
Bytes unreadable(Bytes answer) {
  // The whole encoded value is searched for: tag 04, length 2, then the two letters. Changing just
  // the tag keeps all the lengths right, so the message, its community and its request id still
  // read and only the binding fails.
  const Bytes ok{0x04, 0x02, 'o', 'k'};
  const auto at = std::search(answer.begin(), answer.end(), ok.begin(), ok.end());
  EXPECT_NE(at, answer.end());
  // The check above does not end the function when it fails, so this test keeps the write from
  // going past the end of the answer.
  if (at != answer.end()) *at = 0x03;
  return answer;
}

// The address and port equal kAgent, which is where the scripts' datagrams come from by default,
// so those pass the peer check. One retry means two sends when nothing counts as an answer.
CTarget agent_target(int retries = 1) {
  CTarget t(UdpAddress("127.0.0.1/1161"));
  t.set_version(version2c);
  t.set_retry(retries);
  // The unit is hundredths of a second: 100 is 1000 ms for each send. With the default single
  // retry a silent agent costs 2000 ms of the fake's clock.
  t.set_timeout(100);
  return t;
}

Pdu one_binding() {
  Pdu pdu;
  pdu += Vb(Oid("1.3.6.1.2.1.1.1.0"));
  return pdu;
}

// Runs one request to its end and returns its status. The Pdu and the target are passed by
// reference because the engine writes to both: the answer or the sent fields into the Pdu, a
// default port into the target.
int run(FakeTransport& fake, Pdu& pdu, SnmpTarget& target, unsigned short type = sNMP_PDU_GET, int nr = 0,
        int mr = 0) {
  // The clock captures the fake by reference, since receive() moves `now` forward as it waits. A
  // copied value would stand still and the engine would never see its deadline pass.
  SessionContext session{fake, [&fake] { return fake.now; }};
  return run_request(session, pdu, target, type, nr, mr);
}

}  // namespace

// The agent target allows one resend, so the number of sends tells how a datagram was judged: 1
// means it settled the request, 2 means it was ignored and the request was repeated. A wrong
// datagram followed by the right one must still end with 1 send, so being ignored must not use up
// the attempt.
TEST(Session, WhichDatagramIsTheAnswer) {
  using R = std::vector<Incoming>;
  struct Case {
    const char* name;
    // Called at every send with the bytes sent and a send number counted from 0, so `i == 1` is
    // the first resend. It returns the datagrams that then wait to be received, in order.
    FakeTransport::Script script;
    int status;
    std::size_t sends;
  } cases[] = {
      {"answer at once", [](const Bytes& q, int) { return R{{response_to(q)}}; }, 0, 1},
      {"silence", [](const Bytes&, int) { return R{}; }, SNMP_CLASS_TIMEOUT, 2},
      {"answer to the resend only", [](const Bytes& q, int i) { return i == 1 ? R{{response_to(q)}} : R{}; }, 0, 2},
      {"answer from another port",
       [](const Bytes& q, int) { return R{{response_to(q), Endpoint{{127, 0, 0, 1}, 1162}}}; }, SNMP_CLASS_TIMEOUT, 2},
      {"answer from another address",
       [](const Bytes& q, int) { return R{{response_to(q), Endpoint{{127, 0, 0, 2}, 1161}}}; }, SNMP_CLASS_TIMEOUT, 2},
      // The agent's address in its IPv4-mapped IPv6 form is the agent; ::1 is another host.
      {"answer from the agent's mapped address",
       [](const Bytes& q, int) {
         return R{{response_to(q), Endpoint{*snmp::IpAddress::from_text("::ffff:127.0.0.1"), 1161}}};
       },
       0, 1},
      {"answer from ::1",
       [](const Bytes& q, int) { return R{{response_to(q), Endpoint{*snmp::IpAddress::from_text("::1"), 1161}}}; },
       SNMP_CLASS_TIMEOUT, 2},
      {"another request id, then the right one",
       [](const Bytes& q, int) { return R{{response_to(q, 1)}, {response_to(q)}}; }, 0, 1},
      {"another request id only", [](const Bytes& q, int) { return R{{response_to(q, 1)}}; }, SNMP_CLASS_TIMEOUT, 2},
      {"larger than the buffer", [](const Bytes& q, int) { return R{{response_to(q), kAgent, true}}; },
       SNMP_CLASS_TIMEOUT, 2},
      {"garbage, then the answer", [](const Bytes& q, int) { return R{{Bytes{0x30, 0x03, 0x01}}, {response_to(q)}}; },
       0, 1},
      {"truncated answer",
       [](const Bytes& q, int) {
         Bytes r = response_to(q);
         // The outer length now promises one byte more than the datagram has. Such a message
         // cannot be matched to a request and is ignored, unlike unreadable bindings under the
         // right id and community, which end the request at once.
         r.pop_back();
         return R{{r}};
       },
       SNMP_CLASS_TIMEOUT, 2},
      {"a GetRequest instead of a response",
       [](const Bytes& q, int) { return R{{response_to(q, 0, 0, sNMP_PDU_GET)}}; }, SNMP_CLASS_TIMEOUT, 2},
      {"a report over v2c", [](const Bytes& q, int) { return R{{response_to(q, 0, 0, sNMP_PDU_REPORT)}}; },
       SNMP_CLASS_TIMEOUT, 2},
      {"the answer twice", [](const Bytes& q, int) { return R{{response_to(q)}, {response_to(q)}}; }, 0, 1},
      {"error-status noSuchName", [](const Bytes& q, int) { return R{{response_to(q, 0, 2)}}; }, 2, 1},
      {"error-status out of range", [](const Bytes& q, int) { return R{{response_to(q, 0, 1405)}}; }, 1405, 1},
      // An answer of another version answers nothing this request sent.
      {"an SNMPv1 answer", [](const Bytes& q, int) { return R{{response_to(q, 0, 0, sNMP_PDU_RESPONSE, 0)}}; },
       SNMP_CLASS_TIMEOUT, 2},
      {"an answer of version 3, then the right one",
       [](const Bytes& q, int) { return R{{response_to(q, 0, 0, sNMP_PDU_RESPONSE, 3)}, {response_to(q)}}; }, 0, 1},
      // Nor does one with another community than the request's.
      {"another community, then the right one",
       [](const Bytes& q, int) {
         // The request id, version and sender are all right here, so the community is the only
         // thing that can rule the first datagram out.
         return R{{response_to(q, 0, 0, sNMP_PDU_RESPONSE, kWireVersion2c, Bytes{'p', 'r', 'i', 'v'})},
                  {response_to(q)}};
       },
       0, 1},
      {"another community only",
       [](const Bytes& q, int) {
         return R{{response_to(q, 0, 0, sNMP_PDU_RESPONSE, kWireVersion2c, Bytes{'p', 'u', 'b'})}};
       },
       SNMP_CLASS_TIMEOUT, 2},
      // Our answer, but unreadable: no resend can mend it.
      {"bindings that do not read", [](const Bytes& q, int) { return R{{unreadable(response_to(q))}}; },
       SNMPv3_MP_PARSE_ERROR, 1},
      {"unreadable bindings under another request id",
       [](const Bytes& q, int) { return R{{unreadable(response_to(q, 1))}}; }, SNMP_CLASS_TIMEOUT, 2},
      {"unreadable bindings in another version",
       [](const Bytes& q, int) { return R{{unreadable(response_to(q, 0, 0, sNMP_PDU_RESPONSE, 0))}}; },
       SNMP_CLASS_TIMEOUT, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeTransport fake(c.script);
    Pdu pdu = one_binding();
    CTarget target = agent_target();
    const auto start = fake.now;
    EXPECT_EQ(run(fake, pdu, target), c.status);
    // An ASSERT, because the loop below compares with sent[0]. With the same bytes the resend also
    // has the same request id, so an answer to either send fits.
    ASSERT_EQ(fake.sent.size(), c.sends);
    for (const Bytes& s : fake.sent) EXPECT_EQ(s, fake.sent[0]) << "a resend repeats the bytes";
    for (const Endpoint& to : fake.sent_to) EXPECT_EQ(to, kAgent);
    // These two outcomes bring no answer that can be used, so the Pdu must still be the request.
    // Every other case falls to the else branch, where the answer has replaced it.
    if (c.status == SNMP_CLASS_TIMEOUT || c.status == SNMPv3_MP_PARSE_ERROR) {
      // A time-out waits both times; an unreadable answer not at all.
      EXPECT_EQ(fake.now - start, std::chrono::milliseconds(c.status == SNMP_CLASS_TIMEOUT ? 2000 : 0));
      EXPECT_EQ(pdu.get_type(), sNMP_PDU_GET) << "the Pdu keeps the request's changes";
    } else {
      EXPECT_EQ(pdu.get_type(), sNMP_PDU_RESPONSE);
      // The status returned and the answer's error-status are one number. Even 1405 is passed on
      // as it came, so a caller cannot assume that a positive status is a known SNMP error.
      EXPECT_EQ(pdu.get_error_status(), c.status);
      ASSERT_EQ(pdu.get_vb_count(), 1);
      EXPECT_EQ(pdu.vbs()[0].get_printable_value(), "ok");
    }
  }
}

// Retries count the sends after the first one, and each send waits the full time-out with no
// growth between them. With 250 hundredths that gives 2.5 s for 0 retries, 5 s for 1 and 10 s for
// 3.
TEST(Session, RetriesAndTimeout) {
  for (int retries : {0, 1, 3}) {
    SCOPED_TRACE(retries);
    FakeTransport fake([](const Bytes&, int) { return std::vector<Incoming>{}; });
    Pdu pdu = one_binding();
    CTarget target = agent_target(retries);
    target.set_timeout(250);
    EXPECT_EQ(run(fake, pdu, target), SNMP_CLASS_TIMEOUT);
    EXPECT_EQ(fake.sent.size(), static_cast<std::size_t>(retries + 1));
    // The fake's clock begins at the default time point, so subtracting that gives all the time
    // spent waiting.
    EXPECT_EQ(fake.now - std::chrono::steady_clock::time_point{}, std::chrono::milliseconds(2500 * (retries + 1)));
  }
}

TEST(Session, ChecksBeforeSending) {
  // Derived straight from SnmpTarget, it has neither a community nor a security name, so the
  // engine has nothing to put in the message and must refuse it.
  struct PlainTarget : SnmpTarget {
    explicit PlainTarget(const UdpAddress& a) : SnmpTarget(a) {}
  };
  struct Case {
    const char* name;
    // Each case builds its own Pdu and target, because what is wrong lies in one of them. Only the
    // transport is shared with the loop, which looks at what was sent.
    std::function<int(FakeTransport&)> call;
    int status;
  } cases[] = {
      {"invalid Pdu",
       [](FakeTransport& f) {
         Pdu pdu;
         // "x" is no OID, so the binding is invalid and makes the Pdu invalid. The result of
         // set_vblist is dropped on purpose: what counts is that the engine refuses the Pdu later.
         const Vb bad[] = {Vb(Oid("x"))};
         (void)pdu.set_vblist(bad, 1);
         CTarget t = agent_target();
         return run(f, pdu, t);
       },
       SNMP_CLASS_INVALID_PDU},
      {"target without an address",
       [](FakeTransport& f) {
         Pdu pdu = one_binding();
         CTarget t;
         return run(f, pdu, t);
       },
       SNMP_CLASS_INVALID_TARGET},
      {"target with an invalid address",
       [](FakeTransport& f) {
         Pdu pdu = one_binding();
         CTarget t(UdpAddress("10..0.0.1"));
         t.set_version(version2c);
         return run(f, pdu, t);
       },
       SNMP_CLASS_INVALID_TARGET},
      {"plain SnmpTarget",
       [](FakeTransport& f) {
         Pdu pdu = one_binding();
         PlainTarget t(UdpAddress("127.0.0.1/1161"));
         return run(f, pdu, t);
       },
       SNMP_CLASS_INVALID_TARGET},
      {"CTarget set to version 3",
       [](FakeTransport& f) {
         Pdu pdu = one_binding();
         CTarget t = agent_target();
         // A CTarget holds communities, while version 3 needs a security name and level. The
         // mismatch is found from the target's kind and version before any encoding.
         t.set_version(version3);
         return run(f, pdu, t);
       },
       SNMP_CLASS_INVALID_TARGET},
      {"UTarget for v2c with the USM model",
       [](FakeTransport& f) {
         Pdu pdu = one_binding();
         UTarget t(UdpAddress("127.0.0.1/1161"));
         t.set_version(version2c);
         return run(f, pdu, t);
       },
       SNMP_CLASS_INVALID_TARGET},
      {"UTarget for v1 with the v2c model",
       [](FakeTransport& f) {
         Pdu pdu = one_binding();
         UTarget t(UdpAddress("127.0.0.1/1161"));
         t.set_version(version1);
         // For a UTarget the security model has to fit the version. The v2c model is accepted with
         // version2c in a later test, so here it is version1 that makes the pair wrong.
         t.set_security_model(SNMP_SECURITY_MODEL_V2);
         return run(f, pdu, t);
       },
       SNMP_CLASS_INVALID_TARGET},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // This agent would answer properly, so a check that was left out would show as status 0 and a
    // recorded send, not as a time-out that might be mistaken for a refusal.
    FakeTransport fake([](const Bytes& q, int) { return std::vector<Incoming>{{response_to(q)}}; });
    EXPECT_EQ(c.call(fake), c.status);
    EXPECT_TRUE(fake.sent.empty());
  }
}

TEST(Session, MissingPortBecomes161InTheCallersTarget) {
  FakeTransport fake([](const Bytes&, int) { return std::vector<Incoming>{}; });
  Pdu pdu = one_binding();
  CTarget target(UdpAddress("127.0.0.1"));
  target.set_version(version2c);
  target.set_timeout(1);
  EXPECT_EQ(run(fake, pdu, target), SNMP_CLASS_TIMEOUT);
  ASSERT_FALSE(fake.sent_to.empty());
  EXPECT_EQ(fake.sent_to[0].port, 161);
  // The port is filled in on the caller's own target, not on a copy. A target used again later
  // therefore already carries 161.
  EXPECT_EQ(target.get_address().get_port(), 161);
}

// A GetBulk has no error fields: non-repeaters and max-repetitions travel in the places of
// error-status and error-index. That is why one pair of expected values serves all types, and why
// `0, 10` in a GetBulk row reads as status 0 and index 10.
TEST(Session, RequestFieldsOnTheWire) {
  struct Case {
    const char* name;
    snmp_version version;
    unsigned short type;
    int nr, mr;
    // A plain Get sends this number on, as the row with 2 shows, whereas a GetBulk writes its
    // non-repeaters over it. A change that clears the field for Get would alter the bytes sent.
    std::int32_t old_status;  // left in the Pdu by an earlier answer
    unsigned short wire_type;
    std::int32_t wire_status, wire_index;
  } cases[] = {
      {"v2c Get", version2c, sNMP_PDU_GET, 0, 0, 0, sNMP_PDU_GET, 0, 0},
      {"v2c GetNext", version2c, sNMP_PDU_GETNEXT, 0, 0, 0, sNMP_PDU_GETNEXT, 0, 0},
      {"v2c GetBulk", version2c, sNMP_PDU_GETBULK, 0, 10, 0, sNMP_PDU_GETBULK, 0, 10},
      {"v2c GetBulk negative numbers", version2c, sNMP_PDU_GETBULK, -1, -2, 0, sNMP_PDU_GETBULK, -1, -2},
      {"v1 GetBulk goes as GetNext", version1, sNMP_PDU_GETBULK, 0, 10, 0, sNMP_PDU_GETNEXT, 0, 0},
      {"reused Pdu: Get sends the old error-status", version2c, sNMP_PDU_GET, 0, 0, 2, sNMP_PDU_GET, 2, 0},
      {"reused Pdu: GetBulk overwrites it", version2c, sNMP_PDU_GETBULK, 0, 10, 2, sNMP_PDU_GETBULK, 0, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeTransport fake([](const Bytes&, int) { return std::vector<Incoming>{}; });
    Pdu pdu = one_binding();
    // A binding with a real value is needed here: the first one is NULL already and could not show
    // that values are removed from requests that only read.
    Vb valued(Oid("1.3.6.1.2.1.1.5.0"));
    valued.set_int32(5);
    pdu += valued;
    pdu.set_error_status(c.old_status);
    // Set to 1 in every case, though no row expects 1 on the wire. The old index is thus shown to
    // be replaced, by 0 or by max-repetitions, even where the old status is sent.
    pdu.set_error_index(1);
    CTarget target = agent_target(0);
    target.set_version(c.version);
    target.set_readcommunity(OctetStr("secret"));
    // Silence is wanted: an answer would replace the Pdu, and the comparison of the caller's Pdu
    // with the wire at the end would be lost.
    EXPECT_EQ(run(fake, pdu, target, c.type, c.nr, c.mr), SNMP_CLASS_TIMEOUT);
    ASSERT_EQ(fake.sent.size(), 1u);
    Pdu wire;
    std::int32_t version = -1;
    std::span<const std::uint8_t> community;
    ASSERT_EQ(decode_community_message(fake.sent[0], version, community, wire), ber::Error::none);
    // The wire numbers are one behind the names: 0 stands for SNMPv1 and 1 for SNMPv2c.
    EXPECT_EQ(version, c.version == version1 ? 0 : 1);
    EXPECT_EQ(std::string(community.begin(), community.end()), "secret");
    EXPECT_EQ(wire.get_type(), c.wire_type);
    EXPECT_EQ(wire.get_error_status(), c.wire_status);
    EXPECT_EQ(wire.get_error_index(), c.wire_index);
    EXPECT_GT(wire.get_request_id(), 0);
    ASSERT_EQ(wire.get_vb_count(), 2);
    for (const Vb& vb : wire.vbs()) EXPECT_EQ(vb.get_syntax(), sNMP_SYNTAX::NULL_) << "requests carry NULL values";
    // The caller's Pdu holds what was sent.
    EXPECT_EQ(pdu.get_request_id(), wire.get_request_id());
    EXPECT_EQ(pdu.get_error_status(), c.wire_status);
    EXPECT_EQ(pdu.get_error_index(), c.wire_index);
  }
}

// A SetRequest carries the values themselves, error-status 0 and the write
// community, over SNMPv1 and SNMPv2c; the answer's error-status and index come back.
TEST(Session, SetRequestOnTheWire) {
  for (const snmp_version version : {version1, version2c}) {
    SCOPED_TRACE(version == version1 ? "v1" : "v2c");
    // The agent refuses it, answering in the request's own version.
    FakeTransport fake([version](const Bytes& q, int) {
      // The answer starts as a copy of the request, which gives it the right request id and the
      // same bindings. Only the type and the error fields are changed.
      Pdu answer = decode_request(q);
      answer.set_type(sNMP_PDU_RESPONSE);
      answer.set_error_status(17);
      answer.set_error_index(1);
      // Fixed here instead of copied from the request. If the engine sent the Set under the read
      // community, this answer would not match and the run would end in a time-out instead of 17.
      const Bytes community{'w', 'r', 'i', 't', 'e', 'r'};
      return std::vector<Incoming>{{encode_community_message(version == version1 ? kWireVersion1 : kWireVersion2c,
                                                             community, answer, false)}};
    });
    Pdu pdu;
    Vb text(Oid("1.3.6.1.2.1.1.4.0"));
    text.set_octets(sNMP_SYNTAX::OCTETS, {'o', 'p', 's'});
    Vb number(Oid("1.3.6.1.2.1.2.2.1.7.1"));
    number.set_int32(2);
    Vb ticks(Oid("1.3.6.1.4.1.99999.3.0"));
    ticks.set_uint32(sNMP_SYNTAX::TIMETICKS, 500);
    pdu += text;
    pdu += number;
    pdu += ticks;
    pdu.set_error_status(5);  // left by an earlier answer: never sent in a Set
    CTarget target = agent_target(0);
    target.set_version(version);
    // The two communities differ so that a mix-up shows: with equal ones the check on the wire
    // would pass whichever was used.
    target.set_readcommunity(OctetStr("reader"));
    target.set_writecommunity(OctetStr("writer"));
    EXPECT_EQ(run(fake, pdu, target, sNMP_PDU_SET), 17);
    ASSERT_EQ(fake.sent.size(), 1u);
    Pdu wire;
    std::int32_t wire_version = -1;
    std::span<const std::uint8_t> community;
    ASSERT_EQ(decode_community_message(fake.sent[0], wire_version, community, wire), ber::Error::none);
    EXPECT_EQ(wire_version, version == version1 ? 0 : 1);
    EXPECT_EQ(std::string(community.begin(), community.end()), "writer");
    EXPECT_EQ(wire.get_type(), sNMP_PDU_SET);
    EXPECT_EQ(wire.get_error_status(), 0);
    EXPECT_EQ(wire.get_error_index(), 0);
    ASSERT_EQ(wire.get_vb_count(), 3);
    EXPECT_EQ(wire.vbs()[0].get_printable_value(), "ops");
    // The syntax is checked as well as the text, because 2 would print the same as a Gauge, and an
    // agent refuses a Set whose type does not fit the object.
    EXPECT_EQ(wire.vbs()[1].get_syntax(), sNMP_SYNTAX::INT32);
    EXPECT_EQ(wire.vbs()[1].get_printable_value(), "2");
    EXPECT_EQ(wire.vbs()[2].get_syntax(), sNMP_SYNTAX::TIMETICKS);
    // The answer replaced the Pdu: its error-status and index are the agent's.
    EXPECT_EQ(pdu.get_type(), sNMP_PDU_RESPONSE);
    EXPECT_EQ(pdu.get_error_status(), 17);
    EXPECT_EQ(pdu.get_error_index(), 1);
  }
}

TEST(Session, RequestLargerThanTheBufferIsTooBig) {
  FakeTransport fake([](const Bytes& q, int) { return std::vector<Incoming>{{response_to(q)}}; });
  Pdu pdu;
  // Each binding takes 22 bytes: 16 of OID content, 2 for its header, 2 for the NULL and 2 for the
  // enclosing sequence. The 300 of them come to 6600 bytes, so the message is refused while being
  // built and nothing reaches the transport.
  for (int i = 0; i < 300; ++i) pdu += Vb(Oid("1.3.6.1.4.1.99999.1.1.1.1.1.1.1.1"));
  CTarget target = agent_target();
  EXPECT_EQ(run(fake, pdu, target), SNMP_ERROR_TOO_BIG);
  EXPECT_TRUE(fake.sent.empty());
}

TEST(Session, UTargetOverV2cSendsTheSecurityNameAsCommunity) {
  FakeTransport fake([](const Bytes& q, int) { return std::vector<Incoming>{{response_to(q)}}; });
  Pdu pdu = one_binding();
  UTarget target(UdpAddress("127.0.0.1/1161"));
  target.set_version(version2c);
  // Needed for the request to go out at all: a UTarget left with its USM model is refused for v2c.
  // With this model the security name takes the role of the community.
  target.set_security_model(SNMP_SECURITY_MODEL_V2);
  target.set_security_name(OctetStr("private"));
  EXPECT_EQ(run(fake, pdu, target), 0);
  std::int32_t version = -1;
  std::span<const std::uint8_t> community;
  Pdu wire;
  ASSERT_EQ(decode_community_message(fake.sent.at(0), version, community, wire), ber::Error::none);
  EXPECT_EQ(std::string(community.begin(), community.end()), "private");
}

TEST(Session, RequestIdsAreFreshAndPositive) {
  std::int32_t previous = 0;
  // Past several of the batches the numbers are drawn in.
  for (int i = 0; i < 200; ++i) {
    std::int32_t id = 0;
    ASSERT_TRUE(new_request_id(id));
    EXPECT_GT(id, 0);
    // The largest 32-bit signed value is excluded along with 0 and the negative numbers, so the
    // lowest id is 1 and the highest 2147483646.
    EXPECT_LT(id, 0x7FFFFFFF);
    // Compares with the id just before and no further back. `previous` starts at 0, which no id
    // may be, so the first round passes this check as well.
    EXPECT_NE(id, previous);
    previous = id;
  }
}

// Request ids are drawn in batches kept in memory, and fork() copies that memory. The child must
// notice that it is another process and draw afresh, or both would send the same ids and could
// take each other's answers.
TEST(Session, AForkedChildDrawsOtherIdsThanItsParent) {
  std::int32_t id = 0;
  ASSERT_TRUE(new_request_id(id));  // the parent's batch is drawn now
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::int32_t ids[8] = {};
    // Results are ignored in the child, since a failed test assertion there would be recorded only
    // in the child's copy of the test state. The parent judges by the bytes that arrive.
    for (auto& i : ids) (void)new_request_id(i);
    const bool sent = ::write(fds[1], ids, sizeof ids) == static_cast<ssize_t>(sizeof ids);
    ::_exit(sent ? 0 : 1);
  }
  ::close(fds[1]);
  std::int32_t theirs[8] = {};
  std::size_t got = 0;
  // A read from a pipe may return less than was asked for, so it goes on until all 32 bytes are in
  // or the end is reached. The end can only be seen because the parent closed its own writing side
  // first.
  for (ssize_t n; got < sizeof theirs && (n = ::read(fds[0], reinterpret_cast<char*>(theirs) + got,
                                                     sizeof theirs - got)) > 0;) {
    got += static_cast<std::size_t>(n);
  }
  ::close(fds[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_EQ(got, sizeof theirs);
  std::int32_t ours[8] = {};
  // Drawn after the fork, so these come from what was left of the parent's batch, the very numbers
  // an inherited copy would have given the child.
  for (auto& i : ours) ASSERT_TRUE(new_request_id(i));
  // A batch inherited by the child would give it the parent's next numbers.
  EXPECT_FALSE(std::equal(std::begin(ours), std::end(ours), std::begin(theirs)));
  EXPECT_NE(ours[0], theirs[0]);
}

// ---------------------------------------------------------------- requests side by side

namespace {

Pdu bulk_after(const char* oid) {
  Pdu pdu;
  pdu += Vb(Oid(oid));
  return pdu;
}

// Tells the answers apart by OID, since response_to repeats the OID that was asked for. An empty
// Pdu gives an empty string rather than a read past the end.
std::string first_oid_of(const Pdu& pdu) { return pdu.vbs().empty() ? "" : pdu.vbs()[0].get_printable_oid(); }

}  // namespace

// Answers find their requests by request id, whatever their order; a stray
// answer and one for a request that timed out are told apart.
TEST(Flights, AnswersFindTheirRequestsInAnyOrder) {
  std::vector<Bytes> held;
  FakeTransport fake([&](const Bytes& request, int send_index) {
    held.push_back(request);
    std::vector<Incoming> in;
    // Nothing is answered until the third send; then four datagrams are queued together, the stray
    // one first and the answers from last to first. Matching by order of arrival would go wrong at
    // once.
    if (send_index == 2) {
      in.push_back({response_to(held[1], 7)});  // an id nobody asked with
      for (int i = 2; i >= 0; --i) in.push_back({response_to(held[static_cast<std::size_t>(i)])});
    }
    return in;
  });
  SessionContext session{fake, [&fake] { return fake.now; }};
  CTarget target = agent_target();
  Flights flights;
  const char* oids[] = {"1.3.6.1.2.1.1", "1.3.6.1.2.1.2", "1.3.6.1.2.1.4"};
  std::vector<std::uint64_t> ids;
  // The number returned is the caller's handle, which later comes back in each event as `request`.
  // It is kept in the order of the OIDs, so ids[i] and oids[i] belong together.
  for (const char* oid : oids) ids.push_back(flights.start(session, bulk_after(oid), target, sNMP_PDU_GETBULK, 0, 10));
  // All four datagrams are already queued by now, yet three requests still wait: start() only
  // sends, and answers are taken in by wait().
  EXPECT_EQ(flights.waiting(), 3u);
  // Counts down because the script answers in that order. The stray datagram is passed over inside
  // the first wait() and gives no event of its own.
  for (int i = 2; i >= 0; --i) {
    const RequestEvent e = flights.wait(session, std::chrono::milliseconds(5000));
    ASSERT_EQ(e.kind, RequestEvent::Kind::done);
    EXPECT_EQ(e.status, 0);
    EXPECT_EQ(e.request, ids[static_cast<std::size_t>(i)]);
    EXPECT_EQ(first_oid_of(e.pdu), oids[i]);
    EXPECT_GT(e.bytes, 0u);
  }
  EXPECT_EQ(flights.waiting(), 0u);
  EXPECT_EQ(flights.wait(session, std::chrono::milliseconds(5000)).kind, RequestEvent::Kind::idle);
  // Each went out once, as a GetBulk with its own numbers.
  ASSERT_EQ(fake.sent.size(), 3u);
  EXPECT_EQ(decode_request(fake.sent[0]).get_type(), sNMP_PDU_GETBULK);
  // The error-index place holds the max-repetitions of a GetBulk, here the 10 given to start().
  EXPECT_EQ(decode_request(fake.sent[0]).get_error_index(), 10);
}

// Nothing is resent on its own: a time-out is told, the request stays (a
// late answer is taken), and the caller resends, gives up or forgets it.
TEST(Flights, ATimeOutIsToldAndTheCallerDecides) {
  std::vector<Bytes> held;
  FakeTransport fake([&](const Bytes& request, int send_index) {
    held.push_back(request);
    std::vector<Incoming> in;
    // The first request's answer comes only with the second request's send.
    if (send_index == 1) in.push_back({response_to(held[0])});
    return in;
  });
  SessionContext session{fake, [&fake] { return fake.now; }};
  CTarget target = agent_target();
  Flights flights;
  const std::uint64_t first = flights.start(session, bulk_after("1.3.6.1.2.1.1"), target, sNMP_PDU_GETNEXT, 0, 0);
  const auto started = fake.now;
  RequestEvent e = flights.wait(session, std::chrono::milliseconds(60000));
  ASSERT_EQ(e.kind, RequestEvent::Kind::timed_out);
  EXPECT_EQ(e.request, first);
  // The wait was allowed 60 s but returned after 1 s, the request's own time-out. The bound given
  // to wait() is a limit, not a time that is always used up.
  EXPECT_EQ(fake.now - started, std::chrono::milliseconds(1000));
  // A request whose time-out has been told no longer counts as waiting, although it is still known
  // and can be answered. A count of 0 therefore does not mean that every request is finished.
  EXPECT_EQ(flights.waiting(), 0u);
  EXPECT_EQ(fake.sent.size(), 1u);

  // This is send number 1, which makes the script queue the answer to the first request. The
  // second one is under way when that late answer is read.
  const std::uint64_t second = flights.start(session, bulk_after("1.3.6.1.2.1.2"), target, sNMP_PDU_GETNEXT, 0, 0);
  e = flights.wait(session, std::chrono::milliseconds(60000));
  ASSERT_EQ(e.kind, RequestEvent::Kind::done);
  EXPECT_EQ(e.request, first);  // late, and still taken
  EXPECT_EQ(e.status, 0);

  // The second is never answered: resent once, then given up.
  e = flights.wait(session, std::chrono::milliseconds(60000));
  ASSERT_EQ(e.kind, RequestEvent::Kind::timed_out);
  flights.resend(session, second);
  // The first request, the second and this resend make three. The engine added none itself, so
  // retries set in the target play no part here.
  EXPECT_EQ(fake.sent.size(), 3u);
  EXPECT_EQ(fake.sent[2], fake.sent[1]);  // the same bytes, the same id
  e = flights.wait(session, std::chrono::milliseconds(60000));
  ASSERT_EQ(e.kind, RequestEvent::Kind::timed_out);
  // Giving up does not drop the request silently: the next wait() reports it as done with the
  // time-out status. A caller can thus finish its bookkeeping in one place, unlike with forget(),
  // after which no event comes.
  flights.give_up(session, second);
  e = flights.wait(session, std::chrono::milliseconds(60000));
  ASSERT_EQ(e.kind, RequestEvent::Kind::done);
  EXPECT_EQ(e.request, second);
  EXPECT_EQ(e.status, SNMP_CLASS_TIMEOUT);

  // A forgotten request is never heard of again; with nothing left, a wait
  // is idle at once.
  const std::uint64_t third = flights.start(session, bulk_after("1.3.6.1.2.1.4"), target, sNMP_PDU_GETNEXT, 0, 0);
  flights.forget(third);
  const auto before = fake.now;
  EXPECT_EQ(flights.wait(session, std::chrono::milliseconds(60000)).kind, RequestEvent::Kind::idle);
  // The clock standing still shows that no deadline was waited for. If the forgotten request were
  // still held, the fake would have moved its time forward.
  EXPECT_EQ(fake.now, before);
}

// A request that cannot go is over at once; after Stop nothing more is sent.
TEST(Flights, RefusedRequestsAndStop) {
  FakeTransport fake([](const Bytes&, int) { return std::vector<Incoming>{}; });
  const std::shared_ptr<Cancel> cancel = Cancel::make();
  ASSERT_NE(cancel, nullptr);
  // The session takes the cancel object as a plain pointer, so the shared_ptr above has to live as
  // long as the session is used.
  SessionContext session{fake, [&fake] { return fake.now; }, nullptr, cancel.get()};
  CTarget target = agent_target();
  Flights flights;
  CTarget nowhere{UdpAddress("not an address")};
  // A refused request still gets a handle, and its status arrives through wait() like that of any
  // other. Callers need no separate path for a start that failed.
  const std::uint64_t invalid = flights.start(session, bulk_after("1.3.6.1.2.1.1"), nowhere, sNMP_PDU_GETNEXT, 0, 0);
  RequestEvent e = flights.wait(session, std::chrono::milliseconds(100));
  ASSERT_EQ(e.kind, RequestEvent::Kind::done);
  EXPECT_EQ(e.request, invalid);
  EXPECT_EQ(e.status, SNMP_CLASS_INVALID_TARGET);
  EXPECT_TRUE(fake.sent.empty());

  // Sent before the trigger, and it is the one datagram counted at the end.
  const std::uint64_t waiting = flights.start(session, bulk_after("1.3.6.1.2.1.1"), target, sNMP_PDU_GETNEXT, 0, 0);
  cancel->trigger();
  // The stop is reported for the wait as a whole and does not finish the request, which can still
  // be named in a call afterwards.
  EXPECT_EQ(flights.wait(session, std::chrono::milliseconds(100)).kind, RequestEvent::Kind::stopped);
  // After the stop a resend puts nothing on the wire. It closes the request instead, and the next
  // wait() tells this as done with the shutdown status, ahead of reporting the stop again.
  flights.resend(session, waiting);
  e = flights.wait(session, std::chrono::milliseconds(100));
  ASSERT_EQ(e.kind, RequestEvent::Kind::done);
  EXPECT_EQ(e.status, SNMP_CLASS_SHUTDOWN);
  EXPECT_EQ(fake.sent.size(), 1u);
}
