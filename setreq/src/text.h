// Small text helpers of the Set library.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace setreq {

// The pieces of text between any of the separator characters; empty pieces
// (separators in a row, at either end) are dropped.
std::vector<std::string_view> split(std::string_view text, std::string_view separators);

// How a DISPLAY-HINT shows an OCTET STRING: as text ("255a", "255t", none),
// as hex bytes ("1x:") or as decimal bytes ("1d.1d.1d.1d").
enum class HintStyle { text, hex, decimal };
HintStyle hint_style(std::string_view hint);

// Valid UTF-8 without control characters other than tab, CR and LF.
bool readable_text(const std::vector<std::uint8_t>& bytes);

// "0A 1B 2C": two upper-case hex digits a byte, separated by spaces.
std::string hex_text(const std::vector<std::uint8_t>& bytes);

}  // namespace setreq
