// CSV as RFC 4180 writes it, for every file the program exports: fields
// parted by commas, records ended by CR LF, a field quoted (its quotes
// doubled) when it holds a comma or a quote. A field's text goes in by the
// one-line rule (present/text.h), so a record is always one line.
#pragma once

#include <string>
#include <string_view>

namespace present {

inline constexpr std::string_view kCsvRecordEnd = "\r\n";

void append_csv_field(std::string& out, std::string_view text);

// The fields given, parted by commas and ended by CR LF.
template <typename... Texts>
void append_csv_record(std::string& out, const Texts&... fields) {
  bool first = true;
  ((out += first ? "" : ",", first = false, append_csv_field(out, fields)), ...);
  out += kCsvRecordEnd;
}

}  // namespace present
