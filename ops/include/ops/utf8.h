// UTF-16 text of the result lines to UTF-8, for a terminal or a file, and back.
#pragma once

#include <string>
#include <string_view>

namespace ops {

// A surrogate pair becomes one four-byte character, a lone surrogate U+FFFD.
std::string utf16_to_utf8(std::u16string_view text);
// The same, appended to out.
void append_as_utf8(std::string& out, std::u16string_view text);

// UTF-8 to UTF-16; each byte that starts no valid sequence becomes U+FFFD.
std::u16string utf8_to_utf16(std::string_view text);

}  // namespace ops
