/*
 * Gathers the bindings of an SNMP walk into a grid of rows and columns and prints that grid as
 * aligned text, CSV or JSON Lines. table_shape decides where the walk starts and which OID prefix
 * belongs to the table; TableBuilder checks each binding against that prefix and keeps it as a row
 * position, a column arc and a cell. TableBuilder::table then lays the kept values out as a full
 * grid, and the printers work from that copy alone. The builder's state is shared between threads
 * under one mutex. For each answer TableWalk expects add, then take_limit_line, then
 * after_hand_over, because each leaves a flag for the next.
 */
#include "table/table.h"

#include <algorithm>
#include <unordered_map>
#include <utility>

#include "mib/index.h"
#include "mib/value.h"
#include "present/names.h"
#include "ops/widen.h"
#include "present/csv.h"
#include "present/text.h"
#include "present/utf.h"

namespace table {
namespace {

// The size test must come first: std::equal reads as many arcs as the prefix has, so a shorter OID
// would be read past its end. An OID equal to the prefix counts as starting with it.
bool starts_with(const mib::Arcs& arcs, const mib::Arcs& prefix) {
  return arcs.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), arcs.begin());
}

// Columns an agent never sends: the index objects that only name a row.
bool never_sent(const mib::Node& column) {
  return column.access == "not-accessible" || column.access == "accessible-for-notify";
}

// The cell of a binding: its value as the MIB describes the column (the same
// text a names line shows), and what it sorts by.
TableCell cell_of(const snmp::Vb& vb, const mib::Store& store, const mib::Node* column) {
  TableCell cell;
  cell.text = present::utf16_invalid_bytes_replaced(mib::format_value(store, column, present::value_of(vb)));
  cell.raw = ops::widen(vb.get_printable_value());
  if (cell.raw == cell.text) cell.raw.clear();
  // Text is the fallback kind. A binding becomes a number only when its syntax and the type held
  // in the variant agree, so a mismatch or an unlisted syntax still gives a printable cell.
  cell.kind = TableCell::Kind::text;
  const snmp::Vb::Value& value = vb.value();
  switch (vb.value_syntax()) {
    case snmp::sNMP_SYNTAX::INT32:
      if (const auto* v = std::get_if<std::int64_t>(&value)) {
        cell.kind = TableCell::Kind::number;
        // Set for INT32 alone, so cell_label does not look for a named number in counters, gauges,
        // time ticks or addresses.
        cell.integer = true;
        cell.number = static_cast<long double>(*v);
      }
      break;
    case snmp::sNMP_SYNTAX::CNTR32:
    case snmp::sNMP_SYNTAX::GAUGE32:
    case snmp::sNMP_SYNTAX::TIMETICKS:
      if (const auto* v = std::get_if<std::uint32_t>(&value)) {
        cell.kind = TableCell::Kind::number;
        cell.number = static_cast<long double>(*v);
      }
      break;
    case snmp::sNMP_SYNTAX::CNTR64:
      if (const auto* v = std::get_if<std::uint64_t>(&value)) {
        cell.kind = TableCell::Kind::number;
        cell.number = static_cast<long double>(*v);
      }
      break;
    case snmp::sNMP_SYNTAX::IPADDR:
      // An IPv4 address sorts as the number its four bytes make.
      if (const auto* v = std::get_if<std::vector<std::uint8_t>>(&value); v && v->size() == 4) {
        cell.kind = TableCell::Kind::number;
        cell.number = static_cast<long double>((std::uint32_t{(*v)[0]} << 24) | (std::uint32_t{(*v)[1]} << 16) |
                                               (std::uint32_t{(*v)[2]} << 8) | std::uint32_t{(*v)[3]});
      }
      break;
    default:
      break;
  }
  return cell;
}

std::u16string from_ascii(const std::string& text) { return ops::widen(text); }

