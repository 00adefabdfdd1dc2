// snmp-browser-cli --table against snmpd: ifTable and hrStorageTable by their
// built-in names, the tests' own table loaded from its module file, the values
// against a plain numeric walk, refusals and errors.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "agents.h"
#include "cli_process.h"
#include "test_table.h"

namespace {

using clitest::CliResult;
using clitest::lines_of;
using clitest::run_cli;

// Sees the tables, without the columns whose values move on their own
// (traffic counters, memory in use), so that two walks give the same values.
constexpr const char* kTableCommunity = "table-view-community";

// One agent serves the whole suite, with a community whose view is cut down to values that hold
// still. Tests that go through table_cli use that community; those that call run_cli directly
// choose their own credentials.
class CliTable : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    testsupport::SnmpdOptions options;
    options.extra_config = testsupport::test_table_config();
    for (const char* line : {"view tableview included .1.3.6.1.2.1.2.2",
                             "view tableview included .1.3.6.1.2.1.25.2.3",
                             "view tableview included .1.3.6.1.4.1.99999.18"}) {
      options.extra_config.push_back(line);
    }
    // Leaves out the traffic counters, ifInOctets (10) to ifOutErrors (20). ifTable still prints
    // these columns, since its headings come from the MIB, but their cells are empty.
    for (int column = 10; column <= 20; ++column) {
      options.extra_config.push_back("view tableview excluded .1.3.6.1.2.1.2.2.1." + std::to_string(column));
    }
    // The same for hrStorageSize, hrStorageUsed and hrStorageAllocationFailures, columns 5 to 7.
    for (int column = 5; column <= 7; ++column) {
      options.extra_config.push_back("view tableview excluded .1.3.6.1.2.1.25.2.3.1." + std::to_string(column));
    }
    options.extra_config.push_back(std::string("rocommunity ") + kTableCommunity + " 127.0.0.1 -V tableview");
    agent_ = new testsupport::SnmpdAgent(options);
  }
  static void TearDownTestSuite() {
    delete agent_;
    agent_ = nullptr;
  }

  static std::vector<std::string> base_args() {
    return {"--port", std::to_string(agent_->port())};
  }
  // The tests' own module, by file.
  static std::vector<std::string> own_module_args() {
    return {"--mib-file", testsupport::test_table_mib_file(), "--port", std::to_string(agent_->port())};
  }
  // Puts the port ahead of the caller's arguments and asks as the restricted community, so a table
  // and a walk fetched through it see the same objects.
  static CliResult table_cli(std::vector<std::string> args) {
    std::vector<std::string> all = base_args();
    all.insert(all.end(), args.begin(), args.end());
    return run_cli(all, {std::string("SNMP_COMMUNITY=") + kTableCommunity});
  }

  static testsupport::SnmpdAgent* agent_;
};
testsupport::SnmpdAgent* CliTable::agent_ = nullptr;

// RFC 4180 records: fields split at commas, quoted fields unquoted.
std::vector<std::vector<std::string>> parse_csv(const std::string& text) {
  // Starting with one record that holds one empty field means back().back() always has something
  // to append to, even for the first character.
  std::vector<std::vector<std::string>> records(1, std::vector<std::string>(1));
  bool quoted = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      // Inside quotes a doubled quote stands for one, and the extra step skips its second half.
      // The field "a,""b""" therefore reads as a,"b" and its comma does not split it.
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
        records.back().back() += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        records.back().back() += c;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      // A comma opens the next field at once, so a comma at the end of a record yields a last
      // field that is empty.
      records.back().emplace_back();
    } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      // Only CR and LF together, outside quotes, end a record. Either one alone is kept as text,
      // so output with bare newlines would come back as one record and fail the row count.
      records.emplace_back(1);
      ++i;
    } else {
      records.back().back() += c;
    }
  }
  // The line end after the last record has already opened a new one, which is dropped here. Empty
  // text therefore gives no records at all.
  if (records.back() == std::vector<std::string>(1)) records.pop_back();
  return records;
}

