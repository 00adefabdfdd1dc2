/*
 * Renders snapshot differences as text, either one terminal line each or a whole CSV document.
 * Both forms take names and values from display_name and display_value, so an object reads the
 * same in each. The kind decides which side is shown, since a one-sided difference has just one
 * value to print.
 */
#include "replay/compare_view.h"

#include "replay/bindings.h"

namespace replay {

namespace {

using Kind = snapshot::Difference::Kind;

// Quotes a field only when it holds a comma, quote or line break, and doubles inner quotes: a"b
// becomes "a""b".
std::string csv_field(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"') out.push_back('"');
    out.push_back(c);
  }
  out.push_back('"');
  return out;
}

}  // namespace

char mark(Kind kind) {
  switch (kind) {
    case Kind::kOnlyFirst:
      return '-';
    case Kind::kOnlySecond:
      return '+';
    case Kind::kChanged:
      return '~';
  }
  // Reached only by a value outside the enumerators, which is treated as changed.
  return '~';
}

std::string group_name(Kind kind) {
  switch (kind) {
    case Kind::kOnlyFirst:
      return "only in first";
    case Kind::kOnlySecond:
      return "only in second";
    case Kind::kChanged:
      return "changed";
  }
  return "changed";
}

std::string difference_line(const mib::Store& names, const snapshot::Difference& d) {
  std::string line(1, mark(d.kind));
  line += ' ';
  line += display_name(names, d.oid);
  line += "  Value = ";
  switch (d.kind) {
    case Kind::kOnlyFirst:
      line += display_value(d.first);
      break;
    case Kind::kOnlySecond:
      line += display_value(d.second);
      break;
    case Kind::kChanged:
      line += display_value(d.first) + " -> " + display_value(d.second);
      break;
  }
  line += '\n';
  return line;
}

std::string differences_csv(const mib::Store& names, const std::vector<snapshot::Difference>& differences) {
  std::string out = "change,object,oid,first,second\r\n";
  for (const auto& d : differences) {
    // The missing side stays an empty field, so each record keeps five columns: an object only in
    // second ends in "oid,,value".
    out += csv_field(group_name(d.kind)) + ',' + csv_field(display_name(names, d.oid)) + ',' +
           snapshot::dotted(d.oid) + ',' + (d.kind == Kind::kOnlySecond ? "" : csv_field(display_value(d.first))) +
           ',' + (d.kind == Kind::kOnlyFirst ? "" : csv_field(display_value(d.second))) + "\r\n";
  }
  return out;
}

}  // namespace replay
