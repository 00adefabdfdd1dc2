// The BER reader and writer, the PDU codec and the community message, on
// crafted bytes. Every malformed input must end in a status: never a crash,
// never an allocation sized by the peer.
#include <gtest/gtest.h>

#include <limits>

#include "ber.h"
#include "codec_bytes.h"
#include "message.h"
#include "pdu_codec.h"

using namespace codec_test;
using snmp::ber::Error;

namespace {

// Feeds hand-built BER to the decoder and checks the status, the Pdu and the printed values, then
// checks the writer against exact bytes. decode() runs a whole community message through the
// codec, while with_value and with_oid put one element under test into an otherwise valid message,
// so a failure points at that element. Broken framing, header fields or names must fail the
// message, but a value that doesn't fit its type stays in the Pdu, marked as malformed. The later
// tests drive Reader and Writer directly and finish with a Pdu encoded and decoded again.
struct Decoded {
  Error error = Error::none;
  snmp::Pdu pdu;
};

// Version and community are dropped, so the result holds just the status and the Pdu. Callers pass
// temporary datagrams and look at the Pdu after those are gone, which means the decoded values may
// not refer back to the datagram.
Decoded decode(const Bytes& datagram) {
  Decoded d;
  std::int32_t version = -1;
  std::span<const std::uint8_t> community;
  d.error = snmp::detail::decode_community_message(datagram, version, community, d.pdu);
  return d;
}

Bytes with_value(const Bytes& value_tlv) { return v2c_message(varbind(sys_descr_oid(), value_tlv)); }
Bytes with_oid(const Bytes& oid_tlv) { return v2c_message(varbind(oid_tlv, hex("05 00"))); }

// The first octet 2B is 43 = 1 * 40 + 3 and holds two arcs, which is why the loop starts at 2. 128
// arcs give 127 content octets and still a one-octet length; 129 arcs give 128 and the length 81
// 80.
Bytes oid_of_arcs(std::size_t arcs) {  // 1.3 followed by arcs-2 arcs of 1
  Bytes c{0x2B};
  for (std::size_t i = 2; i < arcs; ++i) c.push_back(1);
  return tlv(0x06, c);
}

}  // namespace

