// Conversions between the UTF-8 of the terminal and the UTF-16 of run control.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "ops/utf8.h"

namespace cli {

// Strict UTF-8 to UTF-16: characters outside the Basic Multilingual Plane
// become surrogate pairs. Malformed input (truncated or overlong sequences,
// encoded surrogates, values above U+10FFFF) gives nothing.
std::optional<std::u16string> utf8_to_utf16(std::string_view text);

// UTF-16 to UTF-8 for printing: a surrogate pair becomes one four-byte
// character, a lone surrogate becomes U+FFFD.
using ops::append_as_utf8;
using ops::utf16_to_utf8;

}  // namespace cli
