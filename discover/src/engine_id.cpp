#include "discover/engine_id.h"

#include <arpa/inet.h>

#include <array>
#include <cstdio>

namespace discover {
namespace {

std::string hex_of(std::span<const std::uint8_t> bytes, const char* between = "") {
  std::string out;
  char two[3];
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i != 0) out += between;
    std::snprintf(two, sizeof two, "%02x", bytes[i]);
    out += two;
  }
  return out;
}

std::string text_of(std::span<const std::uint8_t> bytes) {
  std::string out;
  for (const std::uint8_t b : bytes) out += (b < 0x20 || b >= 0x7f || b == '"') ? '?' : static_cast<char>(b);
  return out;
}

}  // namespace

std::optional<EngineId> decode_engine_id(std::span<const std::uint8_t> id) {
  if (id.empty()) return std::nullopt;
  EngineId e;
  e.hex = hex_of(id);
  if (id.size() < 5) {
    e.carries = "octets " + e.hex;
    return e;
  }
  const std::uint32_t first = (std::uint32_t{id[0]} << 24) | (std::uint32_t{id[1]} << 16) |
                              (std::uint32_t{id[2]} << 8) | id[3];
  e.enterprise = first & 0x7fffffffu;
  const auto rest = id.subspan(5);
  if ((first & 0x80000000u) == 0) {
    // The older form: the enterprise, then octets of its own.
    e.carries = "octets " + hex_of(id.subspan(4));
    return e;
  }
  char text[INET6_ADDRSTRLEN] = {};
  switch (id[4]) {
    case 1:
      if (rest.size() == 4 && ::inet_ntop(AF_INET, rest.data(), text, sizeof text) != nullptr) {
        e.carries = std::string("IPv4 ") + text;
        return e;
      }
      break;
    case 2:
      if (rest.size() == 16 && ::inet_ntop(AF_INET6, rest.data(), text, sizeof text) != nullptr) {
        e.carries = std::string("IPv6 ") + text;
        return e;
      }
      break;
    case 3:
      if (rest.size() == 6) {
        e.carries = "MAC " + hex_of(rest, ":");
        return e;
      }
      break;
    case 4:
      e.carries = "text \"" + text_of(rest) + "\"";
      return e;
    case 5:
      e.carries = "octets " + hex_of(rest);
      return e;
    default:
      if (id[4] >= 128) {
        e.carries = "format " + std::to_string(id[4]) + ": " + hex_of(rest);
        return e;
      }
      break;
  }
  e.carries = "octets " + hex_of(id.subspan(4));
  return e;
}

}  // namespace discover
