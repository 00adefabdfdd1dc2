#include "text.h"

#include <algorithm>

#include "ops/utf8.h"

namespace devices {

// Malformed bytes become U+FFFD on the way to UTF-16, so only valid text
// comes back unchanged.
bool valid_utf8(std::string_view text) { return ops::utf16_to_utf8(ops::utf8_to_utf16(text)) == text; }

std::size_t utf16_units(std::string_view text) { return ops::utf8_to_utf16(text).size(); }

bool has_control(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7f;
  });
}

std::string printable(std::string_view text) {
  constexpr std::size_t kMost = 300;
  std::string shown;
  for (char c : text.substr(0, kMost)) {
    const auto byte = static_cast<unsigned char>(c);
    shown.push_back(byte < 0x20 || byte == 0x7f ? '?' : c);
  }
  if (text.size() > kMost) shown += "...";
  // A character cut in two is no longer valid UTF-8.
  return valid_utf8(shown) ? shown : ops::utf16_to_utf8(ops::utf8_to_utf16(shown));
}

}  // namespace devices