// Characters on screen: one per code point.
std::size_t width_of(std::string_view utf8) {
  std::size_t n = 0;
  // Bytes of the form 10xxxxxx continue a UTF-8 character and are not counted, so a two-byte
  // letter such as é adds 1. Wide and combining characters also add 1 each.
  for (const char c : utf8) n += (static_cast<unsigned char>(c) & 0xC0) == 0x80 ? 0 : 1;
  return n;
}

// A cell as the text form shows it: UTF-8 by the one-line rule.
std::string shown(const std::u16string& text) {
  return present::one_line(present::utf8_lone_surrogates_replaced(text));
}

}  // namespace

namespace {

// A table no loaded MIB describes: its entry is arc 1, as in every table.
std::optional<TableShape> unnamed_table(std::shared_ptr<const mib::Store> store, const mib::Arcs& oid) {
  if (oid.empty() || oid.size() + 3 > mib::max_arcs) return std::nullopt;  // room for entry, column and index
  const mib::Node* holder = store->lookup(oid).node;
  if (holder != nullptr && holder->kind != mib::Kind::node) return std::nullopt;
  TableShape shape;
  shape.start = oid;
  shape.entry_oid = oid;
  // For an asked OID X the entry is X.1, so a binding X.1.2.7 is read as column 2 of the row with
  // index 7.
  shape.entry_oid.push_back(1);
  shape.prefix = shape.entry_oid;
  // The title needs the store, so this has to stay ahead of the move below.
  shape.title = store->format(oid);
  shape.store = std::move(store);
  return shape;
}

}  // namespace

// The walk's start and its prefix can differ. For ifTable the start is 1.3.6.1.2.1.2.2 while
// bindings must lie below its entry, 1.3.6.1.2.1.2.2.1. For a single column both are the column's
// own OID, so the first binding of the next column already ends the walk.
std::optional<TableShape> table_shape(std::shared_ptr<const mib::Store> store, const mib::Arcs& oid) {
  if (!store) return std::nullopt;
  const mib::Node* node = store->find(oid);
  if (node == nullptr) return unnamed_table(std::move(store), oid);
  TableShape shape;
  shape.asked = node;
  shape.start = oid;
  shape.title = node->module.empty() ? node->name : node->module + "::" + node->name;
  switch (node->kind) {
    case mib::Kind::table:
      for (const mib::Node* child : store->children(oid)) {
        if (child->kind == mib::Kind::row) {
          shape.entry = child;
          break;
        }
      }
      shape.entry_oid = shape.entry ? shape.entry->oid : oid;
      if (!shape.entry) shape.entry_oid.push_back(1);  // an entry is always arc 1 of its table
      shape.prefix = shape.entry_oid;
      break;
    case mib::Kind::row:
      shape.entry = node;
      shape.entry_oid = oid;
      shape.prefix = oid;
      break;
    case mib::Kind::column: {
      // Removing the last arc must leave an entry OID of at least one arc.
      if (oid.size() < 2) return std::nullopt;
      shape.entry_oid = mib::Arcs(oid.begin(), oid.end() - 1);
      const mib::Node* parent = store->find(shape.entry_oid);
      // A parent that is not a row leaves entry null; the column can still be walked, and its
      // indexes are then shown as dotted numbers.
      if (parent != nullptr && parent->kind == mib::Kind::row) shape.entry = parent;
      shape.prefix = oid;
      shape.only_column = oid.back();
      break;
    }
    default:
      return std::nullopt;
  }
  shape.store = std::move(store);
  return shape;
}

namespace {

bool is_digit(char16_t c) { return c >= u'0' && c <= u'9'; }
// Folds ASCII letters only, whatever the locale; other letters compare by their code units.
char16_t folded(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; }

}  // namespace

