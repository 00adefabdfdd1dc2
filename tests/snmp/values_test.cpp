// Oid, OctetStr, UdpAddress, Vb and Pdu as the workers see them, and the
// status texts of Snmp::error_msg.
#include <gtest/gtest.h>

#include "snmp/snmp_pp.h"

using namespace snmp;

// Dots only separate: empty parts between them are skipped, so "1..3" equals "1.3" and "..." is
// valid with no parts at all, while the empty string is invalid. A part may be at most 4294967295,
// and characters other than digits and dots, signs and spaces included, make the whole OID
// invalid. An invalid OID prints as an empty string.
TEST(OidText, ParsesDottedDecimal) {
  struct Case {
    const char* text;
    bool valid;
    const char* printable;
  } cases[] = {
      {"1.3.6.1.2.1.1.1.0", true, "1.3.6.1.2.1.1.1.0"},
      {".1.3", true, "1.3"},
      {"1.3.", true, "1.3"},
      {"1..3", true, "1.3"},
      {"...", true, ""},
      {"1", true, "1"},
      {"1.3.4294967295", true, "1.3.4294967295"},
      {"1.3.4294967296", false, ""},
      {"1.3.99999999999999999999", false, ""},
      {"", false, ""},
      {"1.3 .6", false, ""},
      {"1.-3", false, ""},
      {"1.3.a", false, ""},
      {"+1.3", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const Oid oid(c.text);
    EXPECT_EQ(oid.valid(), c.valid);
    EXPECT_EQ(oid.get_printable(), c.printable);
  }
  // The cast picks the const char* constructor, and a null pointer gives an invalid OID just as
  // bad text does.
  EXPECT_FALSE(Oid(static_cast<const char*>(nullptr)).valid());
  EXPECT_LT(Oid("1.3.6.1.2"), Oid("1.3.6.1.10"));  // numeric, not textual
}

// CR and LF count as text, but one tab, NUL or high byte turns the whole value into a hex dump. A
// dump row holds up to 16 bytes in hex, padded so that the text column lines up, with a dot for
// each byte that cannot be shown.
TEST(OctetStrText, PrintableOrHexDump) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    std::string printable;
  } cases[] = {
      {"empty", {}, ""},
      {"text with CR LF", {'a', '\r', '\n', 'b'}, "a\r\nb"},
      {"trailing NUL", {'a', 'b', 'c', 0}, "  61 62 63 00                                        abc.\n"},
      {"three bytes", {0x00, 0x41, 0x0A}, "  00 41 0A                                           .A.\n"},
      {"tab", {'\t'}, "  09                                                 .\n"},
      {"high byte", {0xE9}, "  E9                                                 .\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(OctetStr(c.bytes).get_printable(), c.printable);
  }
  std::vector<std::uint8_t> eighteen;
  // The range 0x30 to 0x41 gives 18 bytes: one full row of 16 and a second row of 2, which checks
  // the padding of a short last row.
  for (std::uint8_t b = 0x30; b <= 0x41; ++b) eighteen.push_back(b);
  eighteen[0] = 0x01;  // not printable, so the dump is used
  EXPECT_EQ(OctetStr(eighteen).get_printable(),
            "  01 31 32 33 34 35 36 37 38 39 3A 3B 3C 3D 3E 3F    .123456789:;<=>?\n"
            "  40 41                                              @A\n");
  // The constructor from a C string stops at the terminator, so no NUL byte gets in to force a
  // dump.
  EXPECT_EQ(OctetStr("public").get_printable(), "public");
  EXPECT_EQ(OctetStr(static_cast<const char*>(nullptr)).len(), 0u);
}

