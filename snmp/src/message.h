// The community-based message (RFC 1157 section 4, RFC 1901 section 3):
//   Message ::= SEQUENCE { version INTEGER, community OCTET STRING, data PDU }
// version 0 is SNMPv1, 1 is SNMPv2c.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "ber.h"
#include "snmp/pdu.h"

namespace snmp::detail {

inline constexpr std::int32_t kWireVersion1 = 0;
inline constexpr std::int32_t kWireVersion2c = 1;

std::vector<std::uint8_t> encode_community_message(std::int32_t version, std::span<const std::uint8_t> community,
                                                   const Pdu& pdu, bool null_values);

// Reads a whole datagram: the outer SEQUENCE must fill it exactly. On success
// version, community (a view into bytes) and pdu are set (pdu replaced whole,
// security level and contexts back to their defaults); on failure pdu is
// unchanged and the reason is returned.
[[nodiscard]] ber::Error decode_community_message(std::span<const std::uint8_t> bytes, std::int32_t& version,
                                                  std::span<const std::uint8_t>& community, Pdu& pdu);

// The version, PDU type and request id of a community message, read even when
// its bindings do not read; false when these do not read either.
[[nodiscard]] bool read_community_header(std::span<const std::uint8_t> bytes, std::int32_t& version,
                                         std::uint8_t& pdu_type, std::int32_t& request_id);

}  // namespace snmp::detail