TEST(Codec, MalformedMessagesEndInAReason) {
  const Bytes good = with_value(hex("04 03 61 62 63"));
  Bytes long_length = good;  // 30 85 00 00 00 00 LL: five length octets
  long_length.erase(long_length.begin() + 1);
  // The length value stays right and only its form is wrong. The message has 44 octets, so the
  // short length 2A (42) becomes 85 00 00 00 00 2A, and the decoder must refuse the count of five
  // octets rather than the value.
  long_length.insert(long_length.begin() + 1, {0x85, 0, 0, 0, 0, static_cast<std::uint8_t>(good.size() - 2)});
  Bytes trailing = good;
  // The outer length isn't raised, so the message inside is complete and the extra octet lies
  // after it.
  trailing.push_back(0x00);

  // Each input is meant to break one rule, and the expected error names the first one met. For the
  // arc of 2^32, 90 80 80 80 00 carries 16 in its top group, and 16 * 2^28 is 2^32, one more than
  // an arc may be. An empty INTEGER is an error here because it is the request id; as the value of
  // a binding it would be kept and marked.
  struct Case {
    const char* name;
    Bytes bytes;
    Error error;
  } cases[] = {
      {"empty datagram", {}, Error::truncated},
      {"tag only", hex("30"), Error::truncated},
      {"outer length past the end", hex("30 05 02 01 01"), Error::truncated},
      {"four length octets past the end", hex("30 84 7F FF FF FF 02 01 01"), Error::truncated},
      {"long form length octets missing", hex("30 82 01"), Error::truncated},
      {"more than four length octets", long_length, Error::long_length},
      {"indefinite length", hex("30 80 02 01 01 00 00"), Error::indefinite_length},
      {"multi-octet tag", with_value(hex("5F 81 01 00")), Error::high_tag},
      {"trailing bytes after the message", trailing, Error::trailing},
      {"version is not an INTEGER",
       tlv(0x30, cat({hex("04 01 01 04 00"), tlv(0xA2, hex("02 01 01 02 01 00 02 01 00 30 00"))})), Error::wrong_tag},
      {"empty INTEGER", v2c_message({}, 0xA2, hex("02 00")), Error::bad_integer},
      {"9-byte request id", v2c_message({}, 0xA2, hex("02 09 01 00 00 00 00 00 00 00 00")), Error::bad_integer},
      {"5-byte request id above 2^31-1", v2c_message({}, 0xA2, hex("02 05 00 80 00 00 00")), Error::bad_integer},
      {"not a PDU tag", v2c_message({}, 0xA9), Error::wrong_tag},
      {"missing error-index", tlv(0x30, cat({hex("02 01 01 04 00"), tlv(0xA2, hex("02 01 01 02 01 00 30 00"))})),
       Error::wrong_tag},
      {"bytes after the binding list",
       tlv(0x30, cat({hex("02 01 01 04 00"), tlv(0xA2, hex("02 01 01 02 01 00 02 01 00 30 00 05 00"))})),
       Error::trailing},
      {"varbind length past its list", v2c_message(hex("30 10 06 01 00")), Error::truncated},
      {"varbind is not a SEQUENCE", v2c_message(hex("31 03 06 01 00")), Error::wrong_tag},
      {"varbind without value", v2c_message(tlv(0x30, sys_descr_oid())), Error::truncated},
      {"extra bytes in a varbind", v2c_message(tlv(0x30, cat({sys_descr_oid(), hex("05 00 05 00")}))), Error::trailing},
      {"empty OID", with_oid(hex("06 00")), Error::bad_oid},
      {"129 sub-identifiers", with_oid(oid_of_arcs(129)), Error::bad_oid},
      {"arc of 2^32", with_oid(hex("06 06 2B 90 80 80 80 00")), Error::bad_oid},
      {"padded sub-identifier", with_oid(hex("06 03 2B 80 01")), Error::bad_oid},
      {"unfinished sub-identifier", with_oid(hex("06 02 2B 86")), Error::bad_oid},
      {"name is not an OID", v2c_message(varbind(hex("04 01 2B"), hex("05 00"))), Error::wrong_tag},
      {"BITS value", with_value(hex("03 02 00 80")), Error::bad_value},
      {"unknown value tag", with_value(hex("48 01 00")), Error::bad_value},
      {"constructed value", with_value(hex("30 03 02 01 01")), Error::bad_value},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SCOPED_TRACE(to_hex(c.bytes));
    snmp::Pdu pdu;
    // A marker that none of the messages carries: v2c_message defaults to 0x1234 and the
    // hand-written PDUs use 1. A decoder that filled the Pdu while reading would replace it, for
    // instance in the trailing octet case, where the whole message parses first.
    pdu.set_request_id(77);
    std::int32_t version = -1;
    std::span<const std::uint8_t> community;
    EXPECT_EQ(snmp::detail::decode_community_message(c.bytes, version, community, pdu), c.error)
        << snmp::ber::describe(c.error);
    EXPECT_EQ(pdu.get_request_id(), 77) << "a failed decode leaves the Pdu alone";
  }
}

TEST(Codec, EveryTruncationOfAGoodMessageFails) {
  const Bytes good = v2c_message(cat({varbind(sys_descr_oid(), hex("04 03 61 62 63")),
                                      varbind(hex("06 03 2B 06 01"), hex("43 04 01 02 03 04"))}));
  // Without this check the loop would also pass if the complete message were itself refused.
  ASSERT_EQ(decode(good).error, Error::none);
  // The full message has 57 octets and its outer length says 55, so no prefix from 0 to 56 octets
  // can hold what it announces. Which error comes back is left open.
  for (std::size_t n = 0; n < good.size(); ++n) {
    const Bytes cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n));
    EXPECT_NE(decode(cut).error, Error::none) << "prefix of " << n << " bytes";
  }
}

