// A binding as the result lines show it (the engine's printable forms, as
// they have always been written), and its value on one line.
#pragma once

#include <string>

#include "snmp/vb.h"

namespace present {

// "Oid = " + dotted OID + "  Value = " + the engine's printable value + "\n",
// the bytes of the value as UTF-16 units of the same numbers.
std::u16string result_binding_line(const snmp::Vb& vb);
// The same line, appended to out. True when the line holds no line feed but
// its last, no carriage return, and ends in no white space (as most do).
bool append_result_binding_line(std::u16string& out, const snmp::Vb& vb);
// The dotted OID (no leading dot), appended to out.
void append_dotted(std::u16string& out, const snmp::Oid& oid);

// The value of the result line on one line, without a MIB: what it shows as
// a hex dump as its bytes in hex ("80 00 1F"), any other value by the
// one-line rule (a text's line feed as \n).
std::string one_line_value(const snmp::Vb& vb);

}  // namespace present
