// Watched values as text: the values themselves, rates, times, the command
// line's sample lines and the CSV rows that both front ends write.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "snmp/vb.h"
#include "watch/rates.h"

namespace watch {

// The one place a watched value becomes text for people: the value the
// result lines show, on one line (present::one_line_value: what they show as
// a hex dump as hex bytes, a text's line feed as \n). Every shown or exported
// value goes through here.
std::string format_value(const snmp::Vb& vb);

// What a binding holds for a watch: its kind and, for a number kind, the
// number (an INTEGER as its two's complement). Exceptions and NULL are none.
ValueKind value_kind(const snmp::Vb& vb);
std::uint64_t value_number(const snmp::Vb& vb);
// A binding holding a number of that kind, for format_value.
snmp::Vb number_binding(ValueKind kind, std::uint64_t number);
// A number kind's value as a double (an INTEGER with its sign).
double number_value(ValueKind kind, std::uint64_t number);

// Why a binding holds no value: "noSuchObject", "noSuchInstance",
// "endOfMibView", "NULL"; "" when it holds one.
std::string_view missing_reason(const snmp::Vb& vb);

// A rate without its unit: one decimal from 100 up, two from 1, four below,
// trailing zeros dropped but one decimal kept ("1234.5", "12.35", "0.25").
std::string format_rate(double per_second);

// A rate with its unit and an SI prefix where it is a thousand or more:
// "115.7 Mbit/s" (unit "bits/s"), "14.46 k octets/s", "0.25 °C/s".
std::string format_rate_in(double per_second, std::string_view unit);

// Local time with milliseconds: "2026-12-16T10:00:01.250".
std::string format_time(std::int64_t wall_ms);
// The same with the UTC offset, as the CSV files carry it:
// "2026-12-16T10:00:01.250+01:00".
std::string format_time_zoned(std::int64_t wall_ms);

// A sample as the command line prints it, without the line end:
// "TIME  Oid = OBJECT  Value = VALUE" and, for counters, "  Rate = R/s" or
// "  Rate = -" (then the note in parentheses when it is more than a first sample);
// a gap prints "TIME  Oid = OBJECT  Gap = REASON".
std::string sample_line(std::int64_t wall_ms, std::string_view object, ValueKind kind, std::string_view value,
                        std::optional<double> rate, Note note);
// A failed poll: "TIME  SNMP++ Get Error, REASON".
std::string error_line(std::int64_t wall_ms, std::string_view reason);

// CSV (RFC 4180, CR LF after each record): the header "time,oid,value,rate",
// and one row per sample, its time with the UTC offset (format_time_zoned);
// a gap and a sample without a rate leave the fields empty.
std::string_view csv_header();
std::string csv_row(std::int64_t wall_ms, std::string_view object, ValueKind kind, std::string_view value,
                    std::optional<double> rate);

}  // namespace watch
