// An snmpEngineID in words (RFC 3411's SnmpEngineID): the bytes, the
// enterprise that made it and, where it says, how the rest was made (an
// IPv4 or IPv6 address, a MAC address, a text, octets, or the enterprise's
// own way).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "snmp/octetstr.h"

namespace v3check {

// The name the MIBs give enterprise number n (1.3.6.1.4.1.n), or empty.
using EnterpriseName = std::function<std::string(std::uint32_t n)>;

// For example "80:00:1f:88:80:...:00 (enterprise 8072 NET-SNMP-MIB::netSnmp,
// format 128: the enterprise's own, 12 bytes)". A length outside 5 to 32
// bytes is said. `name` may be empty.
std::u16string describe_engine_id(const snmp::OctetStr& id, const EnterpriseName& name);

}  // namespace v3check
