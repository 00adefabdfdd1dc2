/*
 * Turns an SNMP engine ID into one line of text: its bytes in hex, then in parentheses what they
 * say. describe_engine_id checks the length first, and the fixed reads of p[0] to p[4] rest on
 * that check. The top bit of the first byte then decides whether the fifth byte is read as a
 * format, with format_text explaining the bytes after it, or whether the rest is only counted.
 */
#include "v3check/engine_id.h"

#include <arpa/inet.h>

#include <cstdio>
#include <string>

#include "present/utf.h"

namespace v3check {

namespace {

std::string hex_bytes(const std::uint8_t* p, std::size_t n, char separator = ':') {
  std::string out;
  // Two hex digits and the terminating null that snprintf writes.
  char two[3];
  for (std::size_t i = 0; i < n; ++i) {
    if (i > 0 && separator != 0) out += separator;
    std::snprintf(two, sizeof two, "%02x", p[i]);
    out += two;
  }
  return out;
}

// Printable ASCII only, so UTF-8 beyond ASCII answers false, and so do zero bytes.
bool printable(const std::uint8_t* p, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i)
    if (p[i] < 0x20 || p[i] > 0x7e) return false;
  return n > 0;
}

// What the bytes after the format byte say, by the format (RFC 3411).
std::string format_text(std::uint8_t format, const std::uint8_t* p, std::size_t n) {
  char address[INET6_ADDRSTRLEN] = {};
  switch (format) {
    case 1:
      // The length test has to come first: inet_ntop takes no input length and reads four bytes
      // here whatever n is.
      if (n == 4 && ::inet_ntop(AF_INET, p, address, sizeof address) != nullptr)
        return "format 1: the IPv4 address " + std::string(address);
      return "format 1 (an IPv4 address) with " + std::to_string(n) + " bytes in place of 4";
    case 2:
      if (n == 16 && ::inet_ntop(AF_INET6, p, address, sizeof address) != nullptr)
        return "format 2: the IPv6 address " + std::string(address);
      return "format 2 (an IPv6 address) with " + std::to_string(n) + " bytes in place of 16";
    case 3:
      if (n == 6) return "format 3: the MAC address " + hex_bytes(p, n);
      return "format 3 (a MAC address) with " + std::to_string(n) + " bytes in place of 6";
    case 4:
      if (printable(p, n)) return "format 4: the text \"" + std::string(reinterpret_cast<const char*>(p), n) + "\"";
      return "format 4 (a text) with bytes that are no text";
    case 5:
      return "format 5: octets given by the administrator";
    default:
      break;
  }
  // Formats 0 and 6 to 127 end here.
  if (format < 128) return "format " + std::to_string(format) + " (reserved)";
  return "format " + std::to_string(format) + ": the enterprise's own, " + std::to_string(n) + " bytes";
}

}  // namespace

std::u16string describe_engine_id(const snmp::OctetStr& id, const EnterpriseName& name) {
  const std::uint8_t* p = id.data();
  const std::size_t n = id.len();
  std::string text = n == 0 ? std::string("(empty)") : hex_bytes(p, n);
  if (n < 5 || n > 32) {
    text += " (" + std::to_string(n) + " bytes: RFC 3411 wants 5 to 32)";
    return present::utf16_invalid_bytes_replaced(text);
  }
  // Big-endian, with the top bit masked off because it marks the form and is no part of the
  // number: 80 00 1f 88 gives 0x1f88, enterprise 8072.
  const std::uint32_t enterprise = (static_cast<std::uint32_t>(p[0] & 0x7f) << 24) |
                                   (static_cast<std::uint32_t>(p[1]) << 16) | (static_cast<std::uint32_t>(p[2]) << 8) |
                                   p[3];
  text += " (enterprise " + std::to_string(enterprise);
  // With no name function, or an empty answer from it, the number stands alone.
  const std::string known = name ? name(enterprise) : std::string();
  if (!known.empty()) text += " " + known;
  if ((p[0] & 0x80) != 0) {
    // n is at least 5 here, so n - 5 cannot wrap; it is 0 when nothing follows the format byte.
    text += ", " + format_text(p[4], p + 5, n - 5) + ")";
  } else {
    // The SNMPv1 form: the enterprise and eight bytes of its own making.
    text += ", the older form: " + std::to_string(n - 4) + " bytes of the enterprise's own after it)";
  }
  return present::utf16_invalid_bytes_replaced(text);
}

}  // namespace v3check
