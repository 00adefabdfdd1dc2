// An SNMPv3 engine ID in words (RFC 3411's SnmpEngineID): the enterprise
// that made it and what its format carries.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace discover {

struct EngineId {
  std::string hex;                       // every octet, two lower-case digits each
  std::optional<std::uint32_t> enterprise;  // the private enterprise number
  // What follows it: "IPv4 192.0.2.1", "IPv6 2001:db8::1", "MAC 00:11:22:33:44:55",
  // "text \"core-sw1\"", "octets 0a0b", "format 128: 0a0b..." (the
  // enterprise's own), or the whole ID's octets where it follows no format.
  std::string carries;
};

// Nothing for an empty ID. The octets are hostile: any length, any content.
std::optional<EngineId> decode_engine_id(std::span<const std::uint8_t> id);

}  // namespace discover
