// Narrow text made wide, byte by byte (present/utf.h).
#pragma once

#include <string>
#include <string_view>

#include "present/utf.h"

namespace ops {

// ASCII keeps its code, and a byte of 0x80 or more becomes the UTF-16 unit of
// the same number (U+0080..U+00FF), so nothing is ever lost or refused.
inline std::u16string widen(std::string_view narrow) { return present::utf16_byte_by_byte(narrow); }
// The same, appended to wide.
inline void append_widened(std::u16string& wide, std::string_view narrow) {
  present::append_utf16_byte_by_byte(wide, narrow);
}

}  // namespace ops
