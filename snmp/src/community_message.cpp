/*
 * Wraps the internal community message codec for callers that hold the community as a std::string.
 */
#include "snmp/community_message.h"

#include "message.h"

namespace snmp {

bool decode_community_message(std::span<const std::uint8_t> datagram, std::int32_t& version, std::string& community,
                              Pdu& pdu) {
  std::int32_t v = 0;
  std::span<const std::uint8_t> c;
  // Decoding fills locals first, so the caller's version, community and pdu stay untouched on
  // failure.
  Pdu decoded;
  if (detail::decode_community_message(datagram, v, c, decoded) != ber::Error::none) return false;
  version = v;
  community.assign(c.begin(), c.end());
  pdu = std::move(decoded);
  return true;
}

std::vector<std::uint8_t> encode_community_response(std::int32_t version, const std::string& community,
                                                    const Pdu& pdu) {
  // The span borrows the string's storage with an explicit length, so zero bytes inside a
  // community are kept.
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(community.data());
  return detail::encode_community_message(version, std::span<const std::uint8_t>(bytes, community.size()), pdu,
                                          false);
}

}  // namespace snmp
