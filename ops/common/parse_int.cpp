/*
 * Parses narrow and UTF-16 text with one template: leading white space, one optional sign, then
 * digits. Whatever follows the digits is ignored, so "161abc" gives 161.
 */
#include "ops/parse_int.h"

namespace ops {
namespace {

template <typename Char>
std::optional<std::int32_t> parse_decimal(std::basic_string_view<Char> text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  const std::int64_t limit = negative ? 2147483648LL : 2147483647LL;
  std::int64_t value = 0;
  std::size_t digits = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++digits) {
    value = value * 10 + (text[i] - '0');
    // Tested after each digit, so value never passes 21474836489 and the 64-bit sum cannot
    // overflow, however long the text.
    if (value > limit) return std::nullopt;
  }
  if (digits == 0) return std::nullopt;
  return static_cast<std::int32_t>(negative ? -value : value);
}

}  // namespace

std::optional<std::int32_t> parse_int(std::string_view text) { return parse_decimal(text); }
std::optional<std::int32_t> parse_int(std::u16string_view text) { return parse_decimal(text); }

}  // namespace ops
