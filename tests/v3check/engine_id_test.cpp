// Engine IDs in words: each format of RFC 3411's SnmpEngineID, the older
// SNMPv1 form and lengths it does not allow.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "present/utf.h"
#include "v3check/engine_id.h"

namespace {

// Turns raw engine ID bytes into the description's text and looks in it for the words a table
// expects. The bytes are wrapped in an OctetStr, described with an optional enterprise name
// lookup, and converted to UTF-8 so that a plain std::string search works on the result.
std::string described(const std::vector<std::uint8_t>& bytes, const v3check::EnterpriseName& name = {}) {
  return present::utf8_lone_surrogates_replaced(v3check::describe_engine_id(snmp::OctetStr(bytes.data(), bytes.size()), name));
}

TEST(EngineId, EachFormatIsSaid) {
  // Knows enterprise 8072 alone; for enterprise 9 it returns an empty string, and the expected
  // texts then show the bare number.
  const auto netsnmp = [](std::uint32_t n) { return n == 8072 ? std::string("NET-SNMP-MIB::netSnmp") : std::string(); };
  struct Case {
    std::vector<std::uint8_t> bytes;
    const char* says;
  };
  // In the first case the top bit of 0x80 marks the RFC 3411 form, the rest of the first four
  // bytes is 0x1f88 = 8072, the fifth byte 0x80 is format 128, and 17 - 5 leaves 12 bytes.
  const Case cases[] = {
      {{0x80, 0x00, 0x1f, 0x88, 0x80, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12},
       "80:00:1f:88:80:01:02:03:04:05:06:07:08:09:0a:0b:0c (enterprise 8072 NET-SNMP-MIB::netSnmp, format 128: the "
       "enterprise's own, 12 bytes)"},
      {{0x80, 0x00, 0x00, 0x09, 0x01, 192, 0, 2, 1}, "(enterprise 9, format 1: the IPv4 address 192.0.2.1)"},
      {{0x80, 0x00, 0x00, 0x09, 0x02, 0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1},
       "(enterprise 9, format 2: the IPv6 address 2001:db8::1)"},
      {{0x80, 0x00, 0x00, 0x09, 0x03, 0x00, 0x1a, 0x2b, 0x3c, 0x4d, 0x5e},
       "(enterprise 9, format 3: the MAC address 00:1a:2b:3c:4d:5e)"},
      {{0x80, 0x00, 0x00, 0x09, 0x04, 'r', 't', '1'}, "(enterprise 9, format 4: the text \"rt1\")"},
      {{0x80, 0x00, 0x00, 0x09, 0x05, 0xff}, "(enterprise 9, format 5: octets given by the administrator)"},
      {{0x80, 0x00, 0x00, 0x09, 0x03, 0x00, 0x1a}, "format 3 (a MAC address) with 2 bytes in place of 6"},
      {{0x80, 0x00, 0x00, 0x09, 0x07, 0x00}, "format 7 (reserved)"},
      {{0x00, 0x00, 0x00, 0x09, 1, 2, 3, 4, 5, 6, 7, 8},
       "(enterprise 9, the older form: 8 bytes of the enterprise's own after it)"},
      {{0x80, 0x00, 0x00}, "80:00:00 (3 bytes: RFC 3411 wants 5 to 32)"},
      {{}, "(empty) (0 bytes: RFC 3411 wants 5 to 32)"},
  };
  for (const Case& c : cases) {
    const std::string text = described(c.bytes, netsnmp);
    // A substring match, so a case may leave out the leading hex dump.
    EXPECT_NE(text.find(c.says), std::string::npos) << text;
  }
}

}  // namespace
