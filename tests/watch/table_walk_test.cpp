// A table walked again apart from run control: against the scripted agent's
// table that no MIB names, whole, cut off by an agent that stops answering,
// against a silent port, and stopped.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "agents.h"
#include "mib/store.h"
#include "watch/table_walk.h"

namespace {

const mib::Arcs kVendorTable{1, 3, 6, 1, 4, 1, 99999, 2};

watch::Target target(int port) {
  watch::Target t;
  t.address = "127.0.0.1";
  t.port = static_cast<std::uint16_t>(port);
  t.community = "public";
  return t;
}

run::TableShape shape() { return *run::table_shape(std::make_shared<const mib::Store>(), kVendorTable); }

TEST(WatchTableWalk, HowTheWalkEndedIsInTheTable) {
  struct Case {
    const char* name;
    const char* scenario;  // empty: a port where nothing answers
    std::size_t rows;
    run::Table::End end;
    std::u16string error_line;
  };
  // 40 rows of 4 columns; the first answer holds 20 bindings, all of column 1.
  const Case cases[] = {
      {"whole", "vendor_table", 40, run::Table::End::complete, u""},
      {"agent stops answering", "vendor_table,stop_after=1", 20, run::Table::End::failed,
       u"SNMP++: SNMP request timed out (-5)"},
      {"silent port", "", 0, run::Table::End::failed, u"SNMP++: SNMP request timed out (-5)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<testsupport::ScriptedAgent> agent;
    int port = 0;
    if (*c.scenario != '\0') {
      agent = std::make_unique<testsupport::ScriptedAgent>(c.scenario, 40);
      port = agent->port();
    } else {
      port = testsupport::free_udp_port();
    }
    const run::Table table = watch::walk_table(target(port), shape());
    EXPECT_EQ(table.rows.size(), c.rows);
    EXPECT_EQ(table.end, c.end);
    EXPECT_EQ(table.error_line, c.error_line);
    if (c.rows == 40) {
      ASSERT_EQ(table.columns.size(), 4u);
      EXPECT_EQ(table.columns[1].name, "2");
      EXPECT_EQ(table.rows[0].index_text, u"1");
      EXPECT_EQ(table.rows[0].cells[1].text, u"Eth40");
      EXPECT_EQ(table.rows[39].cells[3].text, u"10.0.0.40");
    }
  }
}

TEST(WatchTableWalk, ATriggeredCancelStopsIt) {
  testsupport::SilentPeer silent;
  auto cancel = snmp::Cancel::make();
  ASSERT_NE(cancel, nullptr);
  cancel->trigger();
  const run::Table table = watch::walk_table(target(silent.port()), shape(), cancel);
  EXPECT_EQ(table.end, run::Table::End::stopped);
  EXPECT_TRUE(table.rows.empty());
  EXPECT_TRUE(table.error_line.empty());
}

}  // namespace