// Walks both texts in step, taking a pair of digit runs as one unit and anything else one code
// unit at a time. Sorting relies on the result being 0 for identical texts only, which the last
// comparison ensures.
int natural_compare(std::u16string_view a, std::u16string_view b) {
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < a.size() && j < b.size()) {
    if (is_digit(a[i]) && is_digit(b[j])) {
      // Two numbers: without their leading zeros, the longer is the larger,
      // and of two as long the first differing digit decides.
      std::size_t x = i;
      std::size_t y = j;
      while (x < a.size() && a[x] == u'0') ++x;
      while (y < b.size() && b[y] == u'0') ++y;
      std::size_t x_end = x;
      std::size_t y_end = y;
      while (x_end < a.size() && is_digit(a[x_end])) ++x_end;
      while (y_end < b.size() && is_digit(b[y_end])) ++y_end;
      // Comparing lengths first avoids converting to a number, so runs of any length work without
      // overflow. "eth2" against "eth10" compares 1 digit with 2 and gives -1. A run of zeros has
      // length 0 here, so "0" and "00" tie at this step.
      if (x_end - x != y_end - y) return x_end - x < y_end - y ? -1 : 1;
      if (const int c = a.substr(x, x_end - x).compare(b.substr(y, y_end - y)); c != 0) return c < 0 ? -1 : 1;
      i = x_end;
      j = y_end;
      continue;
    }
    const char16_t x = folded(a[i]);
    const char16_t y = folded(b[j]);
    if (x != y) return x < y ? -1 : 1;
    ++i;
    ++j;
  }
  // Everything up to here was equal, so the text that has run out comes first.
  if (i < a.size() || j < b.size()) return i < a.size() ? 1 : -1;
  // Both texts are used up and equal apart from letter case or leading zeros. The code units
  // settle it: "a01" comes before "a1" because '0' is less than '1'.
  const int c = a.compare(b);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

void set_table_end(Table& table, Table::End end, std::u16string error_line) {
  table.end = end;
  // Cleared for every ending, so a table marked a second time does not keep the line of an earlier
  // failure.
  table.error_line.clear();
  switch (end) {
    case Table::End::complete:
      table.unfinished.clear();
      break;
    case Table::End::stopped:
      table.unfinished = "stopped: the table holds only the rows read before the stop";
      break;
    case Table::End::failed:
      table.unfinished = "the walk did not end normally: the table holds only the rows read before it ended";
      table.error_line = std::move(error_line);
      break;
  }
}

std::u16string cell_label(const TableColumn& column, const TableCell& cell) {
  if (!cell.integer || column.node == nullptr || cell.kind != TableCell::Kind::number) return {};
  for (const mib::NamedNumber& named : column.node->named_numbers) {
    // The comparison is on the number, but the answer is the cell's text, which cell_of took from
    // mib::format_value. No label is put together here.
    if (static_cast<long double>(named.value) == cell.number) return cell.text;
  }
  return {};
}

std::u16string row_index_text(const mib::Store& store, const mib::Node* entry, const mib::Arcs& index) {
  if (entry == nullptr) return from_ascii(mib::dotted(index));
  const auto parts = mib::decode_index(store, *entry, index);
  if (!parts) return from_ascii(mib::dotted(index)) + std::u16string(kUndecodedMark);
  std::string text;
  // The decoded parts are joined with dots, so the parts "a" and "5" give "a.5".
  for (std::size_t i = 0; i < parts->size(); ++i) text += (i == 0 ? "" : ".") + (*parts)[i];
  return present::utf16_invalid_bytes_replaced(text);
}

namespace {

// The arcs of the columns a table has whatever the agent sends: the one
// column asked for, or the entry's columns an agent can send.
std::vector<std::uint32_t> mib_columns(const TableShape& shape) {
  std::vector<std::uint32_t> arcs;
  if (shape.only_column) {
    arcs.push_back(*shape.only_column);
  } else if (shape.entry && shape.store) {
    // Needs an entry from the MIB. Without one the list stays empty, and the table gets its
    // columns from the bindings that arrive.
    for (const mib::Node* child : shape.store->children(shape.entry_oid)) {
      if (!never_sent(*child)) arcs.push_back(child->oid.back());
    }
  }
  return arcs;
}

}  // namespace

