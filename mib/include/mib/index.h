// A table row's index arcs read by the row's INDEX objects.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "mib/store.h"

namespace mib {

// One text per INDEX object of `row`, decoded from `arcs` by the object's syntax:
// integer types as one number, IpAddress as a.b.c.d, OCTET STRING and BITS as a
// quoted text when every byte is printable ASCII ("eth0") or else hex bytes joined
// by colons (00:1a:2b), OBJECT IDENTIFIER as dotted numbers; a string or OID takes
// a length arc first unless it has a fixed size or is the IMPLIED last object.
// Nothing when the row has no INDEX, an INDEX object is unknown or has a syntax
// that cannot index, or the arcs do not match exactly (too few, too many, a byte
// over 255).
std::optional<std::vector<std::string>> decode_index(const Store& store, const Node& row, const Arcs& arcs);

// The decoded parts joined by ".", or the arcs dotted when they cannot be decoded.
std::string index_text(const Store& store, const Node& row, const Arcs& arcs);

}  // namespace mib
