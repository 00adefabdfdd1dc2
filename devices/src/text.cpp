#include "text.h"

#include <algorithm>

#include "present/text.h"
#include "present/utf.h"

namespace devices {

bool valid_utf8(std::string_view text) { return present::utf16_if_valid(text).has_value(); }

std::size_t utf16_units(std::string_view text) { return present::utf16_invalid_bytes_replaced(text).size(); }

bool has_control(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7f;
  });
}

std::string printable(std::string_view text) {
  constexpr std::size_t kMost = 300;
  std::string shown = present::one_line(text.substr(0, kMost));
  if (text.size() > kMost) shown += "...";
  return shown;
}

}  // namespace devices
