#include "replay/compare_view.h"

#include "replay/bindings.h"

#include "present/csv.h"

namespace replay {

namespace {

using Kind = snapshot::Difference::Kind;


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
    present::append_csv_record(out, group_name(d.kind), display_name(names, d.oid), snapshot::dotted(d.oid),
                               d.kind == Kind::kOnlySecond ? std::string() : display_value(d.first),
                               d.kind == Kind::kOnlyFirst ? std::string() : display_value(d.second));
  }
  return out;
}

}  // namespace replay
