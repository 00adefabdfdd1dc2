// One rule for each kind of output, for what it does with control characters
// and line breaks in a text (a value, a name, a units text):
//
//   result lines  the engine's printable forms as the result lines have always
//                 shown them (snmp/print_forms.h): text of printable ASCII and
//                 line breaks as it is, a line feed going on in the next line;
//                 anything else as a hex dump (present/result_line.h).
//   one line      the names form, a window's cell or list field, a CSV cell,
//                 a watched value: a line feed, carriage return and tab as \n,
//                 \r and \t, any other control character (C0, DEL, C1) and
//                 each byte that is no part of valid UTF-8 as \xHH (lower-case
//                 hex); everything else as it is.
//   JSON          the text itself, as a JSON string (RFC 8259): quote,
//                 backslash and the C0 controls escaped (\n, \r, \t, \b, \f,
//                 else \u00XX), DEL and C1 as \u007f .. \u009f, each byte that
//                 is no part of valid UTF-8 as U+FFFD.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace present {

// The one-line rule.
std::string one_line(std::string_view text);
void append_one_line(std::string& out, std::string_view text);
// One byte under the one-line rule when it is a control character (\n, \r,
// \t or \xHH); false, writing nothing, for any other byte.
bool append_escaped_control(std::string& out, std::uint8_t byte);
// \xHH, for a byte that is to show as its number.
void append_hex_escape(std::string& out, std::uint8_t byte);

// The JSON rule: `text` as a quoted JSON string, appended to out.
void append_json_string(std::string& out, std::string_view text);

}  // namespace present
