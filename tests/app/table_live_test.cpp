// The table window against the scripted agent's table that no MIB names:
// opened from the OID field, columns by number, sorting naturally and by
// value, walks stopped or failed part-way marked in the window, Refresh and
// Refresh every N s keeping what the operator looks at.
#include <QAction>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTableView>
#include <QTest>

#include "agents.h"
#include "mib/load.h"
#include "run/controls.h"
#include "run/run_control.h"
#include "table/table_opener.h"
#include "table/table_window.h"
#include "window_fixture.h"

namespace apptest {
namespace {

const QString kVendorTable = QStringLiteral("1.3.6.1.4.1.99999.2");

class TableLiveTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    window_->mibs().set_store(mib::builtin());
  }

  // Open as Table of the OID field's text through the MIB menu against the
  // agent; the window that opens (nullptr when none did).
  app::TableWindow* open_from_field(int port, const QString& oid, const std::function<void()>& while_running = {}) {
    edit(run::kAddress)->setText("127.0.0.1");
    edit(run::kPort)->setText(QString::number(port));
    edit(run::kCommunity)->setText("public");
    edit(run::kOid)->setText(oid);
    app::TableWindow* opened = nullptr;
    const QMetaObject::Connection connection = QObject::connect(
        window_->table_opener(), &app::TableOpener::table_opened, [&opened](app::TableWindow* w) { opened = w; });
    EXPECT_TRUE(window_->menus().open_as_table->isEnabled());
    window_->menus().open_as_table->trigger();
    if (while_running) while_running();
    // A walk that read no row opens no window but a warning.
    const bool done = wait_for([&] { return (opened != nullptr || !dialogs_->warnings.empty()) && idle(); }, 60000);
    QObject::disconnect(connection);
    return done ? opened : nullptr;
  }

  static QStringList column(app::TableWindow* w, int c, int role = Qt::DisplayRole) {
    QStringList texts;
    for (int r = 0; r < w->proxy()->rowCount(); ++r) texts << w->proxy()->index(r, c).data(role).toString();
    return texts;
  }

  // Where a Refresh reads the scripted agent's table: SNMPv2c at `port`, 1 s.
  static app::TableSource vendor_table_at(int port) {
    app::TableSource source;
    source.device = QStringLiteral("127.0.0.1:%1").arg(port);
    source.settings.address = u"127.0.0.1";
    source.settings.port = QString::number(port).toStdU16String();
    source.settings.version = u"v2c";
    source.settings.community = u"public";
    source.settings.timeout = u"1";
    source.shape = *table::table_shape(mib::builtin(), {1, 3, 6, 1, 4, 1, 99999, 2});
    return source;
  }

  static void click_header(app::TableWindow* w, int c) {
    QHeaderView* header = w->view()->horizontalHeader();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(c) + 5, header->height() / 2));
  }
};

TEST_F(TableLiveTest, ATableNoMibNamesOpensByNumbersAndSortsNaturally) {
  testsupport::ScriptedAgent agent("vendor_table", 12);
  app::TableWindow* table = open_from_field(agent.port(), kVendorTable);
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->windowTitle(), QStringLiteral("SNMPv2-SMI::enterprises.99999.2 - 127.0.0.1:%1").arg(agent.port()));
  QStringList headers;
  for (int c = 0; c < table->proxy()->columnCount(); ++c) headers << table->proxy()->headerData(c, Qt::Horizontal).toString();
  EXPECT_EQ(headers, QStringList({"index", "1", "2", "3", "4"}));
  EXPECT_EQ(column(table, 0).mid(0, 3), QStringList({"1", "2", "3"}));
  EXPECT_EQ(table->proxy()->headerData(2, Qt::Horizontal, Qt::ToolTipRole).toString(), kVendorTable + ".1.2");

  // Names in any case, their numbers by value: eth1, Eth2, ..., eth9, Eth10, ...
  click_header(table, 2);
  EXPECT_EQ(column(table, 2).mid(0, 4), QStringList({"eth1", "Eth2", "eth3", "Eth4"}));
  EXPECT_EQ(column(table, 2).mid(8, 3), QStringList({"eth9", "Eth10", "eth11"}));
  // Addresses by value: 10.0.0.9 before 10.0.0.10.
  click_header(table, 4);
  EXPECT_EQ(column(table, 4).mid(8, 2), QStringList({"10.0.0.9", "10.0.0.10"}));
}

