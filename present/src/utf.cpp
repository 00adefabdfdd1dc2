#include "present/utf.h"

namespace present {
namespace {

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

// The code point of the valid sequence of `length` bytes at text[at].
char32_t decode(std::string_view text, std::size_t at, std::size_t length) {
  const auto lead = static_cast<unsigned char>(text[at]);
  static constexpr unsigned char kLeadBits[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
  char32_t c = lead & kLeadBits[length];
  for (std::size_t k = 1; k < length; ++k) c = (c << 6) | (static_cast<unsigned char>(text[at + k]) & 0x3F);
  return c;
}

void append_utf16(std::u16string& out, char32_t c) {
  if (c < 0x10000) {
    out.push_back(static_cast<char16_t>(c));
    return;
  }
  c -= 0x10000;
  out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
  out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
}

}  // namespace

std::size_t utf8_sequence_length(std::string_view text, std::size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  std::size_t n = 0;
  if (lead < 0x80) return 1;
  if ((lead & 0xE0) == 0xC0) n = 2;
  else if ((lead & 0xF0) == 0xE0) n = 3;
  else if ((lead & 0xF8) == 0xF0) n = 4;
  else return 0;
  if (n > text.size() - at) return 0;
  for (std::size_t k = 1; k < n; ++k) {
    if ((static_cast<unsigned char>(text[at + k]) & 0xC0) != 0x80) return 0;
  }
  static constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
  const char32_t c = decode(text, at, n);
  if (c < kLeast[n] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
  return n;
}

void append_utf8_lone_surrogates_replaced(std::string& out, std::u16string_view text) {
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
      append_utf8(out, 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (text[i + 1] - 0xDC00));
      ++i;
    } else if (unit >= 0xD800 && unit <= 0xDFFF) {
      append_utf8(out, 0xFFFD);
    } else {
      append_utf8(out, unit);
    }
  }
}

std::string utf8_lone_surrogates_replaced(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  append_utf8_lone_surrogates_replaced(out, text);
  return out;
}

std::u16string utf16_invalid_bytes_replaced(std::string_view text) {
  // Most text is ASCII: those bytes are copied as they are, in one pass.
  std::size_t ascii = 0;
  while (ascii < text.size() && static_cast<unsigned char>(text[ascii]) < 0x80) ++ascii;
  std::u16string out(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(ascii));
  out.reserve(text.size());
  for (std::size_t i = ascii; i < text.size();) {
    const std::size_t n = utf8_sequence_length(text, i);
    if (n == 0) {
      out.push_back(u'\uFFFD');
      ++i;
      continue;
    }
    append_utf16(out, decode(text, i, n));
    i += n;
  }
  return out;
}

std::optional<std::u16string> utf16_if_valid(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t n = utf8_sequence_length(text, i);
    if (n == 0) return std::nullopt;
    append_utf16(out, decode(text, i, n));
    i += n;
  }
  return out;
}

std::u16string utf16_byte_by_byte(std::string_view bytes) {
  std::u16string out;
  append_utf16_byte_by_byte(out, bytes);
  return out;
}

void append_utf16_byte_by_byte(std::u16string& out, std::string_view bytes) {
  const std::size_t start = out.size();
  out.resize(start + bytes.size());
  char16_t* p = out.data() + start;
  for (const char c : bytes) *p++ = static_cast<char16_t>(static_cast<unsigned char>(c));
}

}  // namespace present
