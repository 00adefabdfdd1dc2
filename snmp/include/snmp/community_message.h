// The community-based message (RFC 1901 section 3) for a responder on this
// host: reading a request, writing its response. The request engine itself
// does not need this header.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "snmp/pdu.h"

namespace snmp {

// Message versions on the wire: 0 is SNMPv1, 1 is SNMPv2c.
inline constexpr std::int32_t kCommunityVersion2c = 1;

// Reads a whole datagram. False (and nothing changed) when it is not a
// well-formed community-based message.
[[nodiscard]] bool decode_community_message(std::span<const std::uint8_t> datagram, std::int32_t& version,
                                            std::string& community, Pdu& pdu);

// The message with each binding's own value (a response, not a request).
std::vector<std::uint8_t> encode_community_response(std::int32_t version, const std::string& community,
                                                    const Pdu& pdu);

}  // namespace snmp
