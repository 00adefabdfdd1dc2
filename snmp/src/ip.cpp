/*
 * Holds an IPv4 or IPv6 address in one value and converts it between text, raw bytes and socket
 * structures. Text and received socket addresses are checked first and then built through the two
 * factories, which set the family together with its bytes. For output the family decides the form:
 * an address with no family gives empty text and a socket length of zero. Comparing hosts first
 * reduces IPv4-mapped IPv6 addresses to IPv4, so a peer matches whichever way its address was
 * written.
 */
#include "snmp/ip.h"

#include <arpa/inet.h>
#include <net/if.h>
#include <netinet/in.h>

#include <cstring>

namespace snmp {

namespace {

// The longest text of an IPv6 address (with an IPv4 tail), without a zone.
constexpr std::size_t kMaxIpv6Text = 45;

bool all_digits(std::string_view s) {
  if (s.empty()) return false;
  for (const char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

}  // namespace

// Fills only the first four bytes. same_host() compares the whole array, so the other twelve must
// be alike in every IPv4 address.
IpAddress IpAddress::v4(const std::array<std::uint8_t, 4>& bytes) {
  IpAddress a;
  a.family_ = Family::v4;
  std::memcpy(a.bytes_.data(), bytes.data(), 4);
  return a;
}

IpAddress IpAddress::v6(const std::array<std::uint8_t, 16>& bytes, std::uint32_t scope) {
  IpAddress a;
  a.family_ = Family::v6;
  a.bytes_ = bytes;
  a.scope_ = scope;
  return a;
}

std::optional<IpAddress> IpAddress::from_dotted(std::string_view s) {
  if (s.empty() || s.size() > 15) return std::nullopt;
  std::array<std::uint8_t, 4> ip{};
  std::size_t part = 0;
  std::size_t digits = 0;
  unsigned value = 0;
  for (const char ch : s) {
    if (ch == '.') {
      if (digits == 0 || part == 3) return std::nullopt;
      ip[part++] = static_cast<std::uint8_t>(value);
      digits = 0;
      value = 0;
      continue;
    }
    if (ch < '0' || ch > '9') return std::nullopt;
    if (++digits > 3) return std::nullopt;
    value = value * 10 + static_cast<unsigned>(ch - '0');
    if (value > 255) return std::nullopt;
  }
  if (digits == 0 || part != 3) return std::nullopt;
  ip[3] = static_cast<std::uint8_t>(value);
  return v4(ip);
}

std::optional<IpAddress> IpAddress::from_text(std::string_view text) {
  if (text.find(':') == std::string_view::npos) return from_dotted(text);
  std::string_view address = text;
  std::uint32_t scope = 0;
  if (const std::size_t percent = text.find('%'); percent != std::string_view::npos) {
    const std::string_view zone = text.substr(percent + 1);
    // Nine digits at most keep the scope below 2^32 without an overflow check. "fe80::1%2" gives
    // scope 2; a zone given by interface name is refused.
    if (!all_digits(zone) || zone.size() > 9) return std::nullopt;
    for (const char c : zone) scope = scope * 10 + static_cast<std::uint32_t>(c - '0');
    address = text.substr(0, percent);
  }
  if (address.empty() || address.size() > kMaxIpv6Text) return std::nullopt;
  char buffer[kMaxIpv6Text + 1];
  // inet_pton needs a terminated string, which a string_view does not promise; the length check
  // above leaves room for the final zero.
  std::memcpy(buffer, address.data(), address.size());
  buffer[address.size()] = '\0';
  std::array<std::uint8_t, 16> bytes{};
  if (::inet_pton(AF_INET6, buffer, bytes.data()) != 1) return std::nullopt;
  return v6(bytes, scope);
}

// fe80::/10: the mask keeps the top two bits of the second byte, so fe80 to febf match and fec0
// does not.
bool IpAddress::link_local() const { return is_v6() && bytes_[0] == 0xFE && (bytes_[1] & 0xC0) == 0x80; }

IpAddress IpAddress::unmapped() const {
  if (!is_v6()) return *this;
  static constexpr std::uint8_t kMapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
  if (std::memcmp(bytes_.data(), kMapped, sizeof kMapped) != 0) return *this;
  return v4({bytes_[12], bytes_[13], bytes_[14], bytes_[15]});
}

bool IpAddress::same_host(const IpAddress& other) const {
  const IpAddress a = unmapped();
  const IpAddress b = other.unmapped();
  if (a.family_ != b.family_ || a.bytes_ != b.bytes_) return false;
  // A scope of 0 means unknown and matches any other. Equality is therefore not transitive: scopes
  // 2 and 3 both match 0 but not each other.
  if (a.link_local() && a.scope_ != 0 && b.scope_ != 0) return a.scope_ == b.scope_;
  return true;
}

std::string IpAddress::text() const {
  char buffer[INET6_ADDRSTRLEN + IF_NAMESIZE + 16];
  switch (family_) {
    case Family::none:
      return {};
    case Family::v4:
      if (::inet_ntop(AF_INET, bytes_.data(), buffer, sizeof buffer) == nullptr) return {};
      return buffer;
    case Family::v6: {
      if (::inet_ntop(AF_INET6, bytes_.data(), buffer, sizeof buffer) == nullptr) return {};
      std::string out = buffer;
      if (scope_ != 0) {
        char name[IF_NAMESIZE];
        out += '%';
        // The number stands in when the system knows no interface with that index.
        out += ::if_indextoname(scope_, name) != nullptr ? std::string(name) : std::to_string(scope_);
      }
      return out;
    }
  }
  return {};
}

std::string endpoint_text(const IpAddress& ip, std::uint16_t port) {
  // The brackets keep the address's own colons apart from the one before the port, as in
  // [::1]:161.
  if (ip.is_v6()) return "[" + ip.text() + "]:" + std::to_string(port);
  return ip.text() + ":" + std::to_string(port);
}

socklen_t to_sockaddr(const IpAddress& ip, std::uint16_t port, sockaddr_storage& out) {
  std::memset(&out, 0, sizeof out);
  if (ip.is_v4()) {
    auto& in = reinterpret_cast<sockaddr_in&>(out);
    in.sin_family = AF_INET;
    in.sin_port = htons(port);
    std::memcpy(&in.sin_addr.s_addr, ip.bytes().data(), 4);
    return sizeof in;
  }
  if (ip.is_v6()) {
    auto& in6 = reinterpret_cast<sockaddr_in6&>(out);
    in6.sin6_family = AF_INET6;
    in6.sin6_port = htons(port);
    std::memcpy(in6.sin6_addr.s6_addr, ip.bytes().data(), 16);
    in6.sin6_scope_id = ip.scope();
    return sizeof in6;
  }
  return 0;
}

// Sets ip and port only on success. The structure is copied out rather than cast, so the caller's
// buffer needs no special alignment, and the length is checked before the copy reads that far.
bool from_sockaddr(const sockaddr* address, socklen_t length, IpAddress& ip, std::uint16_t& port) {
  if (address == nullptr) return false;
  if (address->sa_family == AF_INET && length >= static_cast<socklen_t>(sizeof(sockaddr_in))) {
    sockaddr_in in;
    std::memcpy(&in, address, sizeof in);
    std::array<std::uint8_t, 4> b{};
    std::memcpy(b.data(), &in.sin_addr.s_addr, 4);
    ip = IpAddress::v4(b);
    port = ntohs(in.sin_port);
    return true;
  }
  if (address->sa_family == AF_INET6 && length >= static_cast<socklen_t>(sizeof(sockaddr_in6))) {
    sockaddr_in6 in6;
    std::memcpy(&in6, address, sizeof in6);
    std::array<std::uint8_t, 16> b{};
    std::memcpy(b.data(), in6.sin6_addr.s6_addr, 16);
    ip = IpAddress::v6(b, in6.sin6_scope_id);
    port = ntohs(in6.sin6_port);
    return true;
  }
  return false;
}

}  // namespace snmp