TEST(UdpAddressText, StrictDottedIpv4AndNumericIpv6Only) {
  struct Case {
    const char* text;
    bool valid;
    const char* printable;
  } cases[] = {
      {"127.0.0.1", true, "127.0.0.1/0"},
      {"010.000.000.001", true, "10.0.0.1/0"},
      {"10.0.0.1/161", true, "10.0.0.1/161"},
      {"10.0.0.1:1161", true, "10.0.0.1/1161"},
      {"10.0.0.1:99999", true, "10.0.0.1/34463"},
      {"10.0.0.1:", true, "10.0.0.1/0"},
      {"10.0.0.1:x", true, "10.0.0.1/0"},
      {"  10.0.0.1 junk", true, "10.0.0.1/0"},
      {"255.255.255.255", true, "255.255.255.255/0"},
      {"0010.0.0.1", false, ""},
      {"10..0.0.1", false, ""},
      {"10.0.0.1.", false, ""},
      {".10.0.0.1", false, ""},
      {"1.2.3", false, ""},
      {"10", false, ""},
      {"0x0a.0.0.1", false, ""},
      {"256.1.1.1", false, ""},
      {"1.2.3.4.5", false, ""},
      {"localhost", false, ""},
      {"::1", true, "::1/0"},
      {"::1/161", true, "::1/161"},
      {"[2001:DB8::1]:1161", true, "2001:db8::1/1161"},
      {"[::ffff:10.0.0.1]", true, "::ffff:10.0.0.1/0"},
      {"[::1", false, ""},
      {"[10.0.0.1]:161", false, ""},
      {"2001:db8::g", false, ""},
      {"fe80::1%eth0", false, ""},  // no interface is looked up here
      {"\t10.0.0.1", false, ""},
      {"", false, ""},
      {"   ", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const UdpAddress a(c.text);
    EXPECT_EQ(a.valid(), c.valid);
    EXPECT_EQ(a.get_printable(), c.printable);
  }
  EXPECT_FALSE(UdpAddress(std::string(76, ' ') + "1.2.3.4").valid());  // 80 characters or more

  UdpAddress a("10.0.0.1:99");
  a.set_port(1161);
  EXPECT_EQ(a.get_port(), 1161);
  UdpAddress bad("10..0.0.1");
  bad.set_port(1161);
  EXPECT_FALSE(bad.valid());
  EXPECT_EQ(bad.get_port(), 0);
}

// Time ticks are hundredths of a second. 123456 is 1234.56 s, which is 20 min 34.56 s. 10458207 is
// 104582.07 s: take off one day of 86400 s and 18182.07 s remain, or 5:03:02.07. The comma appears
// only in the plural form, "2 days, ".
TEST(VbText, PrintableValues) {
  struct Case {
    const char* name;
    // A plain function pointer is enough because the lambdas capture nothing.
    void (*set)(Vb&);
    // The syntax is compared as a bare number, so a renumbered enumerator would be noticed. IPv4
    // and IPv6 addresses share syntax 64; the number of bytes, 4 or 16, decides how they print.
    std::uint32_t syntax;
    const char* text;
  } cases[] = {
      {"no value", [](Vb&) {}, 5, ""},
      {"int", [](Vb& v) { v.set_int32(-42); }, 2, "-42"},
      {"counter", [](Vb& v) { v.set_uint32(sNMP_SYNTAX::CNTR32, 4294967295u); }, 65, "4294967295"},
      {"gauge", [](Vb& v) { v.set_uint32(sNMP_SYNTAX::GAUGE32, 7); }, 66, "7"},
      {"ticks 0", [](Vb& v) { v.set_uint32(sNMP_SYNTAX::TIMETICKS, 0); }, 67, "0:00:00.00"},
      {"ticks 123456", [](Vb& v) { v.set_uint32(sNMP_SYNTAX::TIMETICKS, 123456); }, 67, "0:20:34.56"},
      {"ticks one day", [](Vb& v) { v.set_uint32(sNMP_SYNTAX::TIMETICKS, 8640000); }, 67, "1 day 0:00:00.00"},
      {"ticks 10458207", [](Vb& v) { v.set_uint32(sNMP_SYNTAX::TIMETICKS, 10458207); }, 67, "1 day 5:03:02.07"},
      {"ticks two days", [](Vb& v) { v.set_uint32(sNMP_SYNTAX::TIMETICKS, 17280000); }, 67, "2 days, 0:00:00.00"},
      {"ticks max", [](Vb& v) { v.set_uint32(sNMP_SYNTAX::TIMETICKS, 4294967295u); }, 67, "497 days, 2:27:52.95"},
      {"counter64", [](Vb& v) { v.set_counter64(18446744073709551615ull); }, 70, "18446744073709551615"},
      {"ipv4", [](Vb& v) { v.set_ipaddress({192, 168, 0, 10}); }, 64, "192.168.0.10"},
      {"ipv6", [](Vb& v) { v.set_ipaddress({0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}); }, 64,
       "2001:0db8:0000:0000:0000:0000:0000:0001"},
      {"oid", [](Vb& v) { v.set_oid_value(Oid("1.3.6.1.4.1.8072")); }, 6, "1.3.6.1.4.1.8072"},
      {"octets", [](Vb& v) { v.set_octets(sNMP_SYNTAX::OCTETS, {'h', 'i'}); }, 4, "hi"},
      {"noSuchInstance", [](Vb& v) { v.set_exception(sNMP_SYNTAX::NOSUCHINSTANCE); }, 129, ""},
      {"exception then value", [](Vb& v) { v.set_exception(sNMP_SYNTAX::ENDOFMIBVIEW); v.set_int32(1); }, 2, "1"},
      {"value then exception", [](Vb& v) { v.set_int32(1); v.set_exception(sNMP_SYNTAX::ENDOFMIBVIEW); }, 130, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Vb vb(Oid("1.3.6.1.2.1.1.3.0"));
    // The last setter wins in both directions: an exception removes an earlier value's text, and a
    // value replaces an earlier exception.
    c.set(vb);
    EXPECT_EQ(vb.get_syntax(), c.syntax);
    EXPECT_EQ(vb.get_printable_value(), c.text);
    // The OID must come through unchanged whatever was done to the value.
    EXPECT_EQ(vb.get_printable_oid(), "1.3.6.1.2.1.1.3.0");
  }
}

TEST(PduBindings, SetVblistRules) {
  const Vb good(Oid("1.3.6.1"));
  // The text is no OID, so this binding is invalid and stands for one in the cases below.
  const Vb bad(Oid("x"));
  Pdu pdu;
  EXPECT_TRUE(pdu.valid());
  EXPECT_EQ(pdu.get_type(), 0);
  EXPECT_EQ(pdu.get_security_level(), 1);
  // Adding an invalid binding leaves the PDU as it was: nothing is appended and it stays valid.
  pdu += bad;
  EXPECT_EQ(pdu.get_vb_count(), 0);
  EXPECT_TRUE(pdu.valid());
  pdu += good;
  Vb out;
  EXPECT_TRUE(pdu.get_vb(out, 0));
  // An index past the end or below zero gives false instead of reading outside the list.
  EXPECT_FALSE(pdu.get_vb(out, 1));
  EXPECT_FALSE(pdu.get_vb(out, -1));

  pdu.set_request_id(5);
  pdu.set_error_status(2);
  pdu.set_error_index(1);
  const Vb two[] = {good, good};
  // A successful replacement clears the error status and index, which belonged to the old
  // bindings, but keeps the request ID.
  EXPECT_TRUE(pdu.set_vblist(two, 2));
  EXPECT_EQ(pdu.get_vb_count(), 2);
  EXPECT_EQ(pdu.get_request_id(), 5);
  EXPECT_EQ(pdu.get_error_status(), 0);
  EXPECT_EQ(pdu.get_error_index(), 0);

  // A null array or a negative count is refused before anything is touched, so the two earlier
  // bindings survive.
  EXPECT_FALSE(pdu.set_vblist(nullptr, 1));
  EXPECT_FALSE(pdu.set_vblist(two, -1));
  EXPECT_EQ(pdu.get_vb_count(), 2);

  const Vb mixed[] = {good, bad};
  // One invalid binding spoils the whole list: even the good one before it is dropped, and the PDU
  // becomes invalid.
  EXPECT_FALSE(pdu.set_vblist(mixed, 2));
  EXPECT_EQ(pdu.get_vb_count(), 0);
  EXPECT_FALSE(pdu.valid());
  // Adding a valid binding makes the PDU valid again.
  pdu += good;
  EXPECT_TRUE(pdu.valid());

  pdu.set_error_status(3);
  EXPECT_FALSE(pdu.set_vblist(two, 0));  // cleared, and false all the same
  EXPECT_EQ(pdu.get_vb_count(), 0);
  // Unlike a replacement by a non-empty list, a count of 0 also resets the request ID, here from 5
  // to 0.
  EXPECT_EQ(pdu.get_request_id(), 0);
  EXPECT_EQ(pdu.get_error_status(), 0);
}

// The statuses fall into bands. From 0 to 18 come the agent's error statuses, and 19 up to 1399
// share one unknown text. From 1400 up come the USM codes, where those past 1420 keep the last
// text. Small negative numbers are session errors with gaps such as -9, and from -1400 down come
// the v3MP codes, again with the last text for the rest. The smallest int is written as a
// subtraction because 2147483648 does not fit an int literal.
TEST(StatusText, ErrorMsgTable) {
  struct Case {
    int status;
    const char* text;
  } cases[] = {
      {0, "Success"},
      {1, "SNMP: Response PDU Too Big"},
      {2, "SNMP: Variable does not exist"},
      {14, "SNMP: Cannot create/set variable, Commit Failed"},
      {18, "SNMP: Cannot create variable, Inconsistent Name"},
      {19, "SNMP: Unknown Error Status"},
      {1399, "SNMP: Unknown Error Status"},
      {-1, "SNMP++: Operation failed"},
      {-5, "SNMP++: SNMP request timed out"},
      {-9, "Unknown error code"},
      {-11, "SNMP++: Invalid Pdu"},
      {-12, "SNMP++: Invalid Target"},
      {-19, "SNMP++: Agent indicates error in SNMP request"},
      {-22, "SNMP++: Transport operation failed"},
      {-24, "SNMP++: Blocked Mode Shutdown"},
      {-25, "Unknown error code"},
      {-1399, "Unknown error code"},
      {-1400, "SNMPv3: v3MP error"},
      {-1407, "SNMPv3: v3MP not initialized"},
      {-1418, "SNMPv3: Report sent"},
      {-1419, "SNMPv3: Report sent"},
      {-2147483647 - 1, "SNMPv3: Report sent"},
      {1400, "SNMPv3: USM: ok"},
      {1404, "SNMPv3: USM: Unknown SecurityName"},
      {1420, "SNMPv3: USM: Could not read from file"},
      {1421, "SNMPv3: USM: Could not read from file"},
      {2147483647, "SNMPv3: USM: Could not read from file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    EXPECT_STREQ(Snmp::error_msg(c.status), c.text);
  }
}

// A report names its cause by the OID of a counter. The USM counters map to positive codes and the
// others listed to negative ones. The match is exact: without the final 0, or with one part too
// many, the result is 19, the same as for an unrelated OID.
TEST(StatusText, ReportCounterOids) {
  struct Case {
    const char* oid;
    int code;
    const char* text;
  } cases[] = {
      {"1.3.6.1.6.3.15.1.1.1.0", 1403, "SNMPv3: USM: Unsupported SecurityLevel"},
      {"1.3.6.1.6.3.15.1.1.2.0", 1411, "SNMPv3: USM: Message not in TimeWindow"},
      {"1.3.6.1.6.3.15.1.1.3.0", 1404, "SNMPv3: USM: Unknown SecurityName"},
      {"1.3.6.1.6.3.15.1.1.4.0", 1410, "SNMPv3: USM: Unknown EngineID"},
      {"1.3.6.1.6.3.15.1.1.5.0", 1408, "SNMPv3: USM: Authentication failure"},
      {"1.3.6.1.6.3.15.1.1.6.0", 1406, "SNMPv3: USM: Decryption error"},
      {"1.3.6.1.6.3.11.2.1.1.0", -1402, "SNMPv3: Unsupported Security Model"},
      {"1.3.6.1.6.3.11.2.1.2.0", -1405, "SNMPv3: Invalid Message"},
      {"1.3.6.1.6.3.11.2.1.3.0", -1415, "SNMPv3: Unknown pdu handlers"},
      {"1.3.6.1.6.3.12.1.4.0", -1416, "SNMPv3: Unavailable Context"},
      {"1.3.6.1.6.3.12.1.5.0", -1417, "SNMPv3: Unknown Context"},
      {"1.3.6.1.6.3.15.1.1.4", 19, "SNMP: Unknown Error Status"},
      {"1.3.6.1.6.3.15.1.1.4.0.0", 19, "SNMP: Unknown Error Status"},
      {"1.3.6.1.2.1.1.1.0", 19, "SNMP: Unknown Error Status"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.oid);
    // The code can be passed on to the status lookup: 1404, for example, has the same text in both
    // tables.
    EXPECT_EQ(Snmp::error_code(Oid(c.oid)), c.code);
    EXPECT_STREQ(Snmp::error_msg(Oid(c.oid)), c.text);
  }
}
