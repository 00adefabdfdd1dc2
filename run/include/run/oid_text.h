// What a typed object identifier stands for. The window's Start, the command
// line and the run's worker arguments all go through this one function, so
// that every front end accepts the same texts and asks for the same object.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "snmp/oid.h"

namespace run {

// The most sub-identifiers an object identifier may have (RFC 2578 3.5).
inline constexpr std::size_t kMaxOidSubIds = 128;

// The OID a text names, or nothing when the text is not a valid OID.
//
// Valid: dotted decimal, an optional leading dot (".1.3.6.1"), 1 to 128
// sub-identifiers, each made of ASCII digits only with a value of at most
// 2^32-1. The first is 0, 1 or 2, and after a first 0 or 1 the second is at
// most 39 (anything else cannot be encoded as the object it names). Not
// valid: the empty text, empty pieces ("1.3..6", "1.3."), signs, spaces,
// letters and names.
std::optional<snmp::Oid> parse_oid_text(std::u16string_view text);

}  // namespace run
