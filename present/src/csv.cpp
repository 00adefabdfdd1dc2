#include "present/csv.h"

#include "present/text.h"

namespace present {

namespace {

// The field's text by the one-line rule, but with its line breaks kept: a
// multi-line sysDescr stays one cell that a spreadsheet shows on its lines.
std::string csv_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t start = 0;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && text[i] != '\r' && text[i] != '\n') continue;
    append_one_line(out, text.substr(start, i - start));
    if (i < text.size()) out.push_back(text[i]);
    start = i + 1;
  }
  return out;
}

}  // namespace

void append_csv_field(std::string& out, std::string_view text) {
  const std::string field = csv_text(text);
  if (field.find_first_of(",\"\r\n") == std::string::npos) {
    out += field;
    return;
  }
  out.push_back('"');
  for (const char c : field) {
    if (c == '"') out.push_back('"');
    out.push_back(c);
  }
  out.push_back('"');
}

}  // namespace present
