// Values as the MIB describes them: an object's value made readable by its
// syntax, named numbers and DISPLAY-HINT.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "mib/store.h"

namespace mib {

// A value as an agent sent it, free of any wire format.
struct Value {
  enum class Type : std::uint8_t {
    null,        // no value (also what stands for an exception)
    integer,     // INTEGER / Integer32: `integer`
    unsigned32,  // Counter32, Gauge32, Unsigned32: `number`
    counter64,   // `number`
    timeticks,   // `number`
    ip_address,  // `bytes` (4, or 16 as some agents send)
    octets,      // OCTET STRING (and BITS): `bytes`
    opaque,      // `bytes`
    object_id,   // `oid`
  };
  Type type = Type::null;
  std::int64_t integer = 0;
  std::uint64_t number = 0;
  std::vector<std::uint8_t> bytes;
  Arcs oid;
};

// The value as the MIB describes `node` (nullptr: by its type alone), on one line:
// - INTEGER with named numbers: `up(1)` (a number without a label stays a number);
// - BITS: the names of the bits set, `label(n)` joined by spaces, a bit without a
//   name as its number;
// - a DISPLAY-HINT (RFC 2579) for octet strings and integers: "255a" as text,
//   "1x:" as colon-separated hex bytes (MacAddress, PhysAddress), DateAndTime as
//   2024-1-5,13:30:15.0,+1:0, "d-2" as 12.34;
// - InetAddress by its length (4: a.b.c.d, 16: IPv6 text, 8/20 with %zone),
//   InetAddressIPv6 as IPv6 text;
// - an octet string without a hint as its text when every byte is printable
//   (UTF-8 included), else as one line of hex bytes ("00 1A 2B");
// - OBJECT IDENTIFIER by name (`NET-SNMP-TC::linux`), IpAddress dotted,
//   TimeTicks as `(123456) 0:20:34.56`, other numbers in decimal.
// A value whose type does not match the MIB's syntax is shown by its type alone.
// The text never holds a line feed or any other control character: those of a
// string are written as \n, \r, \t or \xHH.
std::string format_value(const Store& store, const Node* node, const Value& value);

// The same for the node an OID's value belongs to (the longest known prefix of
// `oid`).
std::string format_value(const Store& store, const Arcs& oid, const Value& value);

// Bytes formatted by an RFC 2579 octet-string DISPLAY-HINT, or nothing when
// the hint does not parse.
std::optional<std::string> octets_by_hint(std::string_view hint, const std::vector<std::uint8_t>& bytes);
// An integer formatted by an RFC 2579 integer DISPLAY-HINT ("d", "d-2", "x", "o",
// "b"), or nothing when the hint is not one of those.
std::optional<std::string> integer_by_hint(std::string_view hint, std::int64_t value);

// TimeTicks as net-snmp shows them: "(123456) 0:20:34.56", "(8640000) 1 day, 0:00:00.00".
std::string timeticks_text(std::uint64_t ticks);

}  // namespace mib
