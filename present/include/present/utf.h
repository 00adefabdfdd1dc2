// The one place text changes encoding: the UTF-16 of run control and the
// window's fields, the UTF-8 of terminals and files. Each function's name
// says what it does with what does not convert.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace present {

// UTF-16 to UTF-8: a surrogate pair becomes one four-byte character, a lone
// surrogate U+FFFD.
std::string utf8_lone_surrogates_replaced(std::u16string_view text);
// The same, appended to out.
void append_utf8_lone_surrogates_replaced(std::string& out, std::u16string_view text);

// UTF-8 to UTF-16 where nothing may be refused (lines read back): each byte
// that starts no valid sequence becomes U+FFFD.
std::u16string utf16_invalid_bytes_replaced(std::string_view text);

// UTF-8 to UTF-16 where what is typed must be valid (the command line):
// nothing for truncated or overlong sequences, encoded surrogates and values
// above U+10FFFF.
std::optional<std::u16string> utf16_if_valid(std::string_view text);

// Bytes as UTF-16 units of the same numbers (U+0000..U+00FF), so that nothing
// is ever lost or refused: how the result lines carry the engine's texts.
std::u16string utf16_byte_by_byte(std::string_view bytes);
void append_utf16_byte_by_byte(std::u16string& out, std::string_view bytes);

// The length of the valid UTF-8 sequence starting at text[at], or 0: a stray
// continuation byte, a sequence cut short, overlong, an encoded surrogate or
// a value above U+10FFFF.
std::size_t utf8_sequence_length(std::string_view text, std::size_t at);

}  // namespace present