std::string trimmed(std::string text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.erase(0, 1);
  return text;
}

// A --names walk's values of one table, by column name and index, from its
// binding lines (the output sink trims each line's ends, so the values are
// compared trimmed); the indexes in the walk's order.
struct WalkValues {
  std::vector<std::string> indexes;
  std::map<std::pair<std::string, std::string>, std::string> values;
};

WalkValues walk_values(const std::string& module, const std::vector<std::string>& walk_lines) {
  WalkValues walk;
  const std::string lead = "Oid = " + module + "::";
  for (const std::string& line : walk_lines) {
    // This also passes over the further lines of a value that spans several, as they lack the
    // prefix; only the value's first line is kept.
    if (line.rfind(lead, 0) != 0) continue;
    const std::size_t value_at = line.find("  Value = ");
    if (value_at == std::string::npos) continue;
    const std::string column_and_index = line.substr(lead.size(), value_at - lead.size());
    // The first dot is the one that matters: the column name has none, but an index may have
    // several. "Oid = IF-MIB::ifDescr.1  Value = lo" gives column ifDescr, index 1 and value lo.
    const std::size_t dot = column_and_index.find('.');
    if (dot == std::string::npos) continue;
    const std::string column = column_and_index.substr(0, dot);
    const std::string index = column_and_index.substr(dot + 1);
    // A walk goes column by column and meets every row again in each of them. Keeping the first
    // sighting preserves the agent's row order, which the map, sorted as text, would lose.
    if (std::find(walk.indexes.begin(), walk.indexes.end(), index) == walk.indexes.end()) {
      walk.indexes.push_back(index);
    }
    // 10 is the length of "  Value = ", both leading spaces included.
    walk.values[{column, index}] = trimmed(line.substr(value_at + 10));
  }
  return walk;
}

// The table shows each index and value as a --names walk shows them.
TEST_F(CliTable, BuiltInTablesByNameEqualANamesWalk) {
  const struct {
    const char* name;
    const char* entry;
    const char* module;
    std::vector<std::string> columns;
  } tables[] = {
      {"IF-MIB::ifTable", "1.3.6.1.2.1.2.2.1", "IF-MIB",
       {"ifIndex", "ifDescr", "ifType", "ifMtu", "ifSpeed", "ifPhysAddress", "ifAdminStatus", "ifOperStatus",
        "ifLastChange", "ifInOctets", "ifInUcastPkts", "ifInNUcastPkts", "ifInDiscards", "ifInErrors",
        "ifInUnknownProtos", "ifOutOctets", "ifOutUcastPkts", "ifOutNUcastPkts", "ifOutDiscards", "ifOutErrors",
        "ifOutQLen", "ifSpecific"}},
      {"hrStorageTable", "1.3.6.1.2.1.25.2.3.1", "HOST-RESOURCES-MIB",
       {"hrStorageIndex", "hrStorageType", "hrStorageDescr", "hrStorageAllocationUnits", "hrStorageSize",
        "hrStorageUsed", "hrStorageAllocationFailures"}},
  };
  for (const auto& t : tables) {
    SCOPED_TRACE(t.name);
    const CliResult table = table_cli({"--table", "--csv", "127.0.0.1", t.name});
    EXPECT_EQ(table.status, 0) << table.err;
    EXPECT_EQ(table.err, "");
    const CliResult walk = table_cli({"--names", "127.0.0.1", t.entry});
    ASSERT_EQ(walk.status, 0) << walk.err;
    const WalkValues expected = walk_values(t.module, lines_of(walk.out));
    // Both have rows: the loopback interface, the agent's memory.
    ASSERT_FALSE(expected.indexes.empty());

    const auto records = parse_csv(table.out);
    // One record more than there are rows, for the header. Row r of the walk is therefore record r
    // + 1 below, and cell 0 of each record is its index.
    ASSERT_EQ(records.size(), expected.indexes.size() + 1) << table.out;
    std::vector<std::string> header{"index"};
    header.insert(header.end(), t.columns.begin(), t.columns.end());
    EXPECT_EQ(records[0], header);
    for (std::size_t r = 0; r < expected.indexes.size(); ++r) {
      const std::vector<std::string>& record = records[r + 1];
      ASSERT_EQ(record.size(), header.size()) << table.out;
      EXPECT_EQ(record[0], expected.indexes[r]);
      for (std::size_t c = 1; c < header.size(); ++c) {
        // An object the walk did not return, such as one the view excludes, has no entry here and
        // is expected as an empty cell.
        const auto it = expected.values.find({header[c], expected.indexes[r]});
        EXPECT_EQ(trimmed(record[c]), it == expected.values.end() ? "" : it->second)
            << header[c] << "." << expected.indexes[r];
        // A cell the agent did not send stays empty; one it sent is its whole value.
        if (it == expected.values.end()) {
          // Compared without trimming, since a cell of blanks would pass the check above.
          EXPECT_EQ(record[c], "");
        }
      }
    }
  }
}

