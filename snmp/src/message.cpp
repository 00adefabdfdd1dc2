#include "message.h"

#include "pdu_codec.h"

namespace snmp::detail {

std::vector<std::uint8_t> encode_community_message(std::int32_t version, std::span<const std::uint8_t> community,
                                                   const Pdu& pdu, bool null_values) {
  ber::Writer w;
  w.begin(ber::kSequence);
  w.add_int(version);
  w.add_octets(community);
  encode_pdu(w, pdu, null_values);
  w.end();
  return w.take();
}

ber::Error decode_community_message(std::span<const std::uint8_t> bytes, std::int32_t& version,
                                    std::span<const std::uint8_t>& community, Pdu& pdu) {
  ber::Reader top(bytes);
  ber::Reader msg;
  if (!top.read_sequence(msg)) return top.error();
  if (!top.expect_end()) return top.error();
  std::int32_t v = 0;
  std::span<const std::uint8_t> c;
  if (!msg.read_int32(v) || !msg.read_octets(c)) return msg.error();
  Pdu decoded;
  if (const ber::Error e = decode_pdu(msg, decoded); e != ber::Error::none) return e;
  if (!msg.expect_end()) return msg.error();
  version = v;
  community = c;
  pdu = std::move(decoded);
  return ber::Error::none;
}

}  // namespace snmp::detail