TEST_F(TableLiveTest, ValuesInTheirMibFormsWithTheRawValueInTheToolTip) {
  testsupport::ScriptedAgent agent("normal,rcv_address_collision");
  app::TableWindow* table = open_from_field(agent.port(), QStringLiteral("IF-MIB::ifRcvAddressTable"));
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(column(table, 0), QStringList({"1.1.16", "1.10 (undecoded)"}));
  EXPECT_EQ(column(table, 0, Qt::ToolTipRole), QStringList({"1.1.16", "1.10"}));
  EXPECT_EQ(column(table, 1), QStringList({"active(1)", "notInService(2)"}));
  EXPECT_EQ(column(table, 1, Qt::ToolTipRole), QStringList({"1", "2"}));
}

TEST_F(TableLiveTest, AWalkStoppedPartWayIsMarkedIncomplete) {
  // 300 rows, slowly: Stop comes while column 1 is still being read.
  testsupport::ScriptedAgent agent("vendor_table,slow_ms=30", 300);
  auto* pane = qobject_cast<app::ResultPane*>(control(run::kRunningPane));
  app::TableWindow* table = open_from_field(agent.port(), kVendorTable, [&] {
    ASSERT_TRUE(wait_for([&] {
      return pane->count() > 25;
    }));
    QTest::mouseClick(button(run::kStop), Qt::LeftButton);
  });
  ASSERT_NE(table, nullptr);
  const int rows = table->model()->rowCount();
  EXPECT_GT(rows, 0);
  EXPECT_LT(rows, 300);
  EXPECT_EQ(table->model()->table().end, table::Table::End::stopped);
  EXPECT_TRUE(table->end_note()->isVisible());
  EXPECT_EQ(table->end_note()->text(), QStringLiteral("Stopped after %1 rows: incomplete").arg(rows));
  EXPECT_EQ(table->suggested_file_name(), "enterprises.99999.2-incomplete.csv");
}

TEST_F(TableLiveTest, AWalkThatFailsPartWayShowsItsErrorLine) {
  // Three answers of ten bindings (column 1 of rows 1 to 30), then silence.
  testsupport::ScriptedAgent agent("vendor_table,stop_after=3", 100);
  app::TableWindow* table = open_from_field(agent.port(), kVendorTable);
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->model()->rowCount(), 30);
  EXPECT_TRUE(table->end_note()->isVisible());
  EXPECT_EQ(table->end_note()->text(),
            "Incomplete after 30 rows: SNMP++ snmpWalk Error, SNMP++: SNMP request timed out");
  EXPECT_EQ(table->suggested_file_name(), "enterprises.99999.2-incomplete.csv");
  EXPECT_TRUE(dialogs_->warnings.empty());
}

