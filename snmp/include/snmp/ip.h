// IP addresses of either family, as devices and senders have them, and their
// texts. Pure values: nothing here looks a name up.
#pragma once

#include <sys/socket.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace snmp {

class IpAddress {
 public:
  enum class Family : std::uint8_t { none, v4, v6 };

  IpAddress() = default;
  static IpAddress v4(const std::array<std::uint8_t, 4>& bytes);
  // `scope`: the interface index of a link-local address's zone (0: none).
  static IpAddress v6(const std::array<std::uint8_t, 16>& bytes, std::uint32_t scope = 0);

  // A dotted IPv4 address of exactly four decimal parts of 1 to 3 digits, each
  // at most 255 ("010.0.0.1" is 10.0.0.1, never octal); or an IPv6 address in
  // any of its text forms, with a numeric zone ("fe80::1%2") at most. Nothing
  // else: no name, no interface name, no brackets, no port.
  static std::optional<IpAddress> from_text(std::string_view text);
  // The strict dotted IPv4 form above alone.
  static std::optional<IpAddress> from_dotted(std::string_view text);

  Family family() const { return family_; }
  bool is_v4() const { return family_ == Family::v4; }
  bool is_v6() const { return family_ == Family::v6; }
  // IPv4: the four bytes first; IPv6: all sixteen.
  const std::array<std::uint8_t, 16>& bytes() const { return bytes_; }
  std::array<std::uint8_t, 4> v4_bytes() const { return {bytes_[0], bytes_[1], bytes_[2], bytes_[3]}; }
  std::uint32_t scope() const { return scope_; }
  // fe80::/10, where a zone says which link.
  bool link_local() const;

  // An IPv4-mapped IPv6 address (::ffff:a.b.c.d) as the IPv4 address it
  // carries; any other address as it is.
  IpAddress unmapped() const;
  // The same host: the same address once both are unmapped, and for a
  // link-local address the same zone when both name one.
  bool same_host(const IpAddress& other) const;

  // "192.0.2.1", "2001:db8::1", "fe80::1%eth0" (the zone by its interface's
  // name while it exists, else by its number); "" for none.
  std::string text() const;

  friend bool operator==(const IpAddress&, const IpAddress&) = default;

 private:
  Family family_ = Family::none;
  std::array<std::uint8_t, 16> bytes_{};
  std::uint32_t scope_ = 0;
};

// An address and port as an operator reads them: "192.0.2.1:161",
// "[2001:db8::1]:161".
std::string endpoint_text(const IpAddress& ip, std::uint16_t port);

// The socket address of an IP address and port; its length (0 for none).
socklen_t to_sockaddr(const IpAddress& ip, std::uint16_t port, sockaddr_storage& out);
// The IP address and port of a socket address of either family; false for
// any other family or a length too short for it.
bool from_sockaddr(const sockaddr* address, socklen_t length, IpAddress& ip, std::uint16_t& port);

}  // namespace snmp
