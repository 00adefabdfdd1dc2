// The community-based side of receiving notifications: the SNMPv1 Trap-PDU
// (RFC 1157 4.1.6) and its SNMPv2 form (RFC 3584 3.1), SNMPv2-Trap and
// InformRequest in SNMPv2c messages, and the Response that acknowledges an
// inform (RFC 3416 4.2.7). Also the SNMPv2 form's fixed objects, which the
// SNMPv3 side shares.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "ber.h"
#include "snmp/notification.h"
#include "snmp/snmp.h"

namespace snmp::detail {

// SNMPv2-MIB (RFC 3418) and SNMP-COMMUNITY-MIB (RFC 3584) objects.
inline constexpr std::uint32_t kSysUpTime0[] = {1, 3, 6, 1, 2, 1, 1, 3, 0};
inline constexpr std::uint32_t kSnmpTrapOid0[] = {1, 3, 6, 1, 6, 3, 1, 1, 4, 1, 0};
inline constexpr std::uint32_t kSnmpTrapEnterprise0[] = {1, 3, 6, 1, 6, 3, 1, 1, 4, 3, 0};
inline constexpr std::uint32_t kSnmpTraps[] = {1, 3, 6, 1, 6, 3, 1, 1, 5};
inline constexpr std::uint32_t kSnmpTrapAddress0[] = {1, 3, 6, 1, 6, 3, 18, 1, 3, 0};

// The value of snmpTrapOID.0 among the bindings (RFC 3416 4.2.6 puts it
// second; it is looked for anywhere); an invalid Oid when there is none.
Oid find_trap_oid(const std::vector<Vb>& vbs);

// What a community-based datagram turned out to be.
struct CommunityResult {
  bool notification = false;  // out holds one
  bool readable = false;      // false: undecodable; true without notification: another PDU
  std::vector<std::uint8_t> reply;  // the Response to an SNMPv2c inform
  std::span<const std::uint8_t> community;  // within the datagram
};

// Reads an SNMPv1 or SNMPv2c message (the whole datagram). A Trap-PDU is
// taken in an SNMPv1 message only, SNMPv2-Trap and InformRequest in an
// SNMPv2c message only. The community is used for the Response and kept
// nowhere else.
CommunityResult receive_community(std::span<const std::uint8_t> datagram, Notification& out);

// An SNMPv1 message carrying a Trap-PDU (RFC 1157 4.1.6) with `fields` and
// each binding's own value.
std::vector<std::uint8_t> encode_v1_trap(std::span<const std::uint8_t> community, const V1TrapFields& fields,
                                         const std::vector<Vb>& vbs);

// The Response to an inform (RFC 3416 4.2.7): same request id and bindings,
// error-status and error-index 0.
Pdu inform_response(const Pdu& inform);
// The alternative when that Response would be too big: tooBig, no bindings.
Pdu too_big_response(std::int32_t request_id);

}  // namespace snmp::detail
