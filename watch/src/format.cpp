/*
 * Turns watched SNMP values into text and builds the command line's sample lines and the CSV rows
 * from it. A number travels as a ValueKind and a 64-bit pattern: value_kind and value_number take
 * a binding apart, number_binding puts one together again, and number_value reads the pattern as a
 * double. The pattern means nothing without its kind. Lines and rows share format_time and
 * format_rate, so both show the same digits for a sample.
 */
#include "watch/format.h"

#include <cmath>
#include <cstdio>
#include <ctime>
#include <variant>

#include "present/csv.h"
#include "present/result_line.h"

namespace watch {

std::string format_value(const snmp::Vb& vb) { return present::one_line_value(vb); }

ValueKind value_kind(const snmp::Vb& vb) {
  // An exception decides before the syntax is looked at.
  if (vb.exception() != 0) return ValueKind::none;
  switch (vb.value_syntax()) {
    case snmp::sNMP_SYNTAX::CNTR32:
      return ValueKind::counter32;
    case snmp::sNMP_SYNTAX::CNTR64:
      return ValueKind::counter64;
    case snmp::sNMP_SYNTAX::GAUGE32:
      return ValueKind::gauge32;
    case snmp::sNMP_SYNTAX::TIMETICKS:
      return ValueKind::timeticks;
    case snmp::sNMP_SYNTAX::INT32:
      return ValueKind::integer;
    case snmp::sNMP_SYNTAX::NULL_:
      return ValueKind::none;
    default:
      return ValueKind::text;
  }
}

// Goes by the type the variant holds, not by the syntax. An INTEGER of -1 becomes 2^64 - 1, which
// number_value and number_binding turn back. A value of another type gives 0, so only value_kind
// tells a real zero from no number.
std::uint64_t value_number(const snmp::Vb& vb) {
  const auto& v = vb.value();
  if (const auto* u32 = std::get_if<std::uint32_t>(&v)) return *u32;
  if (const auto* u64 = std::get_if<std::uint64_t>(&v)) return *u64;
  if (const auto* i64 = std::get_if<std::int64_t>(&v)) return static_cast<std::uint64_t>(*i64);
  return 0;
}

// The 32-bit kinds keep the low 32 bits, which loses nothing for a number that value_number read
// from the same kind. For none and text the binding comes back as constructed.
snmp::Vb number_binding(ValueKind kind, std::uint64_t number) {
  snmp::Vb vb;
  switch (kind) {
    case ValueKind::counter32:
      vb.set_uint32(snmp::sNMP_SYNTAX::CNTR32, static_cast<std::uint32_t>(number));
      break;
    case ValueKind::counter64:
      vb.set_counter64(number);
      break;
    case ValueKind::gauge32:
      vb.set_uint32(snmp::sNMP_SYNTAX::GAUGE32, static_cast<std::uint32_t>(number));
      break;
    case ValueKind::timeticks:
      vb.set_uint32(snmp::sNMP_SYNTAX::TIMETICKS, static_cast<std::uint32_t>(number));
      break;
    case ValueKind::integer:
      vb.set_int64(static_cast<std::int64_t>(number));
      break;
    case ValueKind::none:
    case ValueKind::text:
      break;
  }
  return vb;
}

double number_value(ValueKind kind, std::uint64_t number) {
  // Without the step through the signed type, -1 would come out as about 1.8e19.
  if (kind == ValueKind::integer) return static_cast<double>(static_cast<std::int64_t>(number));
  // Above 2^53 a double no longer holds every integer, so large Counter64 values are rounded.
  return static_cast<double>(number);
}

std::string_view missing_reason(const snmp::Vb& vb) {
  switch (vb.exception()) {
    case snmp::sNMP_SYNTAX::NOSUCHOBJECT:
      return "noSuchObject";
    case snmp::sNMP_SYNTAX::NOSUCHINSTANCE:
      return "noSuchInstance";
    case snmp::sNMP_SYNTAX::ENDOFMIBVIEW:
      return "endOfMibView";
    default:
      break;
  }
  return vb.value_syntax() == snmp::sNMP_SYNTAX::NULL_ ? "NULL" : "";
}

std::string format_rate(double per_second) {
  const double size = std::fabs(per_second);
  // The decimals are chosen before rounding, so 99.999 still gets two and ends as "100.0".
  const int decimals = size >= 100 ? 1 : size >= 1 ? 2 : 4;
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.*f", decimals, per_second);
  std::string text = buffer;
  const auto point = text.find('.');
  // Stopping at point + 2 keeps one digit after the point: "0.2500" becomes "0.25" and "12.00"
  // becomes "12.0". Infinity and NaN print without a point and are left alone.
  if (point != std::string::npos) {
    while (text.size() > point + 2 && text.back() == '0') text.pop_back();
  }
  // A tiny negative rate such as -0.00001 rounds to "-0.0000" and is trimmed to "-0.0"; the sign
  // is dropped.
  if (text == "-0.0") text = "0.0";
  return text;
}

std::string format_rate_in(double per_second, std::string_view unit) {
  // Largest first, since the loop stops at the first factor reached.
  static constexpr std::pair<double, const char*> kPrefixes[] = {{1e12, "T"}, {1e9, "G"}, {1e6, "M"}, {1e3, "k"}};
  const char* prefix = "";
  double scaled = per_second;
  for (const auto& [factor, letter] : kPrefixes) {
    if (std::fabs(per_second) >= factor) {
      prefix = letter;
      scaled = per_second / factor;
      break;
    }
  }
  // The prefix is already fixed when the number is rounded, so 999999 shows as "1000.0 k", not as
  // "1.0 M".
  std::string text = format_rate(scaled);
  // "bits/s" reads as network people write it: "115.7 Mbit/s".
  if (unit == "bits/s") return text + " " + prefix + "bit/s";
  // A unit of its own only per second ("/s"): after the number or the prefix.
  if (unit.empty() || unit.front() == '/') {
    // With an empty unit, 1500 gives "1.5 k/s" and 20 gives "20.0/s".
    const std::string per = unit.empty() ? std::string("/s") : std::string(unit);
    return *prefix != '\0' ? text + " " + prefix + per : text + per;
  }
  text += ' ';
  if (*prefix != '\0') text += std::string(prefix) + ' ';
  text += unit;
  return text;
}

std::string format_time(std::int64_t wall_ms) {
  std::int64_t seconds = wall_ms / 1000;
  std::int64_t millis = wall_ms % 1000;
  // Division truncates toward zero, so a time before 1970 needs a borrow: -250 ms becomes second
  // -1 and 750 ms.
  if (millis < 0) {
    millis += 1000;
    seconds -= 1;
  }
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm local{};
  // localtime_r fills the caller's own struct, where localtime would share one between threads.
  localtime_r(&t, &local);
  char buffer[48];
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02d.%03d", local.tm_year + 1900, local.tm_mon + 1,
                local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, static_cast<int>(millis));
  return buffer;
}

