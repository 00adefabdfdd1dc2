// Small text helpers of the snapshot readers and writer. Every one checks its
// input whole and answers nothing rather than guess.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "snapshot/snapshot.h"

namespace snapshot {

std::string_view trim(std::string_view text);
// At most 60 characters of a text for an error message, control bytes as '?'.
std::string shown(std::string_view text);
// Decimal digits only, at most `most`.
std::optional<std::uint64_t> parse_unsigned(std::string_view text, std::uint64_t most);
// An optional minus sign, then decimal digits; within 64 bits.
std::optional<std::int64_t> parse_signed(std::string_view text);
// Pairs of hex digits, no separators (either case); "" gives no bytes.
std::optional<std::string> hex_bytes(std::string_view text);
std::string hex_text(std::string_view bytes);
// "a.b.c.d" with each part 0..255, no leading zeros: four bytes.
std::optional<std::string> ipv4_bytes(std::string_view text);
// TimeTicks as printed ("H:MM:SS.hh", "1 day H:MM:SS.hh", "D days, H:MM:SS.hh"),
// only when it prints back the same way.
std::optional<std::uint64_t> parse_timeticks(std::string_view text);
std::vector<std::string_view> split_words(std::string_view text);
std::vector<std::string_view> split(std::string_view text, char separator);
std::string_view first_word(std::string_view text);
// A .snmprec text value for the binding's type (already set): false when the
// text is not one.
bool set_value_from_text(Binding& b, std::string_view value);

}  // namespace snapshot
