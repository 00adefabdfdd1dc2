/*
 * Holds one small table in matching forms: the snmpd.conf lines that serve it, the MIB nodes that
 * describe it and the CSV expected from it. These are written out separately, so a change to a
 * row, a column or a name has to be repeated in the others. A row's index is its name turned into
 * arcs, length first, and that decides the row order in the CSV.
 */
#include "test_table.h"

#include <utility>

namespace testsupport {
namespace {

mib::Arcs under(mib::Arcs base, std::initializer_list<std::uint32_t> more) {
  base.insert(base.end(), more);
  return base;
}

mib::Node node(std::string name, mib::Arcs oid, mib::Kind kind, std::string syntax = "",
               std::string access = "read-only") {
  mib::Node n;
  n.module = "BROWSER-TABLE-TEST-MIB";
  n.name = std::move(name);
  n.oid = std::move(oid);
  n.kind = kind;
  n.syntax = std::move(syntax);
  n.access = std::move(access);
  n.status = "current";
  return n;
}

// ".4.101.116.104.48" for "eth0": the length, then one arc per byte.
std::string string_index(const std::string& text) {
  std::string arcs = "." + std::to_string(text.size());
  for (const unsigned char c : text) arcs += "." + std::to_string(c);
  return arcs;
}

}  // namespace

const mib::Arcs kTestTable{1, 3, 6, 1, 4, 1, 99999, 18, 1};
const mib::Arcs kTestEntry{1, 3, 6, 1, 4, 1, 99999, 18, 1, 1};

std::vector<std::string> test_table_config() {
  // Has to spell the same arcs as kTestEntry. The column and the index follow it, so the status of
  // "wan,1" is served at this prefix plus .2.5.119.97.110.44.49.
  const std::string entry = ".1.3.6.1.4.1.99999.18.1.1";
  struct Row {
    std::string name;
    int status;
    std::string count;
    std::string descr;  // as snmpd.conf quotes it
  };
  // 4294967295 is the highest value a Counter32 can hold. The comma and the inner quotes of the
  // second row force quoting in the CSV.
  const Row rows[] = {
      {"eth0", 1, "4294967295", "\"first\""},
      {"wan,1", 2, "7", "\"say \\\"hi\\\", twice\""},
      {"lo", 1, "0", "\"loopback\""},
  };
  std::vector<std::string> lines;
  for (const Row& row : rows) {
    const std::string index = string_index(row.name);
    lines.push_back("override " + entry + ".2" + index + " integer " + std::to_string(row.status));
    lines.push_back("override " + entry + ".3" + index + " counter " + row.count);
    lines.push_back("override " + entry + ".4" + index + " octet_str " + row.descr);
  }
  lines.push_back("override " + entry + ".9" + string_index("wan,1") + " integer -3");
  // Sorts just after the table's subtree, so a walk that ran past the table's end would bring this
  // 5 into the result.
  lines.push_back("override .1.3.6.1.4.1.99999.18.2.0 integer 5");
  return lines;
}

std::string test_table_csv() {
  // In the order of the index arcs: "lo" is the shortest string.
  return "index,btStatus,btCount,btDescr,btAddress,9\r\n"
         "\"\"\"lo\"\"\",up(1),0,loopback,,\r\n"
         "\"\"\"eth0\"\"\",up(1),4294967295,first,,\r\n"
         "\"\"\"wan,1\"\"\",down(2),7,\"say \"\"hi\"\", twice\",,-3\r\n";
}

std::shared_ptr<const mib::Store> test_table_store() {
  std::vector<mib::Node> nodes;
  nodes.push_back(node("btTable", kTestTable, mib::Kind::table, "", "not-accessible"));
  mib::Node entry = node("btEntry", kTestEntry, mib::Kind::row, "", "not-accessible");
  entry.index = {"BROWSER-TABLE-TEST-MIB::btName"};
  nodes.push_back(entry);
  nodes.push_back(node("btName", under(kTestEntry, {1}), mib::Kind::column, "OCTET STRING", "not-accessible"));
  mib::Node status = node("btStatus", under(kTestEntry, {2}), mib::Kind::column, "INTEGER");
  status.named_numbers = {{1, "up"}, {2, "down"}};
  nodes.push_back(status);
  nodes.push_back(node("btCount", under(kTestEntry, {3}), mib::Kind::column, "Counter32"));
  mib::Node descr = node("btDescr", under(kTestEntry, {4}), mib::Kind::column, "OCTET STRING");
  descr.textual_convention = "DisplayString";
  nodes.push_back(descr);
  // No override line serves this column, which is why its CSV cells are empty.
  nodes.push_back(node("btAddress", under(kTestEntry, {5}), mib::Kind::column, "IpAddress"));
  nodes.push_back(node("btScalar", {1, 3, 6, 1, 4, 1, 99999, 18, 2}, mib::Kind::scalar, "Integer32"));
  return std::make_shared<const mib::Store>(std::move(nodes));
}

std::string test_table_mib_file() {
  return std::string(BROWSER_SOURCE_DIR) + "/tests/support/mibs/BROWSER-TABLE-TEST-MIB.txt";
}

}  // namespace testsupport
