/*
 * Converts UTF-8 to UTF-16 strictly: the first malformed sequence refuses the whole text, and
 * nothing is replaced or skipped.
 */
#include "cli/text.h"

#include <cstdint>

namespace cli {

namespace {

bool is_continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

}  // namespace

std::optional<std::u16string> utf8_to_utf16(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t extra = 0;
    char32_t c = 0;
    char32_t smallest = 0;
    if (lead < 0x80) {
      c = lead;
    } else if ((lead & 0xE0) == 0xC0) {
      extra = 1;
      c = lead & 0x1F;
      smallest = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
      extra = 2;
      c = lead & 0x0F;
      smallest = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
      extra = 3;
      c = lead & 0x07;
      smallest = 0x10000;
    } else {
      return std::nullopt;  // a continuation byte or 0xF8..0xFF in lead position
    }
    // i is below size, so the subtraction cannot wrap. This check keeps the loop below from
    // reading past a sequence cut short.
    if (extra > text.size() - i - 1) return std::nullopt;
    for (std::size_t k = 1; k <= extra; ++k) {
      const auto byte = static_cast<unsigned char>(text[i + k]);
      if (!is_continuation(byte)) return std::nullopt;
      c = (c << 6) | (byte & 0x3F);
    }
    // Refuses overlong forms, such as C0 80, which decodes to 0 and is below 0x80, as well as
    // surrogates and values past the Unicode range.
    if (c < smallest || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return std::nullopt;
    if (c < 0x10000) {
      out.push_back(static_cast<char16_t>(c));
    } else {
      // U+1F600 becomes 0xF600 here, which gives the pair D83D DE00.
      c -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    }
    i += extra + 1;
  }
  return out;
}

}  // namespace cli
