// A walked table as rows and columns: which walk a table, entry or column
// needs, the rows built from the walk's typed bindings, and the two printed
// forms (columns aligned with spaces, and CSV).
#pragma once

#include "ops/outcome.h"
#include "ops/run.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <initializer_list>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "mib/store.h"
#include "snmp/vb.h"

namespace table {

// How large a table the builder takes: far beyond any real device's, and
// small enough that the rows and columns of the table view (one cell for each
// row and column) stay a bounded size.
struct TableLimits {
  std::size_t columns = 10'000;
  std::size_t cells = 1'000'000;  // rows times columns
};

// What to walk for a table, its entry or one of its columns.
struct TableShape {
  std::shared_ptr<const mib::Store> store;  // keeps the nodes below alive
  const mib::Node* asked = nullptr;         // the table, entry or column asked for
  const mib::Node* entry = nullptr;         // the entry (row) node; nullptr when the MIB has none
  mib::Arcs start;                          // where the walk starts: the node's OID
  mib::Arcs prefix;                         // every binding of the table lies below this
  mib::Arcs entry_oid;                      // the entry's OID: column arc and index follow it
  std::optional<std::uint32_t> only_column; // set when one column was asked for
  std::string title;                        // "IF-MIB::ifTable"
  TableLimits limits;
};

// The shape for the node whose OID is `oid` exactly: a table, entry or
// column the store knows. An OID no loaded MIB names, below no object of
// value (its longest known prefix is a plain registration point, or none),
// is taken as a table the MIB does not describe: entry arc 1, columns by
// number, the index as dotted numbers. Nothing for any other node, or an OID
// inside a known object (an instance, an arc below a table or column).
std::optional<TableShape> table_shape(std::shared_ptr<const mib::Store> store, const mib::Arcs& oid);

struct TableColumn {
  std::uint32_t arc = 0;             // the arc after the entry's OID
  std::string name;                  // the MIB's name, or the arc's number when the MIB has none
  const mib::Node* node = nullptr;   // the column's node, nullptr when unknown
};

struct TableCell {
  enum class Kind : std::uint8_t { empty, number, text };
  Kind kind = Kind::empty;  // empty: the agent sent no value for it
  bool integer = false;     // an INTEGER value: `number` may have a named number's label
  long double number = 0;   // for numbers (and IP addresses): what they sort by; exact for 64 bits
  std::u16string text;      // the value as the MIB describes the column (mib/value.h), as a names line shows it
  std::u16string raw;       // the value as a numeric line prints it; empty when that is `text`
};
// What follows an index the entry's INDEX objects cannot decode, shown by its numbers.
inline constexpr std::u16string_view kUndecodedMark = u" (undecoded)";

struct TableRow {
  mib::Arcs index;          // the arcs after the column's OID
  // Decoded by the entry's INDEX objects as names show it (mib/index.h); dotted
  // and followed by kUndecodedMark when they cannot decode it; dotted when the
  // MIB knows no entry. Two rows never show the same text.
  std::u16string index_text;
  std::vector<TableCell> cells;  // one per column
};

struct Table {
  std::string title;
  mib::Arcs entry_oid;  // the entry's OID: a cell's OID is this, its column's arc and the row's index
  std::shared_ptr<const mib::Store> store;
  std::vector<TableColumn> columns;
  std::vector<TableRow> rows;
  // Empty when the walk read the whole table; otherwise why it holds only
  // the rows read before its walk ended ("stopped: ...").
  std::string unfinished;
  // How the walk ended: it read the whole table, Stop ended it, or it broke
  // off (an error, a time-out, a limit, a report).
  enum class End : std::uint8_t { complete, stopped, failed };
  End end = End::complete;
  // For a walk that broke off: its last line that shows no binding (the
  // error line, or the line of the limit that stopped it); else empty.
  std::u16string error_line;
};

// Marks how the table's walk ended: end, error_line (kept only for a failed
// walk) and the matching unfinished text.
void set_table_end(Table& table, Table::End end, std::u16string error_line = {});

// The index text of a row (see TableRow::index_text).
std::u16string row_index_text(const mib::Store& store, const mib::Node* entry, const mib::Arcs& index);

// The order in which a table sorts texts: case-insensitive (ASCII letters)
// and natural, runs of digits by their value ("eth2" before "eth10"); texts
// equal that way by their code units. Negative, zero or positive as a is
// before, equal to or after b.
int natural_compare(std::u16string_view a, std::u16string_view b);

// "up(1)" when the column names the cell's integer, else "".
std::u16string cell_label(const TableColumn& column, const TableCell& cell);

// Collects the bindings of one table's walk. Thread-safe: the walk adds from
// its worker's thread, the front end takes the table when the run is over.
class TableBuilder {
 public:
  explicit TableBuilder(TableShape shape);

