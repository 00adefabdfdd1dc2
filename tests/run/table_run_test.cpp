// Table runs through run control against snmpd serving the tests' own table:
// the table from the walk's bindings, the walk's lines unchanged beside it,
// over SNMPv2c and SNMPv3.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "agents.h"
#include "recording_window.h"
#include "run/controls.h"
#include "run/run_control.h"
#include "table/table.h"
#include "test_table.h"

namespace {

using testsupport::narrow;
using testsupport::widen;

class TableRun : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    testsupport::SnmpdOptions options;
    options.extra_config = testsupport::test_table_config();
    agent_ = std::make_unique<testsupport::SnmpdAgent>(options);
  }
  static void TearDownTestSuite() { agent_.reset(); }

  void SetUp() override {
    window_.control().clear_stop_requested();
    window_.set_v2c_form(u"Get", widen(std::to_string(agent_->port())));
    // Neither is read by a table run.
    window_.set_text(run::kOid, u"not an oid");
    // The agent may answer late on a machine busy with other tests.
    window_.set_text(run::kTimeout, u"5");
  }
  void TearDown() override {}

  void use_v3() {
    const auto& user = testsupport::snmpd_user("sha_aes");
    window_.set_text(run::kVersion, u"v3");
    window_.set_text(run::kAuthProtocol, u"SHA1");
    window_.set_text(run::kAuthUser, widen(user.name));
    window_.set_text(run::kAuthPassword, widen(user.auth_pass));
    window_.set_text(run::kPrivProtocol, u"AES128");
    window_.set_text(run::kPrivPassword, widen(user.priv_pass));
  }

  // Runs a table run of `oid` to its end; the table it delivered, if any.
  std::optional<table::Table> table_run(const mib::Arcs& oid) {
    auto shape = table::table_shape(testsupport::test_table_store(), oid);
    EXPECT_TRUE(shape);
    auto table = std::make_shared<std::optional<table::Table>>();
    window_.control().start_table_run(std::move(*shape), [table](table::Table t) { *table = std::move(t); });
    EXPECT_TRUE(window_.wait_idle()) << "the run did not end";
    return *table;
  }

  // "Value = X" of every binding line for an OID below `prefix`, of the lines
  // kept (numeric) or of the same lines in names form.
  std::vector<std::string> values_in_lines(const std::string& prefix, bool named = false) {
    std::vector<std::string> values;
    const auto lines = named ? window_.control().all_lines_named(*testsupport::test_table_store()) : window_.control().all_lines();
    for (const std::string& line : narrow(lines)) {
      if (line.rfind("Oid = " + prefix, 0) != 0 || line.find("::btScalar") != std::string::npos) continue;
      values.push_back(line.substr(line.find("  Value = ") + 10));
    }
    return values;
  }

  static std::unique_ptr<testsupport::SnmpdAgent> agent_;
  testsupport::RecordingWindow window_;
};
std::unique_ptr<testsupport::SnmpdAgent> TableRun::agent_;

TEST_F(TableRun, TheTableOverBothVersionsMatchesTheWalkLines) {
  for (const bool v3 : {false, true}) {
    SCOPED_TRACE(v3 ? "v3" : "v2c");
    if (v3) use_v3();
    const auto table = table_run(testsupport::kTestTable);
    ASSERT_TRUE(table);
    EXPECT_EQ(table::table_csv(*table), testsupport::test_table_csv());
    EXPECT_EQ(table->end, table::Table::End::complete);
    EXPECT_TRUE(table->error_line.empty());

    // The lines are those of any Walk, up to the answer that left the table:
    // the walk stops there, without end or total lines.
    const std::vector<std::string> lines = narrow(window_.control().all_lines());
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0].rfind("SNMP++ snmpWalk to 127.0.0.1 SNMPV" + std::string(v3 ? "3" : "2"), 0), 0u);
    EXPECT_EQ(window_.pane(run::kSelectablePane), window_.control().all_lines());
    for (const std::string& line : lines) EXPECT_EQ(line.rfind("Total #", 0), std::string::npos) << line;
    // Every value of the table is the value of its binding line in names form,
    // in the walk's order; the kept lines stay numeric.
    std::vector<std::string> cells;
    for (std::size_t c = 0; c < table->columns.size(); ++c) {
      for (const auto& row : table->rows) {
        if (row.cells[c].kind != table::TableCell::Kind::empty) cells.push_back(narrow(row.cells[c].text));
      }
    }
    EXPECT_EQ(cells, values_in_lines("BROWSER-TABLE-TEST-MIB::bt", true));
    EXPECT_EQ(values_in_lines("1.3.6.1.4.1.99999.18.1.1.").size(), cells.size());
    EXPECT_EQ(values_in_lines("1.3.6.1.4.1.99999.18.1.1.2.").front(), "1");
    EXPECT_TRUE(window_.visible(run::kStart));
  }
}

TEST_F(TableRun, OneColumn) {
  mib::Arcs column = testsupport::kTestEntry;
  column.push_back(4);
  const auto table = table_run(column);
  ASSERT_TRUE(table);
  EXPECT_EQ(table::table_csv(*table),
            "index,btDescr\r\n\"\"\"lo\"\"\",loopback\r\n\"\"\"eth0\"\"\",first\r\n"
            "\"\"\"wan,1\"\"\",\"say \"\"hi\"\", twice\"\r\n");
}

TEST_F(TableRun, AFailedWalkStillDeliversAnEmptyTableAndItsErrorLine) {
  window_.set_text(run::kPort, widen(std::to_string(testsupport::free_udp_port())));
  window_.set_text(run::kTimeout, u"1");
  const auto table = table_run(testsupport::kTestTable);
  ASSERT_TRUE(table);
  EXPECT_TRUE(table->rows.empty());
  EXPECT_EQ(narrow(window_.control().all_lines()).back(), "SNMP++ snmpWalk Error, SNMP++: SNMP request timed out");
  EXPECT_EQ(table->end, table::Table::End::failed);
  EXPECT_EQ(narrow(table->error_line), "SNMP++ snmpWalk Error, SNMP++: SNMP request timed out");
}

TEST_F(TableRun, ARefusedStartDeliversNothingAndALaterWalkIsPlain) {
  window_.set_text(run::kAddress, u"300.1.1.1");
  bool called = false;
  window_.control().start_table_run(*table::table_shape(testsupport::test_table_store(), testsupport::kTestTable),
                       [&called](table::Table) { called = true; });
  EXPECT_FALSE(window_.warnings().empty());
  EXPECT_FALSE(called);

  // A plain Walk after a table run goes to the end of the agent's view.
  window_.set_text(run::kAddress, u"127.0.0.1");
  (void)table_run(testsupport::kTestTable);
  window_.set_text(run::kRequestType, u"Walk");
  window_.set_text(run::kOid, u"1.3.6.1.4.1.99999.18");
  window_.control().start_run();
  ASSERT_TRUE(window_.wait_idle());
  EXPECT_EQ(narrow(window_.control().all_lines()).back().rfind("Total # of Objects", 0), 0u);
}

}  // namespace
