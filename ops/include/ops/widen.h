// Narrow text made wide, byte by byte.
#pragma once

#include <string>
#include <string_view>

namespace ops {

// ASCII keeps its code, and a byte of 0x80 or more becomes the UTF-16 unit of
// the same number (U+0080..U+00FF), so nothing is ever lost or refused.
std::u16string widen(std::string_view narrow);
// The same, appended to wide.
void append_widened(std::u16string& wide, std::string_view narrow);

}  // namespace ops
