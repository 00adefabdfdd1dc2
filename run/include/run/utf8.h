// UTF-16 text of run control to UTF-8, for a terminal or a file.
#pragma once

#include <string>
#include <string_view>

namespace run {

// A surrogate pair becomes one four-byte character, a lone surrogate U+FFFD.
std::string utf16_to_utf8(std::u16string_view text);
// The same, appended to out.
void append_as_utf8(std::string& out, std::u16string_view text);

}  // namespace run
