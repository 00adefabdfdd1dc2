#include "present/csv.h"

#include "present/text.h"

namespace present {

void append_csv_field(std::string& out, std::string_view text) {
  const std::string line = one_line(text);
  if (line.find_first_of(",\"") == std::string::npos) {
    out += line;
    return;
  }
  out.push_back('"');
  for (const char c : line) {
    if (c == '"') out.push_back('"');
    out.push_back(c);
  }
  out.push_back('"');
}

}  // namespace present
