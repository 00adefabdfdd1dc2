// The responder that serves a snapshot on 127.0.0.1, asked through the
// engine's own session: what it answers, what it refuses and what it leaves
// unanswered; and the display of snapshot values.
#include <gtest/gtest.h>

#include "replay/bindings.h"
#include "replay/compare_view.h"
#include "replay/responder.h"
#include "snmp/snmp.h"

namespace {

using snapshot::Binding;
using snapshot::Type;

// The OIDs rise with i, so the bindings are appended in OID order from 1.3.6.1.4.1.99999.1.1.0 to
// 1.3.6.1.4.1.99999.1.count.0. Each value is one letter repeated 1000 times: i = 1 gives 'b', i =
// 26 wraps round to 'a'.
snapshot::Snapshot long_strings(int count) {
  snapshot::Snapshot s;
  for (int i = 1; i <= count; ++i) {
    Binding b;
    b.oid = {1, 3, 6, 1, 4, 1, 99999, 1, static_cast<std::uint32_t>(i), 0};
    b.type = Type::kOctetString;
    b.bytes = std::string(1000, static_cast<char>('a' + i % 26));
    s.bindings.push_back(b);
  }
  return s;
}

class ResponderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    responder_ = replay::Responder::start(long_strings(200), error);
    ASSERT_NE(responder_, nullptr) << error;
    // The port is read back from the running responder and joined to the address in SNMP++'s
    // "address/port" form.
    target_.set_address(snmp::UdpAddress(("127.0.0.1/" + std::to_string(responder_->port())).c_str()));
    target_.set_version(snmp::version2c);
    target_.set_retry(0);
    // SNMP++ counts this in hundredths of a second. With no retry, a request that gets no answer
    // fails after half a second.
    target_.set_timeout(50);
    target_.set_readcommunity(snmp::OctetStr(responder_->community().c_str()));
    target_.set_writecommunity(snmp::OctetStr(responder_->community().c_str()));
  }
  snmp::Pdu request(const char* oid) {
    snmp::Pdu pdu;
    pdu += snmp::Vb(snmp::Oid(oid));
    return pdu;
  }
  std::unique_ptr<replay::Responder> responder_;
  snmp::CTarget target_;
};

TEST_F(ResponderTest, BulkAnswerFitsOneDatagram) {
  int status = 0;
  snmp::Snmp session(status);
  ASSERT_EQ(status, 0);
  snmp::Pdu pdu = request("1.3.6.1.4.1.99999");
  // 200 strings of 1000 bytes do not fit: fewer repetitions come back.
  ASSERT_EQ(session.get_bulk(pdu, target_, 0, 200), 0);
  // The upper bound follows from UDP: a datagram over IPv4 carries at most 65507 bytes, and 66
  // strings of 1000 bytes would already be 66000. The lower bound catches an answer that is cut
  // far too short.
  EXPECT_GT(pdu.get_vb_count(), 10);
  EXPECT_LT(pdu.get_vb_count(), 66);
  snmp::Vb first;
  ASSERT_TRUE(pdu.get_vb(first, 0));
  EXPECT_EQ(first.get_printable_oid(), "1.3.6.1.4.1.99999.1.1.0");
}

TEST_F(ResponderTest, GetNextPastTheEndAndGetOfWhatIsNotThere) {
  int status = 0;
  snmp::Snmp session(status);
  // This is the last OID of the snapshot. SNMPv2c reports the end inside the binding, so the call
  // itself still returns 0 and the syntax has to be looked at.
  snmp::Pdu pdu = request("1.3.6.1.4.1.99999.1.200.0");
  ASSERT_EQ(session.get_next(pdu, target_), 0);
  snmp::Vb vb;
  ASSERT_TRUE(pdu.get_vb(vb, 0));
  EXPECT_EQ(vb.get_syntax(), snmp::sNMP_SYNTAX::ENDOFMIBVIEW);
  // Object 1.5 is in the snapshot with instance 0, so asking for instance 1 gives noSuchInstance.
  // The snapshot holds nothing under 1.3.6.1.2.1.1.5, which gives noSuchObject below.
  pdu = request("1.3.6.1.4.1.99999.1.5.1");
  ASSERT_EQ(session.get(pdu, target_), 0);
  ASSERT_TRUE(pdu.get_vb(vb, 0));
  EXPECT_EQ(vb.get_syntax(), snmp::sNMP_SYNTAX::NOSUCHINSTANCE);
  pdu = request("1.3.6.1.2.1.1.5.0");
  ASSERT_EQ(session.get(pdu, target_), 0);
  ASSERT_TRUE(pdu.get_vb(vb, 0));
  EXPECT_EQ(vb.get_syntax(), snmp::sNMP_SYNTAX::NOSUCHOBJECT);
}

TEST_F(ResponderTest, OtherCommunitiesGetNoAnswer) {
  int status = 0;
  snmp::Snmp session(status);
  target_.set_readcommunity(snmp::OctetStr("public"));
  snmp::Pdu pdu = request("1.3.6.1.4.1.99999.1.1.0");
  EXPECT_EQ(session.get(pdu, target_), -5);  // timed out
  // The count shows that the time-out came from the responder's silence and not from a lost
  // answer.
  EXPECT_EQ(responder_->answered(), 0u);
  EXPECT_EQ(responder_->community().rfind("snapshot-", 0), 0u);
  EXPECT_EQ(responder_->community().size(), 41u);
}

TEST(DisplayTest, OneLineForEveryValue) {
  Binding dump;
  dump.oid = {1, 3, 6, 1, 2, 1, 2, 2, 1, 6, 2};
  dump.type = Type::kOctetString;
  // The length must be given: the first byte is zero and would otherwise end the text at once.
  dump.bytes = std::string("\x00\x1a\xff", 3);
  EXPECT_EQ(replay::display_value(dump), "00 1A FF");
  Binding text = dump;
  text.bytes = "two\r\nlines";
  EXPECT_EQ(replay::display_value(text), "two\\r\\nlines");
  Binding ticks = dump;
  ticks.type = Type::kTimeTicks;
  // TimeTicks are hundredths of a second: 17280000 / 100 = 172800 seconds, which is two days.
  ticks.number = 17280000;
  EXPECT_EQ(replay::display_value(ticks), "2 days, 0:00:00.00");

  snapshot::Difference d;
  d.kind = snapshot::Difference::Kind::kChanged;
  d.oid = {1, 3, 6, 1, 2, 1, 1, 4, 0};
  d.first = text;
  d.second = dump;
  // With no definitions loaded, the line falls back to the numeric OID and the plain label
  // "Value".
  const mib::Store empty;
  EXPECT_EQ(replay::difference_line(empty, d), "~ 1.3.6.1.2.1.1.4.0  Value = two\\r\\nlines -> 00 1A FF\n");
  // A comma and quotes force the field into quotes with the inner ones doubled. The other value
  // needs none, since its line break is already written as \\r\\n.
  d.second.bytes = "a,\"b\"";
  d.second.type = Type::kOctetString;
  EXPECT_EQ(replay::differences_csv(empty, {d}),
            "change,object,oid,first,second\r\nchanged,1.3.6.1.2.1.1.4.0,1.3.6.1.2.1.1.4.0,two\\r\\nlines,\"a,\"\"b\"\"\"\r\n");
}

}  // namespace
