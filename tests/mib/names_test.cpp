// Names and values in the forms net-snmp prints them: index forms printed and
// typed back, and values as the MIB describes them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mib/index.h"
#include "mib/load.h"
#include "mib/store.h"
#include "mib/value.h"

namespace {

using mib::Value;
using Bytes = std::vector<std::uint8_t>;

// Each row runs in both directions: format must turn the arcs into the text, and resolve must turn
// that text back into the same arcs. A change to how one side quotes or counts a part therefore
// has to be matched on the other.
TEST(MibIndexForms, PrintedAndTypedBack) {
  const auto store = mib::builtin();
  struct Case {
    // The full OID, with the object's own arcs first and the index arcs after them.
    const char* numeric;
    const char* named;
  };
  const Case cases[] = {
      {"1.3.6.1.2.1.2.2.1.2.3", "IF-MIB::ifDescr.3"},
      {"1.3.6.1.6.3.16.1.2.1.3.3.9.116.101.115.116.45.117.115.101.114",
       "SNMP-VIEW-BASED-ACM-MIB::vacmGroupName.3.\"test-user\""},
      {"1.3.6.1.2.1.4.34.1.3.1.4.127.0.0.1", "IP-MIB::ipAddressIfIndex.ipv4.\"127.0.0.1\""},
      {"1.3.6.1.2.1.4.34.1.3.2.16.254.128.0.0.0.0.0.0.0.0.0.0.0.0.0.1", "IP-MIB::ipAddressIfIndex.ipv6.\"fe80::1\""},
      {"1.3.6.1.2.1.4.34.1.3.3.8.10.0.0.1.0.0.0.5", "IP-MIB::ipAddressIfIndex.ipv4z.\"10.0.0.1%5\""},
      {"1.3.6.1.2.1.4.34.1.3.16.4.104.111.115.116", "IP-MIB::ipAddressIfIndex.dns.\"host\""},
      // an IMPLIED string, as net-snmp prints it
      {"1.3.6.1.6.3.12.1.2.1.2.109.103.114", "SNMP-TARGET-MIB::snmpTargetAddrTDomain.'mgr'"},
      {"1.3.6.1.2.1.4.20.1.2.10.0.0.1", "IP-MIB::ipAdEntIfIndex.10.0.0.1"},
      // a fixed-size string with a "1x:" hint
      {"1.3.6.1.2.1.17.4.3.1.2.0.26.43.60.77.94", "BRIDGE-MIB::dot1dTpFdbPort.00:1a:2b:3c:4d:5e"},
      // strings that are not printable: hex bytes, or one byte as its length and number
      {"1.3.6.1.6.3.15.1.2.2.1.13.5.128.0.31.136.4.1.117", "SNMP-USER-BASED-SM-MIB::usmUserStatus.80:00:1f:88:04.\"u\""},
      {"1.3.6.1.2.1.31.1.4.1.2.1.1.16", "IF-MIB::ifRcvAddressStatus.1.1.16"},
      {"1.3.6.1.2.1.31.1.4.1.2.1.1.65", "IF-MIB::ifRcvAddressStatus.1.\"A\""},
      {"1.3.6.1.2.1.31.1.4.1.2.1.6.0.26.43.60.77.94", "IF-MIB::ifRcvAddressStatus.1.00:1a:2b:3c:4d:5e"},
      // quotes and backslashes inside a string
      {"1.3.6.1.6.3.16.1.2.1.3.3.3.97.34.92", "SNMP-VIEW-BASED-ACM-MIB::vacmGroupName.3.\"a\\\"\\\\\""},
      // an index that does not decode stays numbers
      {"1.3.6.1.2.1.31.1.4.1.2.1.10", "IF-MIB::ifRcvAddressStatus.1.10"},
      {"1.3.6.1.2.1.1.5.0", "SNMPv2-MIB::sysName.0"},
      // an address that does not fit its type: hex, so a quoted text stays an address
      {"1.3.6.1.2.1.4.34.1.3.1.5.97.98.99.100.101", "IP-MIB::ipAddressIfIndex.ipv4.61:62:63:64:65"},
      {"1.3.6.1.2.1.4.34.1.3.1.1.5", "IP-MIB::ipAddressIfIndex.ipv4.1.5"},
      {"1.3.6.1.2.1.4.34.1.3.1.0", "IP-MIB::ipAddressIfIndex.ipv4.\"\""},
      // found by oid_text_fuzz: empty addresses and an empty OID among the parts
      {"1.3.6.1.2.1.4.24.7.1.7.1.0.13.0.0.0", "IP-FORWARD-MIB::inetCidrRouteIfIndex.ipv4.\"\".13.0.unknown.\"\""},
      // OBJECT IDENTIFIER parts as net-snmp prints them: the length and the arcs,
      // the arcs alone when IMPLIED
      {"1.3.6.1.6.3.16.1.5.2.1.3.3.97.108.108.4.1.3.6.1",
       "SNMP-VIEW-BASED-ACM-MIB::vacmViewTreeFamilyMask.\"all\".4.1.3.6.1"},
      {"1.3.6.1.6.3.16.1.5.2.1.3.5.95.97.108.108.95.1.0",
       "SNMP-VIEW-BASED-ACM-MIB::vacmViewTreeFamilyMask.\"_all_\".1.0"},
      {"1.3.6.1.4.1.8072.1.2.1.1.4.0.8.1.3.6.1.2.1.2.2.127", "NET-SNMP-AGENT-MIB::nsModuleName.\"\".8.1.3.6.1.2.1.2.2.127"},
      {"1.3.6.1.4.1.8072.1.5.3.1.2.1.3.6.1.2.1.4.24.4", "NET-SNMP-AGENT-MIB::nsCacheTimeout.1.3.6.1.2.1.4.24.4"},
      {"1.3.6.1.6.3.13.1.3.1.3.1.102.4.1.3.6.1", "SNMP-NOTIFICATION-MIB::snmpNotifyFilterType.\"f\".4.1.3.6.1"},
      {"1.3.6.1.6.3.13.1.3.1.3.3.97.98.99.0", "SNMP-NOTIFICATION-MIB::snmpNotifyFilterType.\"abc\".0"},
      {"1.3.6.1.2.1.4.24.7.1.7.1.4.10.0.0.0.8.2.0.0.1.4.10.0.0.1",
       "IP-FORWARD-MIB::inetCidrRouteIfIndex.ipv4.\"10.0.0.0\".8.2.0.0.ipv4.\"10.0.0.1\""},
      // SMIv1's NetworkAddress: its choice, then the IpAddress
      {"1.3.6.1.2.1.3.1.1.2.4.1.192.0.2.1", "RFC1213-MIB::atPhysAddress.4.1.192.0.2.1"},
      // an instance that a module registers a node for is named by its object
      {"1.3.6.1.2.1.1.3.0", "SNMPv2-MIB::sysUpTime.0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.named);
    const auto arcs = mib::parse_dotted(c.numeric);
    // Stops the test here, since the next step dereferences the result.
    ASSERT_TRUE(arcs);
    // Does not stop on a mismatch, so the way back is still tried with the expected text.
    EXPECT_EQ(store->format(*arcs), c.named);
    const auto back = store->resolve(c.named);
    ASSERT_TRUE(back);
    EXPECT_EQ(mib::dotted(*back), c.numeric);
    // without the module, and with the index as plain numbers
    const std::string plain = std::string(c.named).substr(std::string(c.named).find("::") + 2);
    // The cut is at the first "::", the one after the module, so the "::" inside "fe80::1"
    // survives. A refused text becomes an empty path and shows up as a mismatch.
    EXPECT_EQ(mib::dotted(store->resolve(plain).value_or(mib::Arcs{})), c.numeric);
    // Everything before the first dot is the object's name, as ifDescr in ifDescr.3; each row has
    // an index, so there is a dot to find.
    const std::string name = plain.substr(0, plain.find('.'));
    // Cuts the object's own OID off the front of the numeric form and keeps the dot that follows:
    // 1.3.6.1.2.1.2.2.1.2.3 less ifDescr's 1.3.6.1.2.1.2.2.1.2 leaves ".3". This needs the bare
    // name to find the same object as the qualified one.
    const std::string tail = std::string(c.numeric).substr(mib::dotted(store->find(name)->oid).size());
    // Here the length arcs are typed out, as in vacmGroupName.3.9.116 and so on, and must not be
    // counted a second time.
    EXPECT_EQ(mib::dotted(store->resolve(name + tail).value_or(mib::Arcs{})), c.numeric);
  }
}

// These texts are accepted on input although format prints another form, so only resolve is tried.
// The second half holds texts it must refuse outright.
TEST(MibIndexForms, OtherSpellingsAndRefusals) {
  const auto store = mib::builtin();
  // Gives the dotted path, or that of an empty path when the text is refused, so a refusal fails
  // the comparison without dereferencing an empty optional.
  const auto resolved = [&](const char* text) { return mib::dotted(store->resolve(text).value_or(mib::Arcs{})); };
  // The address type may be given by number instead of label. The quoted address still gains its
  // length: 1, then 4, then 127.0.0.1.
  EXPECT_EQ(resolved("ipAddressIfIndex.1.\"127.0.0.1\""), "1.3.6.1.2.1.4.34.1.3.1.4.127.0.0.1");
  EXPECT_EQ(resolved("ipAddressIfIndex.ipv4.'127.0.0.1'"), "1.3.6.1.2.1.4.34.1.3.1.4.127.0.0.1");
  // Single quotes do not make a string IMPLIED: the object's definition decides, so the length 4
  // still goes before 116.101.115.116.
  EXPECT_EQ(resolved("vacmGroupName.3.'test'"), "1.3.6.1.6.3.16.1.2.1.3.3.4.116.101.115.116");
  // Hex digits may be in upper case. The string has a fixed size, so its six bytes follow the
  // object with no length.
  EXPECT_EQ(resolved("dot1dTpFdbPort.00:1A:2B:3C:4D:5E"), "1.3.6.1.2.1.17.4.3.1.2.0.26.43.60.77.94");
  // An IpAddress index is four arcs with no length, unlike the addresses of ipAddressIfIndex
  // above.
  EXPECT_EQ(resolved("ipAdEntIfIndex.\"10.0.0.1\""), "1.3.6.1.2.1.4.20.1.2.10.0.0.1");
  // net-snmp's own spellings: its bracketed form (-OX), an IPv6 address in hex,
  // numbers for a string, and this program's old quoted OBJECT IDENTIFIER
  struct Spelling {
    const char* text;
    const char* numeric;
  };
  const Spelling spellings[] = {
      {"vacmViewTreeFamilyMask[STRING: _all_][ccitt]", "1.3.6.1.6.3.16.1.5.2.1.3.5.95.97.108.108.95.1.0"},
      {"SNMP-VIEW-BASED-ACM-MIB::vacmViewTreeFamilyMask[STRING: a]b][SNMPv2-SMI::internet]",
       "1.3.6.1.6.3.16.1.5.2.1.3.3.97.93.98.4.1.3.6.1"},
      {"vacmViewTreeFamilyMask[\"all\"][1.3.6.1]", "1.3.6.1.6.3.16.1.5.2.1.3.3.97.108.108.4.1.3.6.1"},
      {"NET-SNMP-AGENT-MIB::nsCacheTimeout[RFC1213-MIB::ip.24.4]", "1.3.6.1.4.1.8072.1.5.3.1.2.1.3.6.1.2.1.4.24.4"},
      {"nsModuleName[STRING: ][iso.org][127]", "1.3.6.1.4.1.8072.1.2.1.1.4.0.2.1.3.127"},
      {"vacmAccessStatus[STRING: grp][STRING: ][3][authNoPriv]", "1.3.6.1.6.3.16.1.4.1.9.3.103.114.112.0.3.2"},
      {"snmpTargetAddrTDomain['mgr']", "1.3.6.1.6.3.12.1.2.1.2.109.103.114"},
      {"ifDescr[3]", "1.3.6.1.2.1.2.2.1.2.3"},
      {"RFC1213-MIB::atIfIndex[4][1.192.0.2.1]", "1.3.6.1.2.1.3.1.1.1.4.1.192.0.2.1"},
      {"RFC1213-MIB::tcpConnState[0.0.0.0][199][0.0.0.0][0]", "1.3.6.1.2.1.6.13.1.1.0.0.0.0.199.0.0.0.0.0"},
      {"ipAddressIfIndex[ipv4][\"127.0.0.1\"]", "1.3.6.1.2.1.4.34.1.3.1.4.127.0.0.1"},
      {"dot1dTpFdbPort[STRING: 0:1a:2b:3c:4d:5e]", "1.3.6.1.2.1.17.4.3.1.2.0.26.43.60.77.94"},
      {"ipAddressIfIndex.ipv6.\"fe:80:00:00:00:00:00:00:00:00:00:00:00:00:00:01\"",
       "1.3.6.1.2.1.4.34.1.3.2.16.254.128.0.0.0.0.0.0.0.0.0.0.0.0.0.1"},
      {"ipAddressIfIndex.ipv4.4.127.0.0.1", "1.3.6.1.2.1.4.34.1.3.1.4.127.0.0.1"},
      {"usmUserStatus.5.128.0.31.136.4.\"u\"", "1.3.6.1.6.3.15.1.2.2.1.13.5.128.0.31.136.4.1.117"},
      {"dot1dTpFdbPort.0.26.43.60.77.94", "1.3.6.1.2.1.17.4.3.1.2.0.26.43.60.77.94"},
      {"vacmViewTreeFamilyMask.\"all\".\"1.3.6.1\"", "1.3.6.1.6.3.16.1.5.2.1.3.3.97.108.108.4.1.3.6.1"},
      {"nsCacheTimeout.\"1.3.6.1\"", "1.3.6.1.4.1.8072.1.5.3.1.2.1.3.6.1"},
      {"DISMAN-EXPRESSION-MIB::sysUpTimeInstance", "1.3.6.1.2.1.1.3.0"},
      {"iso.3.6.1.2.1.1.5.0", "1.3.6.1.2.1.1.5.0"},
  };
  for (const Spelling& s : spellings) EXPECT_EQ(resolved(s.text), s.numeric) << s.text;
  // Each text breaks one rule: an octet above 255, an unknown label, an unclosed or overrun quote,
  // two bytes where the object takes six, an empty part between or after dots, a one-digit \x
  // escape. In the entry ending .4.1.3.6 the length promises four arcs and only three follow.
  // Brackets must be closed, filled and last, and sysName, a scalar, takes none.
  for (const char* bad : {"ipAddressIfIndex.ipv4.\"300.0.0.1\"", "ipAddressIfIndex.ipv7.\"1.2.3.4\"",
                          "vacmGroupName.3.\"unterminated", "vacmGroupName.3.\"a\"b", "dot1dTpFdbPort.00:1a",
                          "ifDescr.\"x\"", "ifDescr.3.", "vacmGroupName.3.\"\\x4\"",
                          "ifDescr.up", "sysName..0", "vacmViewTreeFamilyMask.\"all\".4.1.3.6",
                          "vacmViewTreeFamilyMask[STRING: all][1.3.6.1", "ifDescr[3]x", "ifDescr[]", "sysName[0]",
                          "vacmViewTreeFamilyMask[STRING: all][nosuchname]"}) {
    SCOPED_TRACE(bad);
    // A refusal is an empty optional, never a path cut short at the part that failed.
    EXPECT_FALSE(store->resolve(bad));
  }
}

// The fields of Value go by position: type, signed number, unsigned number, bytes, arcs. Only the
// one that suits the type is filled, so a new field in the middle would shift these helpers and
// the braced values below.
Value integer(std::int64_t v) { return {Value::Type::integer, v, 0, {}, {}}; }
Value octets(Bytes b) { return {Value::Type::octets, 0, 0, std::move(b), {}}; }
// Differs from octets only in the type, which is what lets format_value look for a wrapped number
// inside the bytes.
Value opaque(Bytes b) { return {Value::Type::opaque, 0, 0, std::move(b), {}}; }

// The same kind of value prints differently by object, so each row pairs a value with the node
// whose syntax, hint, labels or sizes decide its text.
TEST(MibValueForms, AsTheMibDescribesThem) {
  const auto store = mib::builtin();
  struct Case {
    const char* object;
    Value value;
    const char* text;
  };
  // Bits count from the high end of the first byte: 0xA0 sets 0 and 2, and 0x01 in the second byte
  // sets 15, which has no label and stays a number. TimeTicks are hundredths of a second, so
  // 123456 is 1234.56 s, or 20 min 34.56 s. In the date, 0x07 0xE8 is the year 2024. Inside an
  // Opaque the third byte counts the bytes that follow, and a wrong count falls back to hex; 0xff
  // 0x7f reads as signed, giving -129.
  const Case cases[] = {
      {"IF-MIB::ifOperStatus", integer(1), "up(1)"},
      {"IF-MIB::ifOperStatus", integer(99), "99"},
      {"IF-MIB::ifIndex", integer(-3), "-3"},
      {"IF-MIB::ifPhysAddress", octets({0x00, 0x1a, 0x2b, 0x3c, 0x4d, 0x5e}), "00:1a:2b:3c:4d:5e"},
      {"IF-MIB::ifPhysAddress", octets({}), ""},
      {"HOST-RESOURCES-MIB::hrSystemDate", octets({0x07, 0xE8, 1, 5, 13, 30, 15, 0, '+', 1, 0}),
       "2024-1-5,13:30:15.0,+1:0"},
      {"HOST-RESOURCES-MIB::hrSystemDate", octets({0x07, 0xE8, 1, 5, 13, 30, 15, 0}), "2024-1-5,13:30:15.0"},
      {"SNMPv2-MIB::sysDescr", octets({'L', 'i', 'n', 'u', 'x', '\n', 'b', 'o', 'x', '\t', 1}), "Linux\\nbox\\t\\x01"},
      {"SNMPv2-MIB::sysDescr", octets({'c', 'a', 'f', 0xC3, 0xA9}), "caf\\xc3\\xa9"},
      {"SNMPv2-MIB::sysContact", octets({'m', 'e'}), "me"},
      {"SNMP-FRAMEWORK-MIB::snmpEngineID", octets({0x80, 0x00, 0x1f, 0x88, 0x04}), "80 00 1F 88 04"},
      {"SNMP-VIEW-BASED-ACM-MIB::vacmGroupName", octets({'g', 0xC3, 0xA9}), "g\\xc3\\xa9"},  // "255a"
      {"ADSL-LINE-MIB::adslLineConfProfile", octets({'g', 0xC3, 0xA9}), "g\xC3\xA9"},          // "255t"
      {"ADSL-LINE-MIB::adslLineConfProfile", octets({'g', 0xC3}), "67 C3"},                       // not UTF-8
      {"DOCS-IF-MIB::docsIfSigQSignalNoise", integer(355), "35.5"},
      {"DOCS-IF-MIB::docsIfSigQSignalNoise", integer(-5), "-0.5"},
      {"ACCOUNTING-CONTROL-MIB::acctngSelectionType", octets({0xA0, 0x01}), "svcIncoming(0) svpIncoming(2) 15"},
      {"ACCOUNTING-CONTROL-MIB::acctngSelectionType", octets({0x00}), ""},
      {"SNMPv2-MIB::sysUpTime", {Value::Type::timeticks, 0, 123456, {}, {}}, "(123456) 0:20:34.56"},
      {"SNMPv2-MIB::sysUpTime", {Value::Type::timeticks, 0, 8640000, {}, {}}, "(8640000) 1 day, 0:00:00.00"},
      {"SNMPv2-MIB::sysUpTime", {Value::Type::timeticks, 0, 4294967295u, {}, {}},
       "(4294967295) 497 days, 2:27:52.95"},
      {"SNMPv2-MIB::sysObjectID", {Value::Type::object_id, 0, 0, {}, {1, 3, 6, 1, 2, 1, 1, 5}},
       "SNMPv2-MIB::sysName"},
      {"SNMPv2-MIB::sysObjectID", {Value::Type::object_id, 0, 0, {}, {0, 0}}, "SNMPv2-SMI::zeroDotZero"},
      {"IP-MIB::ipAdEntAddr", {Value::Type::ip_address, 0, 0, {10, 0, 0, 1}, {}}, "10.0.0.1"},
      {"IF-MIB::ifHCInOctets", {Value::Type::counter64, 0, 18446744073709551615u, {}, {}}, "18446744073709551615"},
      {"IP-MIB::ipAddressPrefixOrigin", octets({'a'}), "a"},  // the wrong type: shown by its own
      {"IF-MIB::ifOperStatus", octets({0xFF, 0x00}), "FF 00"},
      // a hint only for the sizes its syntax allows (DateAndTime: 8 or 11 bytes)
      {"HOST-RESOURCES-MIB::hrSWInstalledDate",
       octets({'2', '0', '2', '4', '-', '0', '1', '-', '0', '5', ' ', '1', '3', ':', '3', '0'}), "2024-01-05 13:30"},
      {"HOST-RESOURCES-MIB::hrSystemDate", octets({0x07, 0xE8, 1, 5, 13, 30, 15, 0, '+'}), "07 E8 01 05 0D 1E 0F 00 2B"},
      // text with line breaks and no hint: the breaks escaped, not hex
      {"SNMP-FRAMEWORK-MIB::snmpEngineID", octets({'a', '\r', '\n', 'b', '\t'}), "a\\r\\nb\\t"},
      // net-snmp's types inside an Opaque, as net-snmp shows them
      {"UCD-SNMP-MIB::laLoadFloat", opaque({0x9f, 0x78, 0x04, 0x3e, 0xeb, 0x85, 0x1f}), "0.460000"},
      {"UCD-SNMP-MIB::laLoadFloat", opaque({0x9f, 0x79, 0x08, 0x40, 0x09, 0x21, 0xfb, 0x54, 0x44, 0x2d, 0x18}),
       "3.141593"},
      {"UCD-SNMP-MIB::laLoadFloat", opaque({0x9f, 0x76, 0x04, 0x01, 0x02, 0x03, 0x04}), "16909060"},
      {"UCD-SNMP-MIB::laLoadFloat",
       opaque({0x9f, 0x76, 0x09, 0x00, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff}), "18446744073709551615"},
      {"UCD-SNMP-MIB::laLoadFloat", opaque({0x9f, 0x7a, 0x01, 0xff}), "-1"},
      {"UCD-SNMP-MIB::laLoadFloat", opaque({0x9f, 0x7a, 0x02, 0xff, 0x7f}), "-129"},
      {"UCD-SNMP-MIB::laLoadFloat", opaque({0x9f, 0x7b, 0x08, 0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef}),
       "81985529216486895"},
      // not one of them, or malformed: hex
      {"UCD-SNMP-MIB::laLoadFloat", opaque({0x01, 0x02}), "01 02"},
      {"UCD-SNMP-MIB::laLoadFloat", opaque({0x9f, 0x78, 0x03, 0x00, 0x00, 0x00}), "9F 78 03 00 00 00"},
      {"UCD-SNMP-MIB::laLoadFloat", opaque({0x9f, 0x7a, 0x08, 0x80}), "9F 7A 08 80"},
      {"UCD-SNMP-MIB::laLoadFloat", opaque({0x9f, 0x7a, 0x09, 0, 0, 0, 0, 0, 0, 0, 0, 1}),
       "9F 7A 09 00 00 00 00 00 00 00 00 01"},
      {"IP-MIB::ipDefaultRouterAddress", octets({192, 168, 1, 1}), "192.168.1.1"},
      {"IP-MIB::ipDefaultRouterAddress", octets({0xfe, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}), "fe80::1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.object);
    const mib::Node* node = store->find(c.object);
    // Must stop here: format_value also accepts a null node, as the calls after the loop show, and
    // would then format by type alone.
    ASSERT_NE(node, nullptr);
    const std::string text = mib::format_value(*store, node, c.value);
    EXPECT_EQ(text, c.text);
    // Holds for each row: a line break in the value comes out escaped or as hex, never raw.
    EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos);
  }
  // Without a node: by the type alone.
  EXPECT_EQ(mib::format_value(*store, nullptr, octets({'a', 'b'})), "ab");
  // The zero byte turns the whole string to hex, including the letter. With only a line break
  // beside the letters, as in the next check, the text stays readable and the break is escaped.
  EXPECT_EQ(mib::format_value(*store, nullptr, octets({'a', '\n', 0})), "61 0A 00");
  EXPECT_EQ(mib::format_value(*store, nullptr, octets({'a', '\n', 'b'})), "a\\nb");
  // Unwrapping a float from an Opaque depends on its bytes and needs no node.
  EXPECT_EQ(mib::format_value(*store, nullptr, opaque({0x9f, 0x78, 0x04, 0x41, 0xc8, 0x00, 0x00})), "25.000000");
  EXPECT_EQ(mib::format_value(*store, nullptr, integer(5)), "5");
}

// Calls the two hint functions directly, without a store. An empty result means the hint cannot be
// applied, which is not the same as an empty text.
TEST(MibValueForms, DisplayHints) {
  struct Case {
    const char* hint;
    Bytes bytes;
    // nullopt marks a hint, or bytes under it, that must be refused.
    std::optional<std::string> text;
  };
  // The last part of a hint repeats until the bytes run out, and no separator trails: "2x:" over
  // five bytes gives fe80:0001:02, the last group being one byte short. In "*1x:/1a" the first
  // byte, 2, is a repeat count, so two bytes print as aa:bb, then "/" ends the group and "1a"
  // takes the z. "4d" reads its bytes high end first, so 0 0 1 0 is 256.
  const Case cases[] = {
      {"1x:", {0xab, 0x01}, "ab:01"},
      {"255a", {'h', 'i'}, "hi"},
      {"1d.1d.1d.1d", {127, 0, 0, 1}, "127.0.0.1"},
      {"2x:", {0xfe, 0x80, 0x00, 0x01, 0x02}, "fe80:0001:02"},
      {"*1x:/1a", {2, 0xaa, 0xbb, 'z'}, "aa:bb/z"},
      {"4d", {0, 0, 1, 0}, "256"},
      {"1o", {8}, "10"},
      {"0x", {1}, std::nullopt},
      {"1q", {1}, std::nullopt},
      {"9x", {1}, std::nullopt},
      {"255t", {0xff}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hint);
    EXPECT_EQ(mib::octets_by_hint(c.hint, c.bytes), c.text);
  }
  // The number after "d-" is how many digits stand right of the point.
  EXPECT_EQ(mib::integer_by_hint("d-2", 1234), "12.34");
  // Short numbers are padded with zeros: 5 has one digit, so 0.05 and not .5.
  EXPECT_EQ(mib::integer_by_hint("d-2", 5), "0.05");
  // The sign stays outside the padding and trailing zeros are kept.
  EXPECT_EQ(mib::integer_by_hint("d-3", -1500), "-1.500");
  EXPECT_EQ(mib::integer_by_hint("x", 255), "ff");
  EXPECT_EQ(mib::integer_by_hint("b", 5), "101");
  // The magnitude of INT64_MIN does not fit in a signed 64-bit integer, so plain negation would
  // overflow.
  EXPECT_EQ(mib::integer_by_hint("d", INT64_MIN), "-9223372036854775808");
  EXPECT_FALSE(mib::integer_by_hint("d-x", 1));
  // A hint meant for octets is refused for an integer.
  EXPECT_FALSE(mib::integer_by_hint("255a", 1));
}

}  // namespace
