#include "snmp/address.h"

namespace snmp {

namespace {

// Longest text accepted, as the classic library's address buffer allows.
constexpr std::size_t kMaxText = 79;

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

UdpAddress::UdpAddress(const IpAddress& ip, std::uint16_t port)
    : ip_(ip), port_(port), valid_(ip.family() != IpAddress::Family::none) {}

UdpAddress::UdpAddress(std::string_view text) {
  if (text.size() > kMaxText) return;
  // Leading spaces go; from the next space on, everything is ignored.
  const std::size_t start = text.find_first_not_of(' ');
  if (start == std::string_view::npos) return;
  text.remove_prefix(start);
  if (const std::size_t sp = text.find(' '); sp != std::string_view::npos) text = text.substr(0, sp);

  std::string_view host = text;
  std::uint16_t port = 0;
  if (!text.empty() && text.front() == '[') {
    // "[v6]", "[v6]:port", "[v6]/port"
    const std::size_t close = text.find(']');
    if (close == std::string_view::npos) return;
    host = text.substr(1, close - 1);
    const std::string_view after = text.substr(close + 1);
    if (!after.empty()) {
      if (after.front() != ':' && after.front() != '/') return;
      port = parse_port(after.substr(1));
    }
    if (host.find(':') == std::string_view::npos) return;
  } else if (const std::size_t colon = text.find(':');
             colon != std::string_view::npos && text.find(':', colon + 1) != std::string_view::npos) {
    // A bare IPv6 address: only "/port" can follow it.
    if (const std::size_t slash = text.find('/'); slash != std::string_view::npos) {
      host = text.substr(0, slash);
      port = parse_port(text.substr(slash + 1));
    }
  } else if (const std::size_t sep = text.find_last_of("/:"); sep != std::string_view::npos) {
    host = text.substr(0, sep);
    port = parse_port(text.substr(sep + 1));
  }
  // No resolver: anything but a numeric address is invalid.
  const std::optional<IpAddress> ip = host.find(':') != std::string_view::npos ? IpAddress::from_text(host)
                                                                              : IpAddress::from_dotted(host);
  if (!ip) return;
  ip_ = *ip;
  port_ = port;
  valid_ = true;
}

std::string UdpAddress::get_printable() const {
  if (!valid_) return "";
  std::string out = ip_.text();
  out.push_back('/');
  out += std::to_string(port_);
  return out;
}

}  // namespace snmp
