/*
 * Turns SNMPv1 and SNMPv2c datagrams into Notification objects and builds the messages that go the
 * other way: SNMPv1 traps and the Response to an inform. An SNMPv1 Trap-PDU is rewritten as SNMPv2
 * bindings, so both versions leave here in one shape with the trap's identity in trap_oid.
 * receive_community reads the message header first, then takes one of two decoding paths by
 * version and PDU tag. Nothing is kept between calls, and the caller's Notification is written
 * only once decoding has succeeded.
 */
#include "notification_codec.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "message.h"
#include "pdu_codec.h"

namespace snmp::detail {

namespace {

using View = std::span<const std::uint8_t>;

// Context class 0x80, constructed bit 0x20 and tag number 4 add up to 0xA4.
constexpr std::uint8_t kV1TrapTag = 0xA4;
// RFC 1157 4.1.6: generic-trap values; enterpriseSpecific is the last.
constexpr std::int32_t kEnterpriseSpecific = 6;

Oid oid_of(std::span<const std::uint32_t> arcs) { return Oid(std::vector<std::uint32_t>(arcs.begin(), arcs.end())); }

// Only the OID is compared, so a binding counts as present whatever its value is.
bool has_binding(const std::vector<Vb>& vbs, const Oid& oid) {
  return std::any_of(vbs.begin(), vbs.end(), [&oid](const Vb& vb) { return vb.get_oid() == oid; });
}

// RFC 1157 4.1.6:
//   Trap-PDU ::= [4] IMPLICIT SEQUENCE { enterprise OBJECT IDENTIFIER,
//     agent-addr NetworkAddress, generic-trap INTEGER (0..6),
//     specific-trap INTEGER, time-stamp TimeTicks, variable-bindings VarBindList }
// turned into the SNMPv2 form of RFC 3584 3.1: sysUpTime.0 from time-stamp;
// snmpTrapOID.0 snmpTraps.(generic-trap + 1), or for enterpriseSpecific the
// enterprise, 0 and specific-trap; the bindings; then snmpTrapAddress.0 and
// snmpTrapEnterprise.0 unless the bindings hold them already. The community
// (snmpTrapCommunity.0) is left out: it is never shown.
bool decode_v1_trap(ber::Reader& msg, Notification& out) {
  ber::Reader body;
  std::vector<std::uint32_t> enterprise;
  View agent;
  std::int32_t generic = 0, specific = 0;
  std::uint32_t time_stamp = 0;
  ber::Reader list;
  // The reads follow the field order on the wire and stop at the first failure. The two expect_end
  // calls refuse bytes left after the PDU and after the binding list.
  if (!msg.read_tlv(kV1TrapTag, body) || !msg.expect_end() || !body.read_oid(enterprise) ||
      !body.read_octets(agent, ber::kIpAddress) || !body.read_int32(generic) || !body.read_int32(specific) ||
      !body.read_uint32(time_stamp, ber::kTimeTicks) || !body.read_sequence(list) || !body.expect_end())
    return false;
  // NetworkAddress ::= CHOICE { internet IpAddress }: four octets.
  if (agent.size() != 4 || generic < 0 || generic > kEnterpriseSpecific) return false;
  std::vector<Vb> bindings;
  if (decode_varbind_list(list, bindings) != ber::Error::none) return false;

  std::vector<std::uint32_t> trap;
  if (generic == kEnterpriseSpecific) {
    // The two arcs added must keep the OID within the 128 sub-identifiers of
    // RFC 2578 7.1.3, and specific-trap must be a sub-identifier.
    if (specific < 0 || enterprise.size() + 2 > ber::kMaxOidArcs) return false;
    // Copied, not moved, because enterprise is needed again below. An enterprise E with
    // specific-trap 7 gives E.0.7.
    trap = enterprise;
    trap.push_back(0);
    trap.push_back(static_cast<std::uint32_t>(specific));
  } else {
    // The arcs start at 1 while generic-trap starts at 0: value 3 gives 1.3.6.1.6.3.1.1.5.4. The
    // specific-trap number is dropped on this branch.
    trap.assign(std::begin(kSnmpTraps), std::end(kSnmpTraps));
    trap.push_back(static_cast<std::uint32_t>(generic) + 1);
  }

  Notification n;
  n.version = kWireVersion1;
  n.kind = NotificationKind::trap;
  n.trap_oid = Oid(trap);
  // Room for the two bindings put in front and at most two added behind.
  n.vbs.reserve(bindings.size() + 4);
  Vb up(oid_of(kSysUpTime0));
  up.set_uint32(sNMP_SYNTAX::TIMETICKS, time_stamp);
  n.vbs.push_back(std::move(up));
  Vb trap_oid(oid_of(kSnmpTrapOid0));
  trap_oid.set_oid_value(n.trap_oid);
  n.vbs.push_back(std::move(trap_oid));
  const Oid address_oid = oid_of(kSnmpTrapAddress0);
  const Oid enterprise_oid = oid_of(kSnmpTrapEnterprise0);
  // Both lookups must come before the bindings are moved into n.vbs, since the moved-from elements
  // can no longer be relied on for their OIDs.
  const bool had_address = has_binding(bindings, address_oid);
  const bool had_enterprise = has_binding(bindings, enterprise_oid);
  std::move(bindings.begin(), bindings.end(), std::back_inserter(n.vbs));
  if (!had_address) {
    Vb address(address_oid);
    address.set_ipaddress(std::vector<std::uint8_t>(agent.begin(), agent.end()));
    n.vbs.push_back(std::move(address));
  }
  if (!had_enterprise) {
    Vb ent(enterprise_oid);
    ent.set_oid_value(Oid(std::move(enterprise)));
    n.vbs.push_back(std::move(ent));
  }
  out = std::move(n);
  return true;
}

}  // namespace

Oid find_trap_oid(const std::vector<Vb>& vbs) {
  const Oid trap_oid = oid_of(kSnmpTrapOid0);
  for (const Vb& vb : vbs) {
    // A match that holds an exception or a value other than an OID is passed over, so a later
    // usable duplicate can still be found.
    if (vb.get_oid() != trap_oid || vb.exception() != 0) continue;
    if (const auto* value = std::get_if<Oid>(&vb.value())) return *value;
  }
  return Oid();
}

std::vector<std::uint8_t> encode_v1_trap(View community, const V1TrapFields& fields, const std::vector<Vb>& vbs) {
  ber::Writer w;
  w.begin(ber::kSequence);
  w.add_int(kWireVersion1);
  w.add_octets(community);
  w.begin(kV1TrapTag);
  w.add_oid(fields.enterprise.arcs());
  w.add_octets(fields.agent_address, ber::kIpAddress);
  w.add_int(fields.generic_trap);
  w.add_int(fields.specific_trap);
  w.add_uint(fields.time_stamp, ber::kTimeTicks);
  encode_varbind_list(w, vbs, false);
  // Closes the Trap-PDU; the next call closes the message sequence.
  w.end();
  w.end();
  return w.take();
}

// Starts from a fresh Pdu instead of a copy of the inform, so only the bindings and the request id
// carry over.
Pdu inform_response(const Pdu& inform) {
  Pdu response;
  for (const Vb& vb : inform.vbs()) response += vb;
  response.set_type(sNMP_PDU_RESPONSE);
  response.set_request_id(inform.get_request_id());
  return response;
}

// The SNMPv3 receiver falls back to this when encoding the full Response yields no bytes.
Pdu too_big_response(std::int32_t request_id) {
  Pdu response;
  response.set_type(sNMP_PDU_RESPONSE);
  response.set_request_id(request_id);
  response.set_error_status(1);  // tooBig
  return response;
}

CommunityResult receive_community(View datagram, Notification& out) {
  CommunityResult result;
  ber::Reader top(datagram);
  ber::Reader msg;
  std::int32_t version = -1;
  View community;
  std::uint8_t tag = 0;
  if (!top.read_sequence(msg) || !top.expect_end() || !msg.read_int32(version) || !msg.read_octets(community) ||
      !msg.peek_tag(tag))
    return result;
  // A view into the datagram, which must therefore outlive the result. It is set before the PDU is
  // decoded, but stays empty if the header itself cannot be read.
  result.community = community;
  if (version == kWireVersion1 && tag == kV1TrapTag) {
    // The tag was only peeked at, so msg still stands at the start of the PDU. A malformed trap
    // leaves both flags false.
    result.readable = result.notification = decode_v1_trap(msg, out);
    return result;
  }
  // Every other PDU has the SNMPv2 layout.
  std::int32_t v = 0;
  Pdu pdu;
  // Decodes again from the first byte of the datagram, not from where msg stands.
  if (decode_community_message(datagram, v, community, pdu) != ber::Error::none) return result;
  result.readable = true;
  const unsigned short type = pdu.get_type();
  // A readable message of another kind, such as a Get request or an SNMPv2-Trap inside an SNMPv1
  // message, ends here with readable true and notification false.
  if (version != kWireVersion2c || (type != sNMP_PDU_TRAP && type != sNMP_PDU_INFORM)) return result;

  Notification n;
  n.version = kWireVersion2c;
  n.kind = type == sNMP_PDU_INFORM ? NotificationKind::inform : NotificationKind::trap;
  n.request_id = pdu.get_request_id();
  n.vbs = pdu.vbs();
  n.trap_oid = find_trap_oid(n.vbs);
  // The reply is built before the community is compared with the accepted ones;
  // NotificationEngine::receive does that afterwards and returns a refusal without this reply when
  // none matches.
  if (n.kind == NotificationKind::inform)
    result.reply = encode_community_message(kWireVersion2c, community, inform_response(pdu), false);
  out = std::move(n);
  result.notification = true;
  return result;
}

}  // namespace snmp::detail
