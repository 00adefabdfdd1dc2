/*
 * Builds two lines of walk text, each ending in a line feed, by widening narrow strings to UTF-16;
 * neither function keeps any state.
 */
#include "v3_lines.h"

#include "lines.h"
#include "snmp/snmp.h"

namespace ops {

std::u16string security_line(const snmp::OctetStr& user_name, std::int32_t level, int model) {
  return u"securityName= " + widen(user_name.get_printable()) + u", securityLevel= " +
         widen(std::to_string(level)) + u", securityModel= " + widen(std::to_string(model)) + u"\n";
}

std::u16string report_line(const snmp::Oid& counter) {
  return u"Received a reportPdu: " + widen(snmp::Snmp::error_msg(counter)) + u"\n";
}

}  // namespace ops