TEST(Codec, ValuesDecodeToTheirSyntaxAndText) {
  struct Case {
    const char* name;
    Bytes value;
    // The syntax after decoding, which can differ from the tag sent: 45 and 47 come back as 05
    // (NULL). A malformed value keeps its own tag, so a 3-byte IpAddress still reports 40.
    std::uint32_t syntax;
    // Compared exactly, with the padding and line end of the Opaque dump. TimeTicks 01 E2 40 is
    // 123456 hundredths, or 1234.56 seconds, printed as 0:20:34.56. For the OID 88 37 the first
    // sub-identifier is 8 * 128 + 55 = 1079, and taking off 80 gives 2.999.
    std::string text;
  } cases[] = {
      {"octets", hex("04 03 61 62 63"), 0x04, "abc"},
      {"negative INTEGER", hex("02 01 FF"), 0x02, "-1"},
      {"INTEGER min", hex("02 04 80 00 00 00"), 0x02, "-2147483648"},
      {"INTEGER with redundant sign octets", hex("02 06 FF FF FF FF FF FE"), 0x02, "-2"},
      {"9-byte INTEGER that is only padding", hex("02 09 00 00 00 00 00 00 00 00 05"), 0x02, "5"},
      {"INTEGER past 2^31-1 printed whole", hex("02 05 00 80 00 00 00"), 0x02, "2147483648"},
      {"INTEGER of 8 octets", hex("02 08 80 00 00 00 00 00 00 00"), 0x02, "-9223372036854775808"},
      {"Counter32 with leading 00", hex("41 05 00 FF FF FF FF"), 0x41, "4294967295"},
      {"Gauge32 read unsigned", hex("42 01 FF"), 0x42, "255"},
      {"TimeTicks", hex("43 03 01 E2 40"), 0x43, "0:20:34.56"},
      {"Counter64 max", hex("46 09 00 FF FF FF FF FF FF FF FF"), 0x46, "18446744073709551615"},
      {"OID value with the largest arc", hex("06 07 2B 8F FF FF FF 7F 00"), 0x06, "1.3.4294967295.0"},
      {"OID 2.x with big first sub-identifier", hex("06 02 88 37"), 0x06, "2.999"},
      {"IpAddress", hex("40 04 0A 00 00 01"), 0x40, "10.0.0.1"},
      {"Opaque", hex("44 02 9F 78"), 0x44, "  9F 78                                              .x\n"},
      {"NULL", hex("05 00"), 0x05, ""},
      {"NULL with stray contents", hex("05 01 00"), 0x05, ""},
      {"NsapAddress becomes NULL", hex("45 02 01 02"), 0x05, ""},
      {"UInteger32 becomes NULL", hex("47 01 05"), 0x05, ""},
      {"noSuchObject", hex("80 00"), 0x80, ""},
      {"noSuchInstance", hex("81 00"), 0x81, ""},
      {"endOfMibView with stray contents", hex("82 01 00"), 0x82, ""},
      // Contents that do not make their type: kept raw, and marked.
      {"IpAddress of 3 bytes", hex("40 03 C0 00 02"), 0x40, "[malformed IpAddress] C0 00 02"},
      {"IpAddress of 5 bytes", hex("40 05 01 02 03 04 05"), 0x40, "[malformed IpAddress] 01 02 03 04 05"},
      {"empty IpAddress", hex("40 00"), 0x40, "[malformed IpAddress]"},
      {"negative 9-byte INTEGER", hex("02 09 80 00 00 00 00 00 00 00 00"), 0x02,
       "[malformed INTEGER] 80 00 00 00 00 00 00 00 00"},
      {"9-byte INTEGER above 2^63-1", hex("02 09 00 80 00 00 00 00 00 00 00"), 0x02,
       "[malformed INTEGER] 00 80 00 00 00 00 00 00 00"},
      {"empty INTEGER", hex("02 00"), 0x02, "[malformed INTEGER]"},
      {"Counter32 above 2^32-1", hex("41 05 01 00 00 00 00"), 0x41, "[malformed Counter32] 01 00 00 00 00"},
      {"empty Gauge32", hex("42 00"), 0x42, "[malformed Gauge32]"},
      {"TimeTicks above 2^32-1", hex("43 06 00 01 00 00 00 00"), 0x43, "[malformed TimeTicks] 00 01 00 00 00 00"},
      {"Counter64 above 2^64-1", hex("46 09 01 00 00 00 00 00 00 00 00"), 0x46,
       "[malformed Counter64] 01 00 00 00 00 00 00 00 00"},
      {"OID value with arc overflow", hex("06 07 2B FF FF FF FF 7F 00"), 0x06,
       "[malformed OBJECT IDENTIFIER] 2B FF FF FF FF 7F 00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Decoded d = decode(with_value(c.value));
    // Holds for the malformed values too: contents that don't make their type are no decoding
    // error, and show up only in the text.
    ASSERT_EQ(d.error, Error::none) << snmp::ber::describe(d.error);
    ASSERT_EQ(d.pdu.get_vb_count(), 1);
    snmp::Vb vb;
    ASSERT_TRUE(d.pdu.get_vb(vb, 0));
    EXPECT_EQ(vb.get_printable_oid(), "1.3.6.1.2.1.1.1.0");
    EXPECT_EQ(vb.get_syntax(), c.syntax);
    EXPECT_EQ(vb.get_printable_value(), c.text);
  }
}

TEST(Codec, AValueThatDoesNotMakeItsTypeKeepsItsBindingAndTheOthers) {
  const Decoded d = decode(v2c_message(cat({varbind(sys_descr_oid(), hex("40 05 01 02 03 04 05")),
                                            varbind(hex("06 03 2B 06 01"), hex("02 01 07"))})));
  ASSERT_EQ(d.error, Error::none);
  ASSERT_EQ(d.pdu.get_vb_count(), 2);
  // The length 05 frames the value correctly, so the reader can step over it and find the second
  // binding even though an IpAddress needs four octets.
  EXPECT_TRUE(d.pdu.vbs()[0].malformed());
  EXPECT_EQ(d.pdu.vbs()[0].get_printable_oid(), "1.3.6.1.2.1.1.1.0");
  EXPECT_FALSE(d.pdu.vbs()[1].malformed());
  EXPECT_EQ(d.pdu.vbs()[1].get_printable_value(), "7");
  // A value set afterwards is an ordinary one again.
  snmp::Vb vb = d.pdu.vbs()[0];
  // Works on a copy, as d is const. The new value has to clear the mark along with the old octets.
  vb.set_int32(3);
  EXPECT_FALSE(vb.malformed());
  EXPECT_EQ(vb.get_printable_value(), "3");
}

TEST(Codec, OidLimits) {
  // The largest name accepted; the malformed table refuses 129 arcs.
  EXPECT_EQ(decode(with_oid(oid_of_arcs(128))).error, Error::none);
  EXPECT_EQ(decode(with_oid(hex("06 01 00"))).error, Error::none);  // 0.0
  // 8F FF FF FF 7F is 15 * 2^28 + (2^28 - 1) = 4294967295, the largest 32-bit arc.
  const Decoded d = decode(with_oid(hex("06 06 2B 8F FF FF FF 7F")));
  ASSERT_EQ(d.error, Error::none);
  EXPECT_EQ(d.pdu.vbs().at(0).get_printable_oid(), "1.3.4294967295");
  // First sub-identifier split (X.690 8.19.4).
  for (const auto& [first, text] : std::vector<std::pair<Bytes, std::string>>{
           {hex("06 01 27"), "0.39"}, {hex("06 01 28"), "1.0"}, {hex("06 01 4F"), "1.39"}, {hex("06 01 50"), "2.0"}}) {
    // Below 80 the first sub-identifier splits by 40, so 39 is 0.39, 40 is 1.0 and 79 is 1.39.
    // From 80 on the first arc is 2 and the rest is what exceeds 80. The status isn't asserted
    // here; at() throws if a failed decode left no binding.
    EXPECT_EQ(decode(with_oid(first)).pdu.vbs().at(0).get_printable_oid(), text);
  }
}

TEST(Codec, HeaderFieldsAndNegativeNumbers) {
  // The header integers are signed: FF is -1 and FF FF FF FE is -2. An empty binding list is valid
  // and gives a count of 0.
  const Decoded d = decode(v2c_message({}, 0xA2, hex("02 01 FF"), hex("02 01 05 02 04 FF FF FF FE")));
  ASSERT_EQ(d.error, Error::none);
  EXPECT_EQ(d.pdu.get_type(), 0xA2);
  EXPECT_EQ(d.pdu.get_request_id(), -1);
  EXPECT_EQ(d.pdu.get_error_status(), 5);
  EXPECT_EQ(d.pdu.get_error_index(), -2);
  EXPECT_EQ(d.pdu.get_vb_count(), 0);
}

TEST(Codec, NestingDepthIsBounded) {
  Bytes deep = hex("05 00");
  // Each round wraps what is there in one more SEQUENCE. 40 layers must exceed kMaxDepth, or the
  // walk below would reach the NULL and end with another error.
  for (int i = 0; i < 40; ++i) deep = tlv(0x30, deep);
  snmp::ber::Reader r(deep);
  int levels = 0;
  for (;;) {
    snmp::ber::Reader inner;
    if (!r.read_sequence(inner)) break;
    // Goes one level down. The depth has to travel with the copied Reader, as inner is new in each
    // round and could not count the levels otherwise.
    r = inner;
    ++levels;
  }
  EXPECT_EQ(levels, snmp::ber::kMaxDepth);
  // The error is found on the Reader whose read failed, not on inner.
  EXPECT_EQ(r.error(), Error::too_deep);
}

TEST(Codec, ReaderGettersMoveOnlyOnSuccess) {
  const Bytes b = hex("02 01 05 04 02 68 69");
  snmp::ber::Reader r(b);
  std::span<const std::uint8_t> s;
  EXPECT_FALSE(r.read_octets(s));
  EXPECT_EQ(r.error(), Error::wrong_tag);
  // All 7 octets are still unread, so the same element can be tried again with the right getter.
  // The earlier error doesn't block the reads that follow.
  EXPECT_EQ(r.remaining(), b.size());
  std::int32_t v = 0;
  EXPECT_TRUE(r.read_int32(v));
  EXPECT_EQ(v, 5);
  EXPECT_TRUE(r.read_octets(s));
  EXPECT_EQ(std::string(s.begin(), s.end()), "hi");
  EXPECT_TRUE(r.expect_end());
  // Nothing is left after expect_end, so a further read must fail rather than run past the buffer.
  EXPECT_FALSE(r.read_null());
  const Bytes null_with_contents = hex("05 01 00");
  snmp::ber::Reader rn(null_with_contents);
  // Stricter than the message decoder, which accepts 05 01 00 as a NULL value in a binding.
  EXPECT_FALSE(rn.read_null());
  EXPECT_EQ(rn.error(), Error::bad_null);

  std::int64_t big = 0;
  const Bytes b64 = hex("02 08 7F FF FF FF FF FF FF FF");
  snmp::ber::Reader r64(b64);
  EXPECT_TRUE(r64.read_int64(big));
  EXPECT_EQ(big, std::numeric_limits<std::int64_t>::max());
}

TEST(Codec, WriterEncodesShortestForms) {
  struct Case {
    const char* name;
    // A plain function pointer is enough because the lambdas capture nothing.
    void (*write)(snmp::ber::Writer&);
    // Shortest means no spare sign octet, but one where the sign would change: 128 needs 00 80,
    // since 80 alone is -128, and -129 is FF 7F. Unsigned types follow the same rule, so Counter32
    // max takes five octets. OIDs with fewer than two arcs are written as 06 01 00, because empty
    // contents would be refused on decoding.
    const char* expected;
  } cases[] = {
      {"0", [](snmp::ber::Writer& w) { w.add_int(0); }, "02 01 00"},
      {"127", [](snmp::ber::Writer& w) { w.add_int(127); }, "02 01 7F"},
      {"128", [](snmp::ber::Writer& w) { w.add_int(128); }, "02 02 00 80"},
      {"-1", [](snmp::ber::Writer& w) { w.add_int(-1); }, "02 01 FF"},
      {"-128", [](snmp::ber::Writer& w) { w.add_int(-128); }, "02 01 80"},
      {"-129", [](snmp::ber::Writer& w) { w.add_int(-129); }, "02 02 FF 7F"},
      {"int32 min", [](snmp::ber::Writer& w) { w.add_int(std::numeric_limits<std::int32_t>::min()); }, "02 04 80 00 00 00"},
      {"msgMaxSize", [](snmp::ber::Writer& w) { w.add_int(4096); }, "02 02 10 00"},
      {"Counter32 max", [](snmp::ber::Writer& w) { w.add_uint(0xFFFFFFFFu, 0x41); }, "41 05 00 FF FF FF FF"},
      {"TimeTicks 0", [](snmp::ber::Writer& w) { w.add_uint(0, 0x43); }, "43 01 00"},
      {"Counter64 max", [](snmp::ber::Writer& w) { w.add_uint(~0ull, 0x46); }, "46 09 00 FF FF FF FF FF FF FF FF"},
      {"OID 1.3.6.1", [](snmp::ber::Writer& w) { const std::uint32_t a[] = {1, 3, 6, 1}; w.add_oid(a); }, "06 03 2B 06 01"},
      {"empty OID", [](snmp::ber::Writer& w) { w.add_oid({}); }, "06 01 00"},
      {"one-arc OID", [](snmp::ber::Writer& w) { const std::uint32_t a[] = {1}; w.add_oid(a); }, "06 01 00"},
      {"OID 2.999.4294967295",
       [](snmp::ber::Writer& w) { const std::uint32_t a[] = {2, 999, 0xFFFFFFFFu}; w.add_oid(a); },
       "06 07 88 37 8F FF FF FF 7F"},
      {"NULL", [](snmp::ber::Writer& w) { w.add_null(); }, "05 00"},
      {"nested", [](snmp::ber::Writer& w) { w.begin(); w.begin(0xA0); w.add_null(); w.end(); w.end(); }, "30 04 A0 02 05 00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    snmp::ber::Writer w;
    c.write(w);
    EXPECT_EQ(to_hex(w.take()), to_hex(hex(c.expected)));
  }
}

TEST(Codec, WriterWidensNestedLengths) {
  // The sizes sit around the points where a length grows. With 125 octets the string takes 127, so
  // the inner length is still 7F while the outer one, 129, needs 81 81. With 126 the inner one
  // needs 81 80 as well. 300 takes two length octets (82 01 2C) and 70000 three (83 01 11 70).
  for (std::size_t n : {std::size_t{125}, std::size_t{126}, std::size_t{300}, std::size_t{70000}}) {
    SCOPED_TRACE(n);
    snmp::ber::Writer w;
    w.begin();
    w.begin();
    w.add_octets(Bytes(n, 0x41));
    w.end();
    w.end();
    const Bytes out = w.take();
    snmp::ber::Reader r(out), outer, inner;
    std::span<const std::uint8_t> s;
    ASSERT_TRUE(r.read_sequence(outer));
    // expect_end at both levels shows that each length covers its contents exactly: one too short
    // would leave octets behind, one too long would fail the read.
    ASSERT_TRUE(r.expect_end());
    ASSERT_TRUE(outer.read_sequence(inner));
    ASSERT_TRUE(outer.expect_end());
    ASSERT_TRUE(inner.read_octets(s));
    EXPECT_EQ(s.size(), n);
  }
}

TEST(Codec, GetBulkRequestBytes) {
  snmp::Pdu pdu;
  pdu += snmp::Vb(snmp::Oid("1.3.6.1.2.1.1"));
  pdu.set_type(snmp::sNMP_PDU_GETBULK);
  pdu.set_request_id(0x1234);
  pdu.set_error_status(0);
  // In a GETBULK the two error fields carry non-repeaters and max-repetitions, so 0 and 10 appear
  // as 02 01 00 and 02 01 0A.
  pdu.set_error_index(10);
  const Bytes community{'p', 'u', 'b', 'l', 'i', 'c'};
  const Bytes out = snmp::detail::encode_community_message(snmp::detail::kWireVersion2c, community, pdu, true);
  // The lengths build up from the inside: 8 octets of name and 2 of NULL make 0A, the list is 0C,
  // the PDU is 4 + 3 + 3 + 14 = 18 hex, and the message is 3 + 8 + 26 = 25 hex. The binding was
  // given no value and goes out as NULL.
  EXPECT_EQ(to_hex(out), to_hex(hex("30 25 02 01 01 04 06 70 75 62 6C 69 63 A5 18 02 02 12 34 02 01 00 02 01 0A"
                                    " 30 0C 30 0A 06 06 2B 06 01 02 01 01 05 00")));
}

TEST(Codec, PduRoundTripKeepsValues) {
  snmp::Pdu pdu;
  snmp::Vb a(snmp::Oid("1.3.6.1.2.1.1.3.0"));
  a.set_uint32(snmp::sNMP_SYNTAX::TIMETICKS, 123456);
  snmp::Vb b(snmp::Oid("1.3.6.1.2.1.1.2.0"));
  // The arc 8072 is above 127 and so spans two octets, BF 08.
  b.set_oid_value(snmp::Oid("1.3.6.1.4.1.8072.3.2.10"));
  snmp::Vb c(snmp::Oid("1.3.6.1.2.1.4.20.1.1.127.0.0.1"));
  c.set_ipaddress({127, 0, 0, 1});
  snmp::Vb d(snmp::Oid("1.3.6.1.2.1.31.1.1.1.6.1"));
  // 2^40 doesn't fit in 32 bits, so a counter cut to that width would come back as 0.
  d.set_counter64(1ull << 40);
  snmp::Vb e(snmp::Oid("1.3.6.1.2.1.2.2.1.1.1"));
  e.set_int32(-7);
  snmp::Vb f(snmp::Oid("1.3.6.1.2.1.1.9.1.2.1"));
  f.set_exception(snmp::sNMP_SYNTAX::ENDOFMIBVIEW);
  for (const auto& vb : {a, b, c, d, e, f}) pdu += vb;
  // endOfMibView is an answer from an agent, so the PDU holding it is a response.
  pdu.set_type(snmp::sNMP_PDU_RESPONSE);
  pdu.set_request_id(99);

  snmp::ber::Writer w;
  snmp::detail::encode_pdu(w, pdu, false);
  const Bytes bytes = w.take();
  snmp::ber::Reader r(bytes);
  snmp::Pdu back;
  ASSERT_EQ(snmp::detail::decode_pdu(r, back), Error::none);
  // decode_pdu must use up the whole PDU and leave its reader just behind it.
  EXPECT_TRUE(r.expect_end());
  EXPECT_EQ(back.get_type(), snmp::sNMP_PDU_RESPONSE);
  EXPECT_EQ(back.get_request_id(), 99);
  // Stops the test on a wrong count, since the loop indexes six bindings without a bounds check.
  ASSERT_EQ(back.get_vb_count(), 6);
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(back.vbs()[i].get_printable_oid(), pdu.vbs()[i].get_printable_oid());
    EXPECT_EQ(back.vbs()[i].get_syntax(), pdu.vbs()[i].get_syntax());
    // Text and syntax are compared with those of the source Pdu, so the order of the bindings
    // counts as well.
    EXPECT_EQ(back.vbs()[i].get_printable_value(), pdu.vbs()[i].get_printable_value());
  }
}