TEST_F(TableLiveTest, RefreshKeepsSortFilterAndScrollAndRunsEveryNSeconds) {
  testsupport::ScriptedAgent agent("vendor_table", 300);
  app::TableWindow* table = open_from_field(agent.port(), kVendorTable);
  ASSERT_NE(table, nullptr);
  table->resize(700, 300);
  // The count says when the rows were read, from the first walk on.
  const QRegularExpression read_at("^300 rows, read [0-9]{2}:[0-9]{2}:[0-9]{2}$");
  EXPECT_TRUE(read_at.match(table->findChild<QLabel*>("tableCount")->text()).hasMatch())
      << table->findChild<QLabel*>("tableCount")->text().toStdString();
  // The main window's fields may change: the table stays with its device.
  edit(run::kPort)->setText("9");
  click_header(table, 3);
  click_header(table, 3);  // column 3 descending
  QTest::keyClicks(table->filter_field(), "eth");
  const int shown = table->proxy()->rowCount();
  table->view()->verticalScrollBar()->setValue(table->view()->verticalScrollBar()->maximum() / 2);
  const int scrolled = table->view()->verticalScrollBar()->value();
  ASSERT_GT(scrolled, 0);
  const QStringList before = column(table, 2);

  QSignalSpy refreshed(table, &app::TableWindow::refreshed);
  table->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(table));
  QTest::keyClick(table->view(), Qt::Key_F5);
  EXPECT_TRUE(table->refreshing());
  EXPECT_FALSE(table->refresh_button()->isEnabled());
  ASSERT_TRUE(wait_for([&] { return refreshed.count() == 1; }));
  EXPECT_EQ(table->proxy()->sortColumn(), 3);
  EXPECT_EQ(table->proxy()->sortOrder(), Qt::DescendingOrder);
  EXPECT_EQ(table->filter_field()->text(), "eth");
  EXPECT_EQ(table->proxy()->rowCount(), shown);
  EXPECT_EQ(column(table, 2), before);
  EXPECT_EQ(table->view()->verticalScrollBar()->value(), scrolled);
  EXPECT_FALSE(table->end_note()->isVisible());
  EXPECT_TRUE(table->refresh_button()->isEnabled());
  // The main window took no part: its lines are those of the first walk.
  EXPECT_FALSE(window_->run_control().run_active());

  // Off by default; on, a refresh follows every N s.
  EXPECT_FALSE(table->auto_refresh_box()->isChecked());
  table->refresh_seconds()->setValue(1);
  table->auto_refresh_box()->setChecked(true);
  ASSERT_TRUE(wait_for([&] { return refreshed.count() == 3; }, 20000));
  table->auto_refresh_box()->setChecked(false);
}

TEST_F(TableLiveTest, ARefreshThatFailsKeepsTheRowsAndSaysWhy) {
  testsupport::ScriptedAgent agent("vendor_table", 5);
  testsupport::SilentPeer silent;
  app::TableWindow* table = open_from_field(agent.port(), kVendorTable);
  ASSERT_NE(table, nullptr);
  // The same table, now from a device that does not answer.
  table->set_source(vendor_table_at(silent.port()));
  QSignalSpy refreshed(table, &app::TableWindow::refreshed);
  QTest::mouseClick(table->refresh_button(), Qt::LeftButton);
  ASSERT_TRUE(wait_for([&] { return refreshed.count() == 1; }));
  EXPECT_EQ(table->model()->rowCount(), 5);
  EXPECT_TRUE(table->end_note()->isVisible());
  // The walk's error line, as the first open would show it.
  EXPECT_TRUE(table->end_note()->text().contains(
      "failed after 0 rows (SNMP++ snmpWalk Error, SNMP++: SNMP request timed out)"))
      << table->end_note()->text().toStdString();
  EXPECT_EQ(table->model()->table().end, table::Table::End::complete);
  EXPECT_EQ(table->suggested_file_name(), "enterprises.99999.2.csv");
}

// An agent that answers with no bindings: the first open says the walk
// failed with its error line, and so does a Refresh of a table opened
// elsewhere; the rows shown stay.
TEST_F(TableLiveTest, ARefreshAgainstAnAgentWithNoBindingsFailsWithTheWalksErrorLine) {
  testsupport::ScriptedAgent agent("vendor_table", 5);
  testsupport::ScriptedAgent empty("no_bindings", 5);
  const QString line = QStringLiteral("SNMP++ snmpWalk Error, empty answer: no variable bindings");
  // No row: no window opens, a warning says why.
  EXPECT_EQ(open_from_field(empty.port(), kVendorTable), nullptr);
  ASSERT_FALSE(dialogs_->warnings.empty());
  EXPECT_TRUE(dialogs_->warnings.back().endsWith("\n" + line)) << dialogs_->warnings.back().toStdString();
  dialogs_->warnings.clear();

  app::TableWindow* table = open_from_field(agent.port(), kVendorTable);
  ASSERT_NE(table, nullptr);
  table->set_source(vendor_table_at(empty.port()));
  QSignalSpy refreshed(table, &app::TableWindow::refreshed);
  QTest::mouseClick(table->refresh_button(), Qt::LeftButton);
  ASSERT_TRUE(wait_for([&] { return refreshed.count() == 1; }));
  EXPECT_EQ(table->model()->rowCount(), 5);
  EXPECT_TRUE(table->end_note()->text().contains("failed after 0 rows (" + line + ")"))
      << table->end_note()->text().toStdString();
}

}  // namespace
}  // namespace apptest
