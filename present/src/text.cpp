#include "present/text.h"

#include "present/utf.h"

namespace present {
namespace {

constexpr char kLowerHex[] = "0123456789abcdef";

bool is_control(std::uint8_t b) { return b < 0x20 || b == 0x7F; }

// A C1 control (U+0080..U+009F) is two bytes in UTF-8: 0xC2 0x80..0x9F.
bool is_c1(std::string_view text, std::size_t at, std::size_t length) {
  return length == 2 && static_cast<unsigned char>(text[at]) == 0xC2 &&
         static_cast<unsigned char>(text[at + 1]) < 0xA0;
}

}  // namespace

void append_hex_escape(std::string& out, std::uint8_t byte) {
  out += "\\x";
  out.push_back(kLowerHex[byte >> 4]);
  out.push_back(kLowerHex[byte & 0xF]);
}

bool append_escaped_control(std::string& out, std::uint8_t byte) {
  switch (byte) {
    case '\n': out += "\\n"; return true;
    case '\r': out += "\\r"; return true;
    case '\t': out += "\\t"; return true;
    default: break;
  }
  if (!is_control(byte)) return false;
  append_hex_escape(out, byte);
  return true;
}

void append_one_line(std::string& out, std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b < 0x80) {
      if (!append_escaped_control(out, b)) out.push_back(static_cast<char>(b));
      ++i;
      continue;
    }
    const std::size_t n = utf8_sequence_length(text, i);
    if (n == 0 || is_c1(text, i, n)) {
      for (std::size_t k = 0; k < (n == 0 ? 1 : n); ++k) append_hex_escape(out, static_cast<std::uint8_t>(text[i + k]));
      i += n == 0 ? 1 : n;
      continue;
    }
    out.append(text.substr(i, n));
    i += n;
  }
}

std::string one_line(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  append_one_line(out, text);
  return out;
}

void append_json_string(std::string& out, std::string_view text) {
  out.push_back('"');
  const auto unicode_escape = [&out](unsigned c) {
    out += "\\u00";
    out.push_back(kLowerHex[(c >> 4) & 0xF]);
    out.push_back(kLowerHex[c & 0xF]);
  };
  for (std::size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b >= 0x20 && b < 0x7F && b != '"' && b != '\\') {
      // The common case: a run of plain ASCII.
      std::size_t end = i + 1;
      while (end < text.size()) {
        const auto c = static_cast<unsigned char>(text[end]);
        if (c < 0x20 || c >= 0x7F || c == '"' || c == '\\') break;
        ++end;
      }
      out.append(text.substr(i, end - i));
      i = end;
      continue;
    }
    if (b < 0x80) {
      switch (b) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        default: unicode_escape(b); break;
      }
      ++i;
      continue;
    }
    const std::size_t n = utf8_sequence_length(text, i);
    if (n == 0) {
      out += "\\ufffd";
      ++i;
    } else if (is_c1(text, i, n)) {
      unicode_escape(static_cast<unsigned char>(text[i + 1]));
      i += n;
    } else {
      out.append(text.substr(i, n));
      i += n;
    }
  }
  out.push_back('"');
}

}  // namespace present
