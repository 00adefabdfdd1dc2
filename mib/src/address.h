// InetAddress values as text, shared by index forms and value forms.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace mib::detail {

// The InetAddressType numbers.
inline constexpr std::int64_t ipv4 = 1, ipv6 = 2, ipv4z = 3, ipv6z = 4, dns = 16;

// An InetAddress as the text of its type ("127.0.0.1", "fe80::1", "10.0.0.1%5",
// a printable DNS name), or nothing when the bytes do not fit the type.
std::optional<std::string> address_text(std::int64_t type, const std::vector<std::uint8_t>& bytes);

// The type an address of that many bytes has: ipv4, ipv4z, ipv6, ipv6z, or 0.
std::int64_t address_type_by_size(std::size_t size);

}  // namespace mib::detail