TEST_F(CliTable, TheTestsOwnTableFromItsModuleFile) {
  // Both versions have to produce exactly the same text, so how the rows are fetched must not show
  // in the table.
  for (const bool v3 : {false, true}) {
    SCOPED_TRACE(v3 ? "v3" : "v2c");
    std::vector<std::string> args{"--table", "--csv", "127.0.0.1", "BROWSER-TABLE-TEST-MIB::btTable"};
    std::vector<std::string> env;
    if (v3) {
      const testsupport::V3User& user = testsupport::snmpd_user("sha_aes");
      args.insert(args.begin(), {"--snmp-version", "v3", "--auth-protocol", "SHA1", "--user", user.name,
                                 "--priv-protocol", "AES128"});
      env = {"SNMP_AUTH_PASSWORD=" + user.auth_pass, "SNMP_PRIV_PASSWORD=" + user.priv_pass};
    } else {
      env = {"SNMP_COMMUNITY=public"};
    }
    std::vector<std::string> all = own_module_args();
    all.insert(all.end(), args.begin(), args.end());
    const CliResult result = run_cli(all, env);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out, testsupport::test_table_csv());
  }

  // Aligned with spaces, by an entry's name and by a column's.
  CliResult result =
      table_cli({"--mib-file", testsupport::test_table_mib_file(), "--table", "127.0.0.1", "btEntry"});
  EXPECT_EQ(result.status, 0) << result.err;
  // Each column is as wide as its longest cell plus two spaces: "wan,1" with its quotes has 7
  // characters, so the second column starts after 9. A row whose last cells are empty ends without
  // padding, as the first two do.
  EXPECT_EQ(result.out,
            "index    btStatus  btCount     btDescr          btAddress  9\n"
            "\"lo\"     up(1)     0           loopback\n"
            "\"eth0\"   up(1)     4294967295  first\n"
            "\"wan,1\"  down(2)   7           say \"hi\", twice             -3\n");
  // An OID that names one column narrows the table to the index and that column. 4294967295 is the
  // largest 32-bit unsigned value, so it would show if the count were handled as signed.
  result = table_cli({"--mib-file", testsupport::test_table_mib_file(), "--table", "127.0.0.1",
                      "1.3.6.1.4.1.99999.18.1.1.3"});
  EXPECT_EQ(result.out, "index    btCount\n\"lo\"     0\n\"eth0\"   4294967295\n\"wan,1\"  7\n");
}

TEST_F(CliTable, WhatIsNotATableIsRefusedBeforeAnythingIsSent) {
  // In order: an instance, a scalar without its instance, a single cell of ifTable, the group
  // above a table, an unknown name, a scalar of the tests' module, and the node above that
  // module's table. Each has to be quoted in the message as it was typed.
  for (const char* oid : {"sysName.0", "SNMPv2-MIB::sysName", "1.3.6.1.2.1.2.2.1.2.1", "1.3.6.1.2.1.2",
                          "noSuchName", "btScalar", "1.3.6.1.4.1.99999.18"}) {
    SCOPED_TRACE(oid);
    const CliResult result =
        table_cli({"--mib-file", testsupport::test_table_mib_file(), "--table", "127.0.0.1", oid});
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err.find(oid), std::string::npos) << result.err;
  }
}

