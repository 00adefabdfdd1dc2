// Tables from walk bindings: which nodes can be shown, the columns and rows a
// walk's bindings make, and the two printed forms.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "mib/load.h"
#include "table/table.h"

#include "present/utf.h"

namespace {

using mib::Arcs;
using mib::Kind;
using mib::Node;

const Arcs kTable{1, 3, 6, 1, 4, 1, 99999, 18, 1};
const Arcs kEntry{1, 3, 6, 1, 4, 1, 99999, 18, 1, 1};

Arcs under(Arcs base, std::initializer_list<std::uint32_t> more) {
  base.insert(base.end(), more);
  return base;
}

Node node(std::string name, Arcs oid, Kind kind, std::string syntax = "", std::string access = "read-only") {
  Node n;
  n.module = "BROWSER-TABLE-TEST-MIB";
  n.name = std::move(name);
  n.oid = std::move(oid);
  n.kind = kind;
  n.syntax = std::move(syntax);
  n.access = std::move(access);
  return n;
}

// A table indexed by a string, with a named-number column, a column the agent
// below never sends (btAddress) and a scalar beside it.
std::shared_ptr<const mib::Store> store() {
  std::vector<Node> nodes;
  nodes.push_back(node("btTable", kTable, Kind::table, "", "not-accessible"));
  Node entry = node("btEntry", kEntry, Kind::row, "", "not-accessible");
  entry.index = {"BROWSER-TABLE-TEST-MIB::btName"};
  nodes.push_back(entry);
  nodes.push_back(node("btName", under(kEntry, {1}), Kind::column, "OCTET STRING", "not-accessible"));
  Node status = node("btStatus", under(kEntry, {2}), Kind::column, "INTEGER");
  status.named_numbers = {{1, "up"}, {2, "down"}};
  nodes.push_back(status);
  nodes.push_back(node("btCount", under(kEntry, {3}), Kind::column, "Counter32"));
  nodes.push_back(node("btDescr", under(kEntry, {4}), Kind::column, "OCTET STRING"));
  nodes.push_back(node("btAddress", under(kEntry, {5}), Kind::column, "IpAddress"));
  nodes.push_back(node("btScalar", {1, 3, 6, 1, 4, 1, 99999, 18, 2}, Kind::scalar, "Integer32"));
  return std::make_shared<const mib::Store>(std::move(nodes));
}

// "eth0" and "wan,1" as string index arcs (length first).
const Arcs kEth0{4, 'e', 't', 'h', '0'};
const Arcs kWan{5, 'w', 'a', 'n', ',', '1'};

snmp::Vb binding(const Arcs& column_and_index) {
  return snmp::Vb(snmp::Oid(column_and_index));
}
snmp::Vb integer(Arcs oid, std::int32_t v) {
  snmp::Vb vb = binding(oid);
  vb.set_int32(v);
  return vb;
}
snmp::Vb counter(Arcs oid, std::uint32_t v) {
  snmp::Vb vb = binding(oid);
  vb.set_uint32(snmp::sNMP_SYNTAX::CNTR32, v);
  return vb;
}
snmp::Vb text(Arcs oid, const std::string& v) {
  snmp::Vb vb = binding(oid);
  vb.set_octets(snmp::sNMP_SYNTAX::OCTETS, std::vector<std::uint8_t>(v.begin(), v.end()));
  return vb;
}
Arcs cell(std::uint32_t column, const Arcs& index) {
  Arcs oid = under(kEntry, {column});
  oid.insert(oid.end(), index.begin(), index.end());
  return oid;
}

// The bindings of a walk of btTable as an agent sends them column by column,
// with a column the MIB does not know (9) for one row only, then the next
// object after the table.
std::vector<snmp::Vb> walk_bindings() {
  return {
      integer(cell(2, kEth0), 1),        integer(cell(2, kWan), 2),
      counter(cell(3, kEth0), 4294967295u), counter(cell(3, kWan), 7),
      text(cell(4, kEth0), "first"),     text(cell(4, kWan), "say \"hi\", twice"),
      integer(cell(9, kWan), -3),        integer({1, 3, 6, 1, 4, 1, 99999, 18, 2, 0}, 5),
  };
}

TEST(TableShape, TakesTablesEntriesAndColumnsOnly) {
  const auto s = store();
  for (const Arcs& oid : {kTable, kEntry, under(kEntry, {3})}) {
    const auto shape = table::table_shape(s, oid);
    ASSERT_TRUE(shape) << mib::dotted(oid);
    EXPECT_EQ(shape->start, oid);
    EXPECT_EQ(shape->entry_oid, kEntry);
    ASSERT_NE(shape->entry, nullptr);
    EXPECT_EQ(shape->entry->name, "btEntry");
  }
  EXPECT_EQ(table::table_shape(s, kTable)->title, "BROWSER-TABLE-TEST-MIB::btTable");
  EXPECT_EQ(table::table_shape(s, under(kEntry, {3}))->only_column, 3u);
  // A scalar, a column's instance, an arc inside a known table.
  for (const Arcs& oid : {Arcs{1, 3, 6, 1, 4, 1, 99999, 18, 2}, under(kEntry, {3, 4}), under(kTable, {7})}) {
    EXPECT_FALSE(table::table_shape(s, oid)) << mib::dotted(oid);
  }
}

TEST(TableShape, AnOidNoMibNamesIsATableByNumbers) {
  std::vector<Node> nodes = {node("browserTest", {1, 3, 6, 1, 4, 1, 99999, 18}, Kind::node)};
  const auto s = std::make_shared<const mib::Store>(std::move(nodes));
  for (const Arcs& oid : {Arcs{1, 3, 6, 1, 4, 1, 99999, 18, 7}, Arcs{1, 3, 6, 1, 4, 1, 99999, 17}}) {
    SCOPED_TRACE(mib::dotted(oid));
    const auto shape = table::table_shape(s, oid);
    ASSERT_TRUE(shape);
    EXPECT_EQ(shape->entry, nullptr);
    EXPECT_EQ(shape->entry_oid, under(oid, {1}));
    EXPECT_EQ(shape->prefix, under(oid, {1}));
    EXPECT_EQ(shape->title, s->format(oid));
  }
  EXPECT_EQ(table::table_shape(s, {1, 3, 6, 1, 4, 1, 99999, 18, 7})->title, "BROWSER-TABLE-TEST-MIB::browserTest.7");
  EXPECT_FALSE(table::table_shape(s, {1, 3, 6, 1, 4, 1, 99999, 18}));  // a known plain node is no table

  // Columns by number, the index dotted, the walk's end past the entry.
  const Arcs table{1, 3, 6, 1, 4, 1, 99999, 17};
  table::TableBuilder builder(*table::table_shape(s, table));
  EXPECT_TRUE(builder.add({integer(under(table, {1, 1, 10, 2}), 7), text(under(table, {1, 3, 10, 2}), "eth2"),
                           integer(under(table, {1, 1, 9}), 8), text(under(table, {2, 1}), "past")}));
  const table::Table t = builder.table();
  EXPECT_EQ(table::table_csv(t), "index,1,3\r\n10.2,7,eth2\r\n9,8,\r\n");
  // Only the rows asked for, in that order.
  EXPECT_EQ(table::table_csv(t, {1, 0, 5}), "index,1,3\r\n9,8,\r\n10.2,7,eth2\r\n");
}

TEST(TableBuilder, RowsAndColumnsFromTheBindings) {
  table::TableBuilder builder(*table::table_shape(store(), kTable));
  const std::vector<snmp::Vb> bindings = walk_bindings();
  // Every answer but the last lies inside the table.
  EXPECT_FALSE(builder.add({bindings.begin(), bindings.begin() + 4}));
  EXPECT_FALSE(builder.add({}));
  EXPECT_TRUE(builder.add({bindings.begin() + 4, bindings.end()}));

  const table::Table table = builder.table();
  EXPECT_EQ(table.title, "BROWSER-TABLE-TEST-MIB::btTable");
  std::vector<std::string> names;
  for (const auto& column : table.columns) names.push_back(column.name);
  // btName only names rows: not-accessible, never sent, not a column here.
  EXPECT_EQ(names, (std::vector<std::string>{"btStatus", "btCount", "btDescr", "btAddress", "9"}));
  ASSERT_EQ(table.rows.size(), 2u);
  EXPECT_EQ(table.rows[0].index, kEth0);
  EXPECT_EQ(table.rows[0].index_text, u"\"eth0\"");
  EXPECT_EQ(table.rows[1].index_text, u"\"wan,1\"");
  EXPECT_EQ(table.rows[0].cells[1].text, u"4294967295");
  EXPECT_EQ(table.rows[0].cells[1].number, 4294967295.0L);
  EXPECT_EQ(table.rows[0].cells[3].kind, table::TableCell::Kind::empty);  // btAddress: never sent
  EXPECT_EQ(table.rows[0].cells[4].kind, table::TableCell::Kind::empty);  // column 9: not for eth0
  EXPECT_EQ(table.rows[1].cells[4].text, u"-3");
  EXPECT_EQ(table::cell_label(table.columns[0], table.rows[0].cells[0]), u"up(1)");
  EXPECT_EQ(table::cell_label(table.columns[0], table.rows[1].cells[0]), u"down(2)");
  EXPECT_EQ(table::cell_label(table.columns[1], table.rows[0].cells[1]), u"");
  EXPECT_EQ(table::cell_label(table.columns[4], table.rows[1].cells[4]), u"");
}

TEST(TableBuilder, OneColumnAndIndexesTheMibCannotDecode) {
  table::TableBuilder builder(*table::table_shape(store(), under(kEntry, {3})));
  // The walk of a column ends at the next column.
  EXPECT_TRUE(builder.add({counter(cell(3, {3, 2}), 1), counter(cell(3, kWan), 2), counter(cell(4, kWan), 3)}));
  const table::Table table = builder.table();
  ASSERT_EQ(table.columns.size(), 1u);
  EXPECT_EQ(table.columns[0].name, "btCount");
  ASSERT_EQ(table.rows.size(), 2u);
  // a length of 3 with one arc after it: shown dotted, and marked
  EXPECT_EQ(table.rows[0].index_text, u"3.2 (undecoded)");
  EXPECT_EQ(table.rows[1].index_text, u"\"wan,1\"");
}

TEST(TableBuilder, LimitsStopTheTableAndSayWhich) {
  // btTable has four columns an agent can send (btStatus, btCount, btDescr, btAddress).
  struct Case {
    const char* name;
    table::TableLimits limits;
    std::vector<snmp::Vb> bindings;
    std::size_t rows, columns;  // of the table kept
    std::u16string line;
  };
  // Every binding a new column and a new row, as an exploding agent sends them.
  std::vector<snmp::Vb> exploding;
  for (std::uint32_t c = 10; c < 20; ++c) exploding.push_back(integer(cell(c, {c}), 1));
  std::vector<snmp::Vb> one_column;
  for (std::uint32_t r = 1; r <= 10; ++r) one_column.push_back(integer(cell(2, {1, r}), 1));
  const Case cases[] = {
      {"columns", {6, 1000}, exploding, 2, 6, u"Table stopped: it would have more than 6 columns.\n"},
      {"cells, columns growing", {100, 30}, exploding, 3, 7,
       u"Table stopped: it would have more than 30 cells (rows times columns).\n"},
      {"cells, rows growing", {100, 30}, one_column, 7, 4,
       u"Table stopped: it would have more than 30 cells (rows times columns).\n"},
      {"within both", {14, 196}, exploding, 10, 14, u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    table::TableShape shape = *table::table_shape(store(), kTable);
    shape.limits = c.limits;
    table::TableBuilder builder(std::move(shape));
    EXPECT_EQ(builder.add(c.bindings), !c.line.empty());
    EXPECT_EQ(builder.limit_line(), c.line);
    // Nothing is taken after the limit, not even a binding that fits.
    if (!c.line.empty()) {
      EXPECT_TRUE(builder.add({integer(cell(2, kEth0), 1)}));
    }
    const table::Table table = builder.table();
    EXPECT_EQ(table.rows.size(), c.rows);
    EXPECT_EQ(table.columns.size(), c.columns);
    EXPECT_LE(table.rows.size() * table.columns.size(), c.limits.cells);
  }
}

TEST(TableFormat, AlignedTextAndCsv) {
  table::TableBuilder builder(*table::table_shape(store(), kTable));
  (void)builder.add(walk_bindings());
  const table::Table table = builder.table();
  EXPECT_EQ(table::table_text(table),
            "index    btStatus  btCount     btDescr          btAddress  9\n"
            "\"eth0\"   up(1)     4294967295  first\n"
            "\"wan,1\"  down(2)   7           say \"hi\", twice             -3\n");
  EXPECT_EQ(table::table_csv(table),
            "index,btStatus,btCount,btDescr,btAddress,9\r\n"
            "\"\"\"eth0\"\"\",up(1),4294967295,first,,\r\n"
            "\"\"\"wan,1\"\"\",down(2),7,\"say \"\"hi\"\", twice\",,-3\r\n");
}

TEST(TableFormat, ValuesWithLineEnds) {
  table::TableBuilder builder(*table::table_shape(store(), under(kEntry, {4})));
  (void)builder.add({text(cell(4, kEth0), "two\nlines"), text(cell(4, kWan), "caf\xe9")});
  const table::Table table = builder.table();
  // Text with a line feed is text with the line feed escaped; a value that is
  // no text is one line of hex bytes: no line feed, no ASCII side column, in a
  // cell or a CSV field.
  EXPECT_EQ(table.rows[0].cells[0].text, u"two\\nlines");
  EXPECT_EQ(table.rows[1].cells[0].text, u"63 61 66 E9");
  EXPECT_EQ(table::table_csv(table),
            "index,btDescr\r\n\"\"\"eth0\"\"\",two\\nlines\r\n\"\"\"wan,1\"\"\",63 61 66 E9\r\n");
  const std::string text = table::table_text(table);
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3);
}

// Values and indexes as the MIB describes them, from the built-in table: enum
// labels, hex for a MAC, index forms; indexes that decode alike stay apart.
TEST(TableFormat, ValuesAndIndexesAsTheMibDescribesThem) {
  const auto builtin = mib::builtin();
  const Arcs status{1, 3, 6, 1, 2, 1, 31, 1, 4, 1, 2};  // IF-MIB::ifRcvAddressStatus
  table::TableBuilder builder(*table::table_shape(builtin, {1, 3, 6, 1, 2, 1, 31, 1, 4}));
  const auto at = [&](const Arcs& index) {
    Arcs oid = status;
    oid.insert(oid.end(), index.begin(), index.end());
    return oid;
  };
  (void)builder.add({integer(at({1, 1, 16}), 1), integer(at({1, 10}), 2),
                     integer(at({2, 6, 0, 0x1a, 0x2b, 0x3c, 0x4d, 0x5e}), 1)});
  const table::Table table = builder.table();
  ASSERT_EQ(table.rows.size(), 3u);
  EXPECT_EQ(table.rows[0].index_text, u"1.1.16");
  EXPECT_EQ(table.rows[1].index_text, u"1.10 (undecoded)");
  EXPECT_EQ(table.rows[2].index_text, u"2.00:1a:2b:3c:4d:5e");
  ASSERT_EQ(table.columns.size(), 2u);  // ifRcvAddressStatus, ifRcvAddressType
  EXPECT_EQ(table.rows[0].cells[0].text, u"active(1)");
  EXPECT_EQ(table.rows[1].cells[0].text, u"notInService(2)");

  // An InetAddressType and InetAddress index, and an OID value by name.
  table::TableBuilder ip(*table::table_shape(builtin, {1, 3, 6, 1, 2, 1, 4, 34}));  // IP-MIB::ipAddressTable
  snmp::Vb prefix = binding({1, 3, 6, 1, 2, 1, 4, 34, 1, 5, 1, 4, 127, 0, 0, 1});
  prefix.set_oid_value(snmp::Oid(std::vector<std::uint32_t>{0, 0}));
  (void)ip.add({integer({1, 3, 6, 1, 2, 1, 4, 34, 1, 3, 1, 4, 127, 0, 0, 1}, 1), prefix});
  const table::Table ips = ip.table();
  ASSERT_EQ(ips.rows.size(), 1u);
  EXPECT_EQ(ips.rows[0].index_text, u"ipv4.\"127.0.0.1\"");
  std::u16string values;
  for (const auto& c : ips.rows[0].cells) values += c.text + u"|";
  EXPECT_NE(values.find(u"SNMPv2-SMI::zeroDotZero|"), std::u16string::npos);
}

}  // namespace

TEST(TableOrder, TextsSortNaturallyInAnyCase) {
  // Each row: a before b.
  const std::pair<std::u16string, std::u16string> before[] = {
      {u"eth2", u"eth10"},   {u"Eth2", u"eth10"},     {u"eth2", u"ETH10"},   {u"a", u"B"},
      {u"", u"a"},           {u"eth", u"eth0"},       {u"10.0.0.9", u"10.0.0.10"},
      {u"x9y", u"x10a"},     {u"007", u"8"},          {u"99999999999999999999", u"100000000000000000000"},
      {u"Eth", u"eth"},      {u"07", u"7"},           {u"ab1c", u"ab01d"},
  };
  for (const auto& [a, b] : before) {
    SCOPED_TRACE(present::utf8_lone_surrogates_replaced(a) + " < " + present::utf8_lone_surrogates_replaced(b));
    EXPECT_LT(table::natural_compare(a, b), 0);
    EXPECT_GT(table::natural_compare(b, a), 0);
  }
  EXPECT_EQ(table::natural_compare(u"eth10", u"eth10"), 0);
}
