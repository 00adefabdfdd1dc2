/*
 * Cuts up, classifies and formats short texts and byte strings. The functions keep no state and
 * can be called in any order; the pieces split returns are views into the caller's text, which
 * must outlive them.
 */
#include "text.h"

namespace setreq {

std::vector<std::string_view> split(std::string_view text, std::string_view separators) {
  std::vector<std::string_view> pieces;
  std::size_t start = 0;
  // The last piece ends at text.size(), so start becomes size + 1 and the loop stops; "a,,b" gives
  // "a" and "b", the empty middle failing `end > start`.
  while (start <= text.size()) {
    std::size_t end = text.find_first_of(separators, start);
    if (end == std::string_view::npos) end = text.size();
    if (end > start) pieces.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return pieces;
}

// Characters other than the five letters are passed over, so in "255a" the 'a' decides after three
// digits; a hint without such a letter means text.
HintStyle hint_style(std::string_view hint) {
  // The first format letter after the optional repeat mark and length digits.
  for (const char c : hint) {
    if (c == 'a' || c == 't') return HintStyle::text;
    if (c == 'x') return HintStyle::hex;
    if (c == 'd' || c == 'o') return HintStyle::decimal;
  }
  return HintStyle::text;
}

bool readable_text(const std::vector<std::uint8_t>& bytes) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    const std::uint8_t b = bytes[i];
    if (b < 0x80) {
      if (b < 0x20 && b != '\t' && b != '\r' && b != '\n') return false;
      if (b == 0x7F) return false;
      ++i;
      continue;
    }
    // A multi-byte sequence: its lead byte says how many continuation bytes
    // follow; overlong forms and surrogates are not text.
    std::size_t extra = 0;
    std::uint32_t code = 0;
    if (b >= 0xC2 && b <= 0xDF) {
      extra = 1;
      code = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
      extra = 2;
      code = b & 0x0F;
    } else if (b >= 0xF0 && b <= 0xF4) {
      extra = 3;
      code = b & 0x07;
    } else {
      return false;
    }
    // i + extra is the index of the sequence's last byte, so this must precede the loop that reads
    // up to it.
    if (i + extra >= bytes.size()) return false;  // cut short
    for (std::size_t k = 1; k <= extra; ++k) {
      const std::uint8_t next = bytes[i + k];
      if ((next & 0xC0) != 0x80) return false;
      code = code << 6 | (next & 0x3F);
    }
    // E2 82 AC builds 0x2, 0x82, then 0x20AC, and passes. Two-byte forms need no test here: leads
    // start at 0xC2.
    if ((extra == 2 && (code < 0x800 || (code >= 0xD800 && code <= 0xDFFF))) || (extra == 3 && (code < 0x10000 || code > 0x10FFFF)))
      return false;
    if (code >= 0x80 && code < 0xA0) return false;  // C1 controls
    i += extra + 1;
  }
  return true;
}

std::string hex_text(const std::vector<std::uint8_t>& bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (const std::uint8_t b : bytes) {
    if (!text.empty()) text += ' ';
    text += kDigits[b >> 4];
    text += kDigits[b & 0x0F];
  }
  return text;
}

}  // namespace setreq
