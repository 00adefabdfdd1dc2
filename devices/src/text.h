// Small checks on UTF-8 texts of records and files.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace devices {

bool valid_utf8(std::string_view text);
// How many UTF-16 units the text takes in a window field.
std::size_t utf16_units(std::string_view text);
// A character below U+0020 or DEL.
bool has_control(std::string_view text);
// A message that quotes a file as a terminal may show it: by the one-line
// rule (present/text.h), and what passes 300 bytes is cut with "...".
std::string printable(std::string_view text);

}  // namespace devices