TableBuilder::TableBuilder(TableShape shape) : shape_(std::move(shape)) {
  // Known columns are entered before any value arrives, so a walk without rows still has its
  // header. They also count towards the cell limit: with 5 known columns the first row takes 5
  // cells even if it brings one value.
  for (const std::uint32_t arc : mib_columns(shape_)) columns_.insert(arc);
}

std::u16string TableBuilder::limit_line() const {
  std::lock_guard lock(mutex_);
  return limit_line_;
}

bool TableBuilder::add(std::span<const snmp::Vb> bindings) {
  // Held for the whole batch, so table() called from another thread sees an answer's bindings
  // either all handled or not at all.
  std::lock_guard lock(mutex_);
  const std::size_t after_entry = shape_.entry_oid.size();
  for (const snmp::Vb& vb : bindings) {
    // done_ is never reset: later calls add nothing and go on answering true.
    if (done_) break;
    const mib::Arcs& arcs = vb.get_oid().arcs();
    if (!starts_with(arcs, shape_.prefix)) {
      // The walk goes on in MIB order: the first binding outside the table
      // means the table is read.
      done_ = true;
      break;
    }
    // A column arc and at least one index arc; an exception carries no value.
    if (arcs.size() < after_entry + 2 || vb.exception() != 0) continue;
    // With the ifEntry OID of 9 arcs, 1.3.6.1.2.1.2.2.1.2.7 has 11: arcs[9] = 2 is the column and
    // the rest, {7}, is the index. These positions also hold when a single column was asked for,
    // since they count from the entry's OID and not from the prefix.
    mib::Arcs index(arcs.begin() + static_cast<std::ptrdiff_t>(after_entry + 1), arcs.end());
    const std::uint32_t column = arcs[after_entry];
    // Every row has a cell in every column: a new row or column must keep
    // the grid within the limits.
    const bool new_row = row_of_.find(index) == row_of_.end();
    const bool new_column = columns_.find(column) == columns_.end();
    // The sizes are worked out as if the binding were already in, before anything is stored, so a
    // refused binding leaves no empty row or column behind.
    const std::size_t rows = rows_.size() + (new_row ? 1 : 0);
    const std::size_t columns = columns_.size() + (new_column ? 1 : 0);
    // Columns are tested first, which keeps the product below small. With the default limits, 100
    // columns and 10,000 rows make exactly 1,000,000 cells and fit; one more row would make
    // 1,000,100, and one more column 1,010,000, so either is refused.
    if (columns > shape_.limits.columns) {
      limit_line_ = u"Table stopped: it would have more than " +
                    ops::widen(std::to_string(shape_.limits.columns)) + u" columns.\n";
    } else if (rows * columns > shape_.limits.cells) {  // at most about 10^6 times 10^4
      limit_line_ = u"Table stopped: it would have more than " + ops::widen(std::to_string(shape_.limits.cells)) +
                    u" cells (rows times columns).\n";
    }
    if (!limit_line_.empty()) {
      done_ = true;
      break;
    }
    if (new_column) columns_.insert(column);
    // A new index gets the next position in rows_, a known one keeps its own. The map copies the
    // index as its key, which is why the move into rows_ must come after this line.
    auto [where, added] = row_of_.try_emplace(index, rows_.size());
    if (added) rows_.push_back(std::move(index));
    // A column the store does not know is remembered as nullptr too, so the store is searched once
    // per column and not once per binding.
    auto [node, fresh] = column_nodes_.try_emplace(column, nullptr);
    if (fresh) {
      mib::Arcs oid = shape_.entry_oid;
      oid.push_back(column);
      node->second = shape_.store->find(oid);
    }
    values_.push_back(Value{where->second, column, cell_of(vb, *shape_.store, node->second)});
  }
  return done_;
}

