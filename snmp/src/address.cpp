#include "snmp/address.h"

namespace snmp {

namespace {

// Longest text accepted, as the classic library's address buffer allows.
constexpr std::size_t kMaxText = 79;

// "a.b.c.d": exactly four parts of 1..3 decimal digits, each at most 255. Parts
// are decimal whatever their leading zeros.
bool parse_ipv4(std::string_view s, std::array<std::uint8_t, 4>& ip) {
  if (s.empty() || s.size() > 15) return false;
  std::size_t part = 0;
  std::size_t digits = 0;
  unsigned value = 0;
  for (char ch : s) {
    if (ch == '.') {
      if (digits == 0 || part == 3) return false;
      ip[part++] = static_cast<std::uint8_t>(value);
      digits = 0;
      value = 0;
      continue;
    }
    if (ch < '0' || ch > '9') return false;
    if (++digits > 3) return false;
    value = value * 10 + static_cast<unsigned>(ch - '0');
    if (value > 255) return false;
  }
  if (digits == 0 || part != 3) return false;
  ip[3] = static_cast<std::uint8_t>(value);
  return true;
}

// The port as atoi reads it, taken modulo 65536: optional sign, then digits up
// to the first non-digit; no digits give 0.
std::uint16_t parse_port(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || (s[i] >= '\t' && s[i] <= '\r'))) ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  std::uint32_t v = 0;
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) v = (v * 10 + static_cast<std::uint32_t>(s[i] - '0')) & 0xFFFF;
  if (negative) v = (0x10000 - v) & 0xFFFF;
  return static_cast<std::uint16_t>(v);
}

}  // namespace

UdpAddress::UdpAddress(std::string_view text) {
  if (text.size() > kMaxText) return;
  // Leading spaces go; from the next space on, everything is ignored.
  const std::size_t start = text.find_first_not_of(' ');
  if (start == std::string_view::npos) return;
  text.remove_prefix(start);
  if (const std::size_t sp = text.find(' '); sp != std::string_view::npos) text = text.substr(0, sp);

  std::string_view host = text;
  std::uint16_t port = 0;
  if (const std::size_t sep = text.find_last_of("/:"); sep != std::string_view::npos) {
    host = text.substr(0, sep);
    port = parse_port(text.substr(sep + 1));
  }
  std::array<std::uint8_t, 4> ip{};
  if (!parse_ipv4(host, ip)) return;  // no resolver: anything else is invalid
  ip_ = ip;
  port_ = port;
  valid_ = true;
}

std::string UdpAddress::get_printable() const {
  if (!valid_) return "";
  std::string out;
  for (std::size_t i = 0; i < 4; ++i) {
    if (i != 0) out.push_back('.');
    out += std::to_string(ip_[i]);
  }
  out.push_back('/');
  out += std::to_string(port_);
  return out;
}

}  // namespace snmp