std::string sample_line(std::int64_t wall_ms, std::string_view object, ValueKind kind, std::string_view value,
                        std::optional<double> rate, Note note) {
  std::string line = format_time(wall_ms);
  line += "  Oid = ";
  line += object;
  // For a gap the value argument carries the reason.
  if (kind == ValueKind::none) {
    line += "  Gap = ";
    line += value;
    return line;
  }
  line += "  Value = ";
  line += value;
  if (is_counter(kind)) {
    line += "  Rate = ";
    if (rate) {
      line += format_rate(*rate);
      line += "/s";
    } else {
      line += "-";
      if (note != Note::first && note != Note::none) {
        line += "  (";
        line += note_text(note);
        line += ")";
      }
    }
  }
  return line;
}

std::string error_line(std::int64_t wall_ms, std::string_view reason) {
  return format_time(wall_ms) + "  SNMP++ Get Error, " + std::string(reason);
}

std::string_view csv_header() { return "time,oid,value,rate\r\n"; }

std::string format_time_zoned(std::int64_t wall_ms) {
  std::int64_t seconds = wall_ms / 1000;
  // Rounds down as format_time does, so the offset belongs to the very second printed, also next
  // to a daylight saving change.
  if (wall_ms % 1000 < 0) seconds -= 1;
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm local{};
  localtime_r(&t, &local);
  long offset = local.tm_gmtoff / 60;
  // The sign is taken before the offset is made positive, so that neither the hours nor the
  // minutes carry one: -12600 seconds is -210 minutes and prints as "-03:30".
  const char sign = offset < 0 ? '-' : '+';
  if (offset < 0) offset = -offset;
  char zone[16];
  std::snprintf(zone, sizeof zone, "%c%02ld:%02ld", sign, offset / 60 % 100, offset % 60);
  return format_time(wall_ms) + zone;
}

std::string csv_row(std::int64_t wall_ms, std::string_view object, ValueKind kind, std::string_view value,
                    std::optional<double> rate) {
  std::string row = format_time_zoned(wall_ms);
  row += ',';
  present::append_csv_field(row, object);
  row += ',';
  // A gap's value is its reason and stays out of the row. The commas are written regardless, so
  // each row has four fields.
  if (kind != ValueKind::none) present::append_csv_field(row, value);
  row += ',';
  if (rate) row += format_rate(*rate);
  row += present::kCsvRecordEnd;
  return row;
}

}  // namespace watch