// Builds a separate copy and changes nothing in the builder, so it can be called while the walk is
// still adding.
Table TableBuilder::table() const {
  std::lock_guard lock(mutex_);
  Table table;
  table.title = shape_.title;
  table.entry_oid = shape_.entry_oid;
  table.store = shape_.store;
  const mib::Store& store = *shape_.store;

  auto column_at = [&](std::uint32_t arc) {
    TableColumn column;
    column.arc = arc;
    mib::Arcs oid = shape_.entry_oid;
    oid.push_back(arc);
    // The node belongs to the store; the table's own share of the store keeps this pointer valid
    // after the builder is gone.
    column.node = store.find(oid);
    column.name = column.node ? column.node->name : std::to_string(arc);
    return column;
  };
  // A std::set runs in ascending order, which puts the columns in arc order however the bindings
  // arrived.
  const std::vector<std::uint32_t> arcs(columns_.begin(), columns_.end());
  // Arcs may have gaps, so a cell's place cannot be computed from its arc. With the columns 1, 2,
  // 5 and 10, arc 5 is at position 2.
  std::unordered_map<std::uint32_t, std::size_t> position;
  for (const std::uint32_t arc : arcs) {
    position.emplace(arc, table.columns.size());
    table.columns.push_back(column_at(arc));
  }

  table.rows.reserve(rows_.size());
  for (const mib::Arcs& index : rows_) {
    TableRow row;
    row.index = index;
    row.index_text = row_index_text(store, shape_.entry, index);
    // The new cells start as Kind::empty and stay so where no value was collected.
    row.cells.resize(table.columns.size());
    table.rows.push_back(std::move(row));
  }
  // add() enters a column before it stores a value for it, so at() finds every arc. If the same
  // row and column came twice, the later value replaces the earlier one.
  for (const Value& value : values_) table.rows[value.row].cells[position.at(value.column)] = value.cell;
  return table;
}

void TableWalk::add(std::span<const snmp::Vb> bindings) {
  // Once the builder has answered true it is not asked again, so the limit line is fetched a
  // single time, right after the answer that ended the table.
  if (done_ || !builder_.add(bindings)) return;
  done_ = true;
  // Stays empty when the walk simply read past the table; that is how the two endings are told
  // apart.
  limit_ = builder_.limit_line();
}

std::u16string TableWalk::take_limit_line() {
  if (limit_.empty()) return {};
  // Remembered for after_hand_over. If the line were not taken first, a table stopped by its limit
  // would be reported as enough instead of full.
  limit_told_ = true;
  return std::exchange(limit_, std::u16string());
}

ops::Flow TableWalk::after_hand_over(ops::Flow lines) {
  // Comes before the other tests, so full is answered whatever the lines say, and the exchange
  // makes it a single time.
  if (std::exchange(limit_told_, false)) return ops::Flow::full;
  // Only more is turned into enough; any other answer from the lines passes through unchanged.
  if (lines == ops::Flow::more && done_) return ops::Flow::enough;
  return lines;
}

// Outcomes other than the three tested here leave the table with its default end, complete, and no
// unfinished text.
Table TableWalk::finish(ops::RunOutcome outcome, const std::u16string& ending_line) const {
  Table t = builder_.table();
  if (outcome == ops::RunOutcome::stopped) {
    set_table_end(t, Table::End::stopped);
  } else if (outcome == ops::RunOutcome::failed || outcome == ops::RunOutcome::unresolved) {
    set_table_end(t, Table::End::failed, ending_line);
  }
  return t;
}

// Works in two passes: all cells are turned into their shown form first, because a column's width
// is known only after its last row. Each row must hold one cell per column, as TableBuilder::table
// makes them, since both passes read up to count entries.
std::string table_text(const Table& table) {
  const std::size_t count = table.columns.size() + 1;
  std::vector<std::vector<std::string>> lines;
  lines.reserve(table.rows.size() + 1);
  std::vector<std::string> header{"index"};
  for (const TableColumn& column : table.columns) header.push_back(present::one_line(column.name));
  lines.push_back(std::move(header));
  for (const TableRow& row : table.rows) {
    std::vector<std::string> line{shown(row.index_text)};
    for (const TableCell& cell : row.cells) line.push_back(shown(cell.text));
    lines.push_back(std::move(line));
  }
  std::vector<std::size_t> widths(count, 0);
  for (const auto& line : lines) {
    for (std::size_t i = 0; i < count; ++i) widths[i] = std::max(widths[i], width_of(line[i]));
  }
  std::string out;
  for (const auto& line : lines) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) {
      if (i != 0) text += "  ";
      text += line[i];
      // The last column gets no padding. Under the header "index" a cell "7" gets 4 spaces, plus
      // the 2 that separate columns.
      if (i + 1 < count) text.append(widths[i] - width_of(line[i]), ' ');
    }
    while (!text.empty() && text.back() == ' ') text.pop_back();
    out += text;
    out.push_back('\n');
  }
  return out;
}

