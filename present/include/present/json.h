// A binding as JSON, for scripts: the members of its object.
#pragma once

#include <string>
#include <string_view>

#include "mib/store.h"
#include "snmp/vb.h"

namespace present {

// The syntax's name: "INTEGER", "OCTET STRING", "OBJECT IDENTIFIER",
// "IpAddress", "Counter32", "Gauge32", "TimeTicks", "Opaque", "Counter64",
// "NULL", or the exception's: "noSuchObject", "noSuchInstance", "endOfMibView".
std::string_view syntax_name(const snmp::Vb& vb);

// Appends, each after a comma, the members
//   "oid": the dotted OID;
//   "name": MODULE::name.index, when `names` is given and knows a prefix;
//   "type": syntax_name;
//   "value": a number for INTEGER, Counter32, Gauge32, TimeTicks (in
//     hundredths of a second) and Counter64; the dotted OID of an OBJECT
//     IDENTIFIER; an IpAddress in dotted form; an OCTET STRING or Opaque that
//     is text (valid UTF-8, no control character but line feed, carriage
//     return and tab) as that text; one that is not text as its bytes in hex
//     ("80 00 1F"); null for NULL, an exception and a value the device sent
//     malformed;
//   "hex": the bytes of an OCTET STRING or Opaque that is not text, or of a
//     malformed value, in lower-case hex without spaces.
// By the JSON rule of present/text.h.
void append_json_binding_members(std::string& out, const snmp::Vb& vb, const mib::Store* names);
// The same without "oid" and "name": "type", "value" and perhaps "hex".
void append_json_value_members(std::string& out, const snmp::Vb& vb);
// The value alone as a JSON object: {"type":...,"value":...}.
void append_json_value_object(std::string& out, const snmp::Vb& vb);

}  // namespace present
