// libFuzzer target: any datagram through the response decoder, then every
// decoded binding through the print forms the workers use.
#include <cstddef>
#include <cstdint>
#include <span>

#include "ber.h"
#include "message.h"
#include "pdu_codec.h"

namespace {

std::size_t touch(const snmp::Pdu& pdu) {
  std::size_t n = 0;
  for (const snmp::Vb& vb : pdu.vbs()) {
    n += vb.get_printable_oid().size() + vb.get_printable_value().size() + vb.get_syntax();
  }
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);

  // As a whole SNMPv1/v2c message.
  std::int32_t version = 0;
  std::span<const std::uint8_t> community;
  snmp::Pdu pdu;
  volatile std::size_t sink = 0;
  if (snmp::detail::decode_community_message(bytes, version, community, pdu) == snmp::ber::Error::none) {
    sink = sink + touch(pdu) + community.size();
  }

  // As a bare PDU, the way the SNMPv3 side hands over a scoped PDU's tail.
  snmp::ber::Reader r(bytes);
  snmp::Pdu bare;
  if (snmp::detail::decode_pdu(r, bare) == snmp::ber::Error::none) sink = sink + touch(bare);
  return 0;
}