namespace {

std::string csv_header(const Table& table) {
  std::string out = "index";
  for (const TableColumn& column : table.columns) {
    out.push_back(',');
    present::append_csv_field(out, column.name);
  }
  out += present::kCsvRecordEnd;
  return out;
}

// Unlike table_text, this does not apply the one-line rule: the values go to the CSV writer as
// they are. An empty cell still writes its comma, which keeps the number of fields equal in all
// records.
void csv_row(std::string& out, const TableRow& row) {
  present::append_csv_field(out, present::utf8_lone_surrogates_replaced(row.index_text));
  for (const TableCell& cell : row.cells) {
    out.push_back(',');
    present::append_csv_field(out, present::utf8_lone_surrogates_replaced(cell.text));
  }
  out += present::kCsvRecordEnd;
}

}  // namespace

std::string table_csv(const Table& table) {
  std::string out = csv_header(table);
  for (const TableRow& row : table.rows) csv_row(out, row);
  return out;
}

std::string table_csv(const Table& table, const std::vector<std::size_t>& rows) {
  std::string out = csv_header(table);
  // Positions may repeat: with three rows in the table, {2, 0, 2, 99} writes the third row, the
  // first, and the third again.
  for (const std::size_t i : rows) {
    if (i < table.rows.size()) csv_row(out, table.rows[i]);
  }
  return out;
}


namespace {

// A number cell whose text is a plain decimal number: that number.
bool is_json_number(std::string_view text) {
  std::size_t i = text.starts_with('-') ? 1 : 0;
  // JSON allows no leading zero, so "0" and "-0" pass while "007" does not. An empty text and a
  // lone "-" fail at the first test. Named numbers such as "up(1)", addresses and texts with a
  // decimal point fail in the loop, and the caller quotes them.
  if (i == text.size() || (text[i] == '0' && i + 1 != text.size())) return false;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
  }
  return true;
}

void append_table_json_row(std::string& out, const Table& table, const TableRow& row) {
  out += "{\"kind\":\"row\",\"table\":";
  present::append_json_string(out, table.title);
  out += ",\"index\":";
  present::append_json_string(out, present::utf8_lone_surrogates_replaced(row.index_text));
  out += ",\"columns\":{";
  bool first = true;
  for (std::size_t i = 0; i < row.cells.size() && i < table.columns.size(); ++i) {
    const TableCell& cell = row.cells[i];
    // Skipped cells are why the comma depends on `first` and not on i: the first value written may
    // stand in any column.
    if (cell.kind == TableCell::Kind::empty) continue;
    if (!first) out.push_back(',');
    first = false;
    present::append_json_string(out, table.columns[i].name);
    out.push_back(':');
    const std::string text = present::utf8_lone_surrogates_replaced(cell.text);
    // Both tests matter: a string whose text is "42" has kind text and stays a JSON string. The
    // digits are copied from the text and not from the long double, so a 64-bit counter keeps all
    // of them.
    if (cell.kind == TableCell::Kind::number && is_json_number(text)) {
      out += text;
    } else {
      present::append_json_string(out, text);
    }
  }
  out += "}}\n";
}

}  // namespace

std::string table_json(const Table& table) {
  std::string out;
  for (const TableRow& row : table.rows) append_table_json_row(out, table, row);
  return out;
}

}  // namespace table
