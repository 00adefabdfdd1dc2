// Decimal text to a signed 32-bit integer, as the port and time-out fields are read.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace ops {

// Skips leading white space (space, tab, LF, VT, FF, CR), takes one optional
// sign, then one or more decimal digits up to the first non-digit (the rest is
// ignored: "161abc" gives 161). Fails when there is no digit or the value lies
// outside -2147483648..2147483647.
std::optional<std::int32_t> parse_int(std::string_view text);
std::optional<std::int32_t> parse_int(std::u16string_view text);

}  // namespace ops
