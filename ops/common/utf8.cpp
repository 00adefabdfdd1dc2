/*
 * Converts text between UTF-16 and UTF-8 without ever failing: each malformed piece becomes U+FFFD
 * and the rest is still converted. Both directions handle the leading ASCII in bulk and decode
 * unit by unit from the first non-ASCII position on. The UTF-16 side joins surrogate pairs into
 * one code point before encoding it, and the UTF-8 side splits such code points into pairs again.
 */
#include "ops/utf8.h"

namespace ops {
namespace {

// Expects a code point up to 0x10FFFF that is no surrogate, as nothing is checked here. U+20AC
// takes the three-byte branch and gives E2 82 AC.
void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

}  // namespace

void append_as_utf8(std::string& out, std::u16string_view text) {
  const std::size_t start = out.size();
  // Most output is ASCII: each unit is written as one byte in one pass (which
  // the compiler makes a vector loop), and only a text that holds more than
  // ASCII is written again the slow way.
  out.resize(start + text.size());
  char* const into = out.data() + start;
  char16_t all = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    all = static_cast<char16_t>(all | text[i]);
    into[i] = static_cast<char>(text[i]);
  }
  // The OR of all units stays below 0x80 only if each unit does. Empty text ends here too, so the
  // unbounded search below is sure to meet a non-ASCII unit.
  if (all < 0x80) return;
  std::size_t ascii = 0;
  while (text[ascii] < 0x80) ++ascii;
  out.resize(start + ascii);
  for (std::size_t i = ascii; i < text.size(); ++i) {
    const char16_t unit = text[i];
    if (unit < 0x80) {
      out.push_back(static_cast<char>(unit));
    } else if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
               text[i + 1] <= 0xDFFF) {
      // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      const char32_t c = 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      append_utf8(out, c);
      ++i;
    } else if (unit >= 0xD800 && unit <= 0xDFFF) {
      append_utf8(out, 0xFFFD);
    } else {
      append_utf8(out, unit);
    }
  }
}

std::string utf16_to_utf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  append_as_utf8(out, text);
  return out;
}

std::u16string utf8_to_utf16(std::string_view text) {
  // Most text is ASCII: those bytes are copied as they are, in one pass.
  std::size_t ascii = 0;
  while (ascii < text.size() && static_cast<unsigned char>(text[ascii]) < 0x80) ++ascii;
  std::u16string out(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(ascii));
  out.reserve(text.size());
  for (std::size_t i = ascii; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    std::size_t n = 0;
    char32_t c = 0;
    if (b < 0x80) n = 1, c = b;
    else if ((b & 0xE0) == 0xC0) n = 2, c = b & 0x1F;
    else if ((b & 0xF0) == 0xE0) n = 3, c = b & 0x0F;
    else if ((b & 0xF8) == 0xF0) n = 4, c = b & 0x07;
    bool ok = n != 0 && i + n <= text.size();
    for (std::size_t k = 1; ok && k < n; ++k) {
      const auto cont = static_cast<unsigned char>(text[i + k]);
      ok = (cont & 0xC0) == 0x80;
      c = (c << 6) | (cont & 0x3F);
    }
    // Smallest code point allowed for each length, which rejects overlong forms: C0 80 decodes to
    // 0, below 0x80.
    static constexpr char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (!ok || c < least[n] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
      out.push_back(u'\uFFFD');
      // Only one byte is skipped, so a valid character right after a broken lead byte is kept: E2
      // 41 gives U+FFFD, then "A".
      i += 1;
      continue;
    }
    if (c >= 0x10000) {
      out.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(c));
    }
    i += n;
  }
  return out;
}

}  // namespace ops
