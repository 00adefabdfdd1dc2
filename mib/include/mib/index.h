// A table row's index arcs read by the row's INDEX objects, and typed back.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "mib/store.h"

namespace mib {

// One text per INDEX object of `row`, decoded from `arcs` by the object's syntax,
// in the forms net-snmp prints:
// - integers as a number, or by the label the object gives the value (`ipv4`);
// - IpAddress as a.b.c.d;
// - an InetAddress after its InetAddressType as the address text, quoted
//   (`ipv4."127.0.0.1"`, `ipv6."fe80::1"`, `dns."host"`);
// - OCTET STRING, BITS and Opaque: a string whose DISPLAY-HINT starts "1x" as hex
//   bytes joined by colons (`00:1a:2b:3c:4d:5e`); a string of printable ASCII
//   quoted (`"test-user"`, single quotes for the IMPLIED last object, as net-snmp
//   does), with \" and \\ escaped; any other of two bytes or more as hex bytes
//   joined by colons, and of one byte as "\xHH";
// - OBJECT IDENTIFIER as its dotted numbers, quoted (`"1.3.6.1"`).
// A string or OID takes a length arc first unless it has a fixed size or is the
// IMPLIED last object. Nothing when the row has no INDEX, an INDEX object is
// unknown or has a syntax that cannot index, or the arcs do not match exactly (too
// few, too many, a byte over 255).
std::optional<std::vector<std::string>> decode_index(const Store& store, const Node& row, const Arcs& arcs);

// The decoded parts joined by ".", or the arcs dotted when they cannot be decoded.
std::string index_text(const Store& store, const Node& row, const Arcs& arcs);

// The arcs of an index typed in any form decode_index() prints (parts joined by
// "."; a part may also be given as its plain numbers, e.g. an IpAddress as
// 127.0.0.1 or a label by its number, and a string in either kind of quotes or as
// colon-separated hex). Nothing when the text does not fit the row's INDEX.
std::optional<Arcs> encode_index(const Store& store, const Node& row, std::string_view text);

}  // namespace mib