TEST_F(CliTable, ErrorsOfTheWalkGoToStandardError) {
  // Nothing listens on a port that was just found free, so the walk can only time out.
  const std::vector<std::string> args{"--port", std::to_string(testsupport::free_udp_port()), "--table",
                                      "127.0.0.1", "hrStorageTable"};
  const CliResult result = run_cli(args, {"SNMP_COMMUNITY=public"});
  EXPECT_EQ(result.status, 3);
  EXPECT_EQ(result.err,
            "SNMP++ snmpWalk Error, SNMP++: SNMP request timed out\n"
            "snmp-browser-cli: --table: the walk did not end normally: the table holds only the rows read before it "
            "ended\n");
  // The headings come from the MIB, so they are printed even though no row arrived, and the widths
  // are those of the headings alone.
  EXPECT_EQ(result.out,
            "index  hrStorageIndex  hrStorageType  hrStorageDescr  hrStorageAllocationUnits  hrStorageSize  "
            "hrStorageUsed  hrStorageAllocationFailures\n");
}

}  // namespace

namespace {

// Rows whose indexes a careless decoder shows alike ((1, 0x10) and the
// undecodable (1, 10) both as "1.10") stay two rows, told apart.
TEST(CliTableScripted, IndexesThatDecodeAlikeStayApart) {
  testsupport::ScriptedAgent agent("normal,rcv_address_collision");
  const CliResult result = run_cli({"--port", std::to_string(agent.port()), "--table", "--csv", "127.0.0.1",
                                    "IF-MIB::ifRcvAddressTable"},
                                   {"SNMP_COMMUNITY=public"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  // The first index has the arcs 1, 1, 16: interface 1, an address length of 1, then the octet
  // 0x10. Decoded it would read 1.10, the same text as the arcs 1, 10, where 10 would be a length
  // with no octets after it. So the first row is shown by its plain arcs and the second carries a
  // mark.
  EXPECT_EQ(result.out,
            "index,ifRcvAddressStatus,ifRcvAddressType\r\n"
            "1.1.16,active(1),volatile(2)\r\n"
            "1.10 (undecoded),notInService(2),other(1)\r\n");
}

}  // namespace

namespace {

// A vendor table whose MIB is not loaded: columns by number, the index dotted;
// a known object that is no table is still refused.
TEST(CliUnnamedTable, ATableNoMibNamesPrintsColumnsByNumber) {
  testsupport::ScriptedAgent agent("vendor_table", 3);
  const std::vector<std::string> port{"--port", std::to_string(agent.port())};
  auto run = [&](std::vector<std::string> args) {
    args.insert(args.begin(), port.begin(), port.end());
    return run_cli(args, {"SNMP_COMMUNITY=public"});
  };
  CliResult result = run({"--table", "127.0.0.1", "1.3.6.1.4.1.99999.2"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  // Rows follow the index, not the text in column 2, where Eth3 comes before Eth1.
  EXPECT_EQ(result.out,
            "index  1  2     3     4\n"
            "1      1  Eth3  1000  10.0.0.1\n"
            "2      2  eth2  2000  10.0.0.2\n"
            "3      3  Eth1  3000  10.0.0.3\n");
  // The same table by a name that is known only in part: enterprises resolves and the numbers
  // after it are added on.
  result = run({"--table", "--csv", "127.0.0.1", "enterprises.99999.2"});
  EXPECT_EQ(result.out, "index,1,2,3,4\r\n1,1,Eth3,1000,10.0.0.1\r\n2,2,eth2,2000,10.0.0.2\r\n3,3,Eth1,3000,10.0.0.3\r\n");
  result = run({"--table", "127.0.0.1", "enterprises"});
  // enterprises itself is a known node and not a table, so it is refused, whereas an OID below it
  // that no MIB describes is walked and judged by what comes back.
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.out, "");
}

}  // namespace