  // Adds the bindings that belong to the table; answers true once a binding
  // lies after the table (the walk has read all of it) or once a binding
  // would take the table past its limits (it is not added, nor any after it).
  // The memory taken grows with the bindings kept, nothing more.
  bool add(std::span<const snmp::Vb> bindings);
  bool add(std::initializer_list<snmp::Vb> bindings) {
    return add(std::span<const snmp::Vb>(bindings.begin(), bindings.size()));
  }
  // The line saying which limit stopped the table; empty while none did.
  std::u16string limit_line() const;
  // The table as collected so far: the entry's columns in MIB order (those
  // the agent can never send left out, unless it sent them all the same), a
  // column the MIB does not know where its arc puts it, one row per index in
  // the order the walk met them.
  Table table() const;
  const TableShape& shape() const { return shape_; }

 private:
  struct Value {
    std::size_t row;
    std::uint32_t column;
    TableCell cell;
  };
  const TableShape shape_;
  mutable std::mutex mutex_;
  std::vector<mib::Arcs> rows_;
  std::map<mib::Arcs, std::size_t> row_of_;
  std::map<std::uint32_t, const mib::Node*> column_nodes_;  // by column arc, as the store knows them
  std::vector<Value> values_;
  std::set<std::uint32_t> columns_;  // the arcs the table will have a column for
  std::u16string limit_line_;
  bool done_ = false;
};

// A table's walk as the sink of its run sees it, the same for every front
// end: each walk answer's bindings added, the line that says the table is
// full added once before that answer's hand-over, what the walk is told
// after it, and the table marked as the run ended.
class TableWalk {
 public:
  explicit TableWalk(TableShape shape) : builder_(std::move(shape)) {}

  void add(std::span<const snmp::Vb> bindings);
  // The line to add to the answer's lines when these bindings made the
  // table full (a limit's line, once); empty otherwise.
  std::u16string take_limit_line();
  // What the sink answers the walk after an answer whose lines' hand-over
  // answered `lines`: full after the limit's line, enough once the walk
  // has read past the table, else as the lines say.
  ops::Flow after_hand_over(ops::Flow lines);
  // The table when its run ended with `outcome`; `ending_line` is the last
  // line of the run that was no binding's (a failed walk's error line).
  Table finish(ops::RunOutcome outcome, const std::u16string& ending_line) const;
  const TableShape& shape() const { return builder_.shape(); }

 private:
  TableBuilder builder_;
  bool done_ = false;
  bool limit_told_ = false;
  std::u16string limit_;
};

// The table as text, UTF-8: a header line of column names, then one line per
// row, "index" first; columns aligned with spaces; every cell by the
// one-line rule (present/text.h).
std::string table_text(const Table& table);
// RFC 4180 CSV, UTF-8, CR LF after every record: "index," and the column
// names, then one record per row (the index, then each printable value,
// empty where the agent sent none), written by present/csv.h.
std::string table_csv(const Table& table);
// The same with only the rows at these positions of table.rows, in this order
// (a position past the rows is left out).
std::string table_csv(const Table& table, const std::vector<std::size_t>& rows);
// JSON Lines: one object per row, {"kind":"row","table":TITLE,"index":
// INDEX,"columns":{NAME:VALUE,...}}, a cell the agent sent no value for left
// out; a number as a JSON number where its text is a plain decimal one, every
// other value as the text the table shows, by the JSON rule (present/text.h).
std::string table_json(const Table& table);

}  // namespace table
