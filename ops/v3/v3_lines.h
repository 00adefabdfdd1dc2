// The two lines of the SNMPv3 walk's own.
#pragma once

#include <cstdint>
#include <string>

#include "snmp/octetstr.h"
#include "snmp/oid.h"

namespace ops {

// "securityName= " + printable user name + ", securityLevel= " + level
// + ", securityModel= " + model
std::u16string security_line(const snmp::OctetStr& user_name, std::int32_t level, int model);
// "Received a reportPdu: " + the text the engine gives the report's counter OID
std::u16string report_line(const snmp::Oid& counter);

}  // namespace ops
