/*
 * Frames a PDU with version and community and takes that frame apart again, leaving the PDU itself
 * to encode_pdu and decode_pdu. The full decoder accepts a message only as a whole, while the
 * header reader stops at the request id and ignores what follows.
 */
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
  // Outputs are written only after the last check, so a message that fails late leaves the
  // caller's values alone.
  version = v;
  community = c;
  pdu = std::move(decoded);
  return ber::Error::none;
}

bool read_community_header(std::span<const std::uint8_t> bytes, std::int32_t& version, std::uint8_t& pdu_type,
                           std::int32_t& request_id) {
  ber::Reader top(bytes);
  ber::Reader msg, body;
  std::span<const std::uint8_t> community;
  std::uint8_t tag = 0;
  // The tag is peeked and range-checked before read_any consumes the element. Version is filled in
  // directly, so it may have changed even when the result is false.
  if (!top.read_sequence(msg) || !msg.read_int32(version) || !msg.read_octets(community) || !msg.peek_tag(tag) ||
      tag < sNMP_PDU_GET || tag > sNMP_PDU_REPORT || !msg.read_any(tag, body) || !body.read_int32(request_id))
    return false;
  pdu_type = tag;
  return true;
}

}  // namespace snmp::detail
