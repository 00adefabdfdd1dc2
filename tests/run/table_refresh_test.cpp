// A table walked again as a table window's Refresh walks it: its own run
// control over kept settings, with no lines kept. Against the scripted
// agent's table that no MIB names, whole, cut off by an agent that stops
// answering, against a silent port, and stopped.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "agents.h"
#include "mib/store.h"
#include "ops/widen.h"
#include "recording_window.h"
#include "run/controls.h"
#include "run/run_control.h"

namespace {

const mib::Arcs kVendorTable{1, 3, 6, 1, 4, 1, 99999, 2};

table::TableShape shape() { return *table::table_shape(std::make_shared<const mib::Store>(), kVendorTable); }

// The table a refresh of the vendor table at `port` delivers; `stop_when`,
// when given, says when to press Stop.
std::optional<table::Table> refresh(testsupport::RecordingWindow& window, int port,
                                    const std::function<bool()>& stop_when = nullptr) {
  window.set_v2c_form(u"Walk", ops::widen(std::to_string(port)));
  run::RunOptions options;
  options.pause_before_worker = false;
  options.keep_lines = false;
  auto table = std::make_shared<std::optional<table::Table>>();
  window.control().start_table_run(shape(), [table](table::Table t) { *table = std::move(t); }, options);
  if (stop_when) {
    EXPECT_TRUE(window.wait_until(stop_when, std::chrono::seconds(30)));
    window.control().request_stop();
  }
  EXPECT_TRUE(window.wait_idle()) << "the run did not end";
  EXPECT_TRUE(window.control().all_lines().empty());
  return *table;
}

TEST(TableRefresh, HowTheWalkEndedIsInTheTable) {
  struct Case {
    const char* name;
    const char* scenario;  // empty: a port where nothing answers
    std::size_t rows;
    table::Table::End end;
    std::u16string error_line;
  };
  // 40 rows of 4 columns; the first answer holds 10 bindings, all of column 1.
  // A walk that broke off says so with the line the first open shows.
  const Case cases[] = {
      {"whole", "vendor_table", 40, table::Table::End::complete, u""},
      {"agent stops answering", "vendor_table,stop_after=1", 10, table::Table::End::failed,
       u"SNMP++ snmpWalk Error, SNMP++: SNMP request timed out"},
      {"silent port", "", 0, table::Table::End::failed, u"SNMP++ snmpWalk Error, SNMP++: SNMP request timed out"},
      {"no bindings", "no_bindings", 0, table::Table::End::failed,
       u"SNMP++ snmpWalk Error, empty answer: no variable bindings"},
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
    testsupport::RecordingWindow window;
    const std::optional<table::Table> table = refresh(window, port);
    ASSERT_TRUE(table);
    EXPECT_EQ(table->rows.size(), c.rows);
    EXPECT_EQ(table->end, c.end);
    EXPECT_EQ(table->error_line, c.error_line);
    if (c.rows == 40) {
      ASSERT_EQ(table->columns.size(), 4u);
      EXPECT_EQ(table->columns[1].name, "2");
      EXPECT_EQ(table->rows[0].index_text, u"1");
      EXPECT_EQ(table->rows[0].cells[1].text, u"Eth40");
      EXPECT_EQ(table->rows[39].cells[3].text, u"10.0.0.40");
    }
  }
}

TEST(TableRefresh, StopEndsItAtOnce) {
  testsupport::SilentPeer silent;
  testsupport::RecordingWindow window;
  // Once the request is out, it is waiting for its answer: Stop ends the wait.
  const std::optional<table::Table> table =
      refresh(window, silent.port(), [&] { return silent.wait_datagrams(1, std::chrono::milliseconds(10)); });
  ASSERT_TRUE(table);
  EXPECT_EQ(table->end, table::Table::End::stopped);
  EXPECT_TRUE(table->rows.empty());
  EXPECT_TRUE(table->error_line.empty());
}

}  // namespace
