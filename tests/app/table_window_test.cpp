// "Open as Table" through the real window against snmpd serving the tests'
// own table, and the table window: labels, sorting, filter, copy, CSV export.
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QHeaderView>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include "agents.h"
#include "mib/store.h"
#include "run/controls.h"
#include "run/run_control.h"
#include "table/table_opener.h"
#include "table/table_window.h"
#include "test_table.h"
#include "window_fixture.h"

namespace apptest {
namespace {

// Checks the path from a table's OID to a table window: the main window's fields name the device,
// the opener walks it, and the window is announced by a signal. One agent serves the whole suite,
// while the main window's MIB store is set again for each test. The checks read the view's proxy,
// so they see rows in the shown order and after the filter, and compare them with the same three
// rows: lo, eth0 and wan,1. Refusals and failures are read from the warnings the fixture's dialogs
// collect.
class TableWindowTest : public WindowTest {
 protected:
  // The agent is started once for the suite, as the tests only read from it. The table's
  // configuration has to be in the options before the agent is constructed with them.
  static void SetUpTestSuite() {
    testsupport::SnmpdOptions options;
    options.extra_config = testsupport::test_table_config();
    agent_ = new testsupport::SnmpdAgent(options);
  }
  static void TearDownTestSuite() {
    delete agent_;
    agent_ = nullptr;
  }
  // The base has to run first, because the store is handed to the window it provides. With this
  // store the tests can expect names such as btStatus and up(1) in place of plain numbers.
  void SetUp() override {
    WindowTest::SetUp();
    window_->mibs().set_store(testsupport::test_table_store());
  }
  // The current store belongs to the program and not to one window, so it would outlast the test.
  // An empty store takes its place once the base has finished with the window.
  void TearDown() override {
    WindowTest::TearDown();
    mib::set_current(std::make_shared<const mib::Store>());
  }

  // Open as Table with the window's settings; the table window that opens.
  app::TableWindow* open_table(const mib::Arcs& oid, int port = 0) {
    edit(run::kAddress)->setText("127.0.0.1");
    edit(run::kPort)->setText(QString::number(port != 0 ? port : agent_->port()));
    edit(run::kCommunity)->setText("public");
    app::TableWindow* opened = nullptr;
    // Kept so that it can be cut below: the lambda writes to the local variable by reference, and
    // a signal after the return would write to a variable that no longer exists.
    const QMetaObject::Connection connection = QObject::connect(
        window_->table_opener(), &app::TableOpener::table_opened, [&opened](app::TableWindow* w) { opened = w; });
    window_->table_opener()->open(oid);
    // The window alone is not enough, the run must be over as well. If either is missing after 60
    // seconds the caller gets null, even when a window did open.
    const bool done = wait_for([&] { return opened != nullptr && idle(); }, 60000);
    QObject::disconnect(connection);
    return done ? opened : nullptr;
  }

  // Goes through the proxy and not the source model, so a change of sorting or filter shows in the
  // list at once.
  static QStringList column(app::TableWindow* w, int c) {
    QStringList texts;
    for (int r = 0; r < w->proxy()->rowCount(); ++r) texts << w->proxy()->index(r, c).data().toString();
    return texts;
  }

  static testsupport::SnmpdAgent* agent_;
};
testsupport::SnmpdAgent* TableWindowTest::agent_ = nullptr;

TEST_F(TableWindowTest, OpensAfterTheWalkWithLabelsAndTheLinesInThePanes) {
  app::TableWindow* table = open_table(testsupport::kTestTable);
  ASSERT_NE(table, nullptr);
  EXPECT_TRUE(table->isVisible());
  QStringList headers;
  for (int c = 0; c < table->proxy()->columnCount(); ++c) {
    headers << table->proxy()->headerData(c, Qt::Horizontal).toString();
  }
  // btAddress keeps its column although no row has a value in it, and the last column is headed by
  // its bare number 9.
  EXPECT_EQ(headers, QStringList({"index", "btStatus", "btCount", "btDescr", "btAddress", "9"}));
  EXPECT_EQ(column(table, 0), QStringList({"\"lo\"", "\"eth0\"", "\"wan,1\""}));
  EXPECT_EQ(column(table, 1), QStringList({"up(1)", "up(1)", "down(2)"}));
  EXPECT_EQ(column(table, 4), QStringList({"", "", ""}));

  // The walk's lines reached the panes as for any Walk.
  auto* pane = qobject_cast<app::ResultPane*>(control(run::kSelectablePane));
  ASSERT_GT(pane->count(), 4);
  EXPECT_TRUE(pane->line(0).startsWith("SNMP++ snmpWalk to 127.0.0.1"));
  // After column number 2 the OID carries the index as its length and characters: 2, then 108 for
  // l and 111 for o. The value 1 is the one the table shows as up(1).
  EXPECT_EQ(pane->line(2), "Oid = 1.3.6.1.4.1.99999.18.1.1.2.2.108.111  Value = 1");
}

TEST_F(TableWindowTest, SortsNumbersAsNumbersFiltersCopiesAndExports) {
  app::TableWindow* table = open_table(testsupport::kTestTable);
  ASSERT_NE(table, nullptr);
  QHeaderView* header = table->view()->horizontalHeader();

  // btCount: 0, 7, 4294967295 as numbers (as texts 7 would come last).
  QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                    QPoint(header->sectionViewportPosition(2) + 5, header->height() / 2));
  EXPECT_EQ(column(table, 2), QStringList({"0", "7", "4294967295"}));
  // A second click on the same header section turns the order round.
  QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                    QPoint(header->sectionViewportPosition(2) + 5, header->height() / 2));
  EXPECT_EQ(column(table, 2), QStringList({"4294967295", "7", "0"}));
  table->proxy()->sort(0, Qt::AscendingOrder);  // the index by its arcs: the shortest string first
  // The length is the first arc of each index, so the order is 2 for lo, 4 for eth0 and 5 for
  // wan,1. Sorted as text, eth0 would come first.
  EXPECT_EQ(column(table, 0), QStringList({"\"lo\"", "\"eth0\"", "\"wan,1\""}));

  // The filter looks at every shown cell, labels included, in any case.
  QTest::keyClicks(table->filter_field(), "DOWN(");
  // The open parenthesis must be taken as plain text to match down(2); as a regular expression the
  // input would be invalid.
  EXPECT_EQ(column(table, 0), QStringList({"\"wan,1\""}));
  table->filter_field()->clear();
  QTest::keyClicks(table->filter_field(), "first");
  EXPECT_EQ(column(table, 0), QStringList({"\"eth0\""}));
  table->filter_field()->clear();
  EXPECT_EQ(table->proxy()->rowCount(), 3);
  // In one column only: "up" in btStatus keeps the rows that are up(1), and
  // in btDescr none; any column again, both kinds.
  QComboBox* where = table->filter_column();
  ASSERT_NE(where, nullptr);
  EXPECT_EQ(where->itemText(0), "in any column");
  where->setCurrentIndex(where->findText("in btStatus"));
  QTest::keyClicks(table->filter_field(), "up");
  EXPECT_EQ(column(table, 0), QStringList({"\"lo\"", "\"eth0\""}));
  where->setCurrentIndex(where->findText("in btDescr"));
  // Only the column was changed and the typed text stayed, so choosing a column has to apply the
  // filter again by itself.
  EXPECT_EQ(table->proxy()->rowCount(), 0);
  where->setCurrentIndex(0);
  table->filter_field()->clear();
  EXPECT_EQ(table->proxy()->rowCount(), 3);
  // Narrow, the filter keeps its label.
  table->resize(table->minimumSizeHint().width(), table->height());
  // Lets pending layout work finish before the label is measured.
  QApplication::processEvents();
  auto* label = table->findChild<QLabel*>("tableFilterLabel");
  ASSERT_NE(label, nullptr);
  EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance("Filter:"));

  // Copy: the selected cells as tab-separated rows, as shown.
  table->proxy()->sort(2, Qt::AscendingOrder);
  QItemSelectionModel* selection = table->view()->selectionModel();
  const auto pick = [&](int r, int c) {
    selection->select(table->proxy()->index(r, c), QItemSelectionModel::Select);
  };
  // Sorted by btCount, row 0 is lo and row 1 is wan,1. The four cells lie in columns 0, 1 and 3,
  // so the copy has these three columns, and a cell not selected leaves an empty place: btDescr
  // for lo, btStatus for wan,1.
  pick(0, 0);
  pick(0, 1);
  pick(1, 0);
  pick(1, 3);
  table->view()->setFocus();
  // Emptied first, so that text from an earlier copy cannot pass for this one.
  QApplication::clipboard()->clear();
  QTest::keyClick(table->view(), Qt::Key_C, Qt::ControlModifier);
  // The selected columns' headers first.
  EXPECT_EQ(QApplication::clipboard()->text(),
            "index\tbtStatus\tbtDescr\n\"lo\"\tup(1)\t\n\"wan,1\"\t\tsay \"hi\", twice\n");

  // Export: the rows as the view shows them, in its order and through its
  // filter; with neither, the command line's bytes.
  QTemporaryDir dir;
  const QString path = dir.filePath("btTable.csv");
  QString suggested;
  // Stands in for the file dialog, which would otherwise wait for a person. It records the
  // suggested name and always answers with the same path.
  table->set_file_chooser([&](QWidget*, const QString& name) -> std::optional<QString> {
    suggested = name;
    return path;
  });
  // Each call exports to the same path and reads the file back, so an export must replace the
  // former contents. The file is opened without text mode to keep the \r\n line ends comparable.
  // EXPECT is used because ASSERT cannot return from a lambda that has a value.
  const auto exported = [&] {
    QTest::mouseClick(table->export_button(), Qt::LeftButton);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll().toStdString();
  };
  const std::string csv_header = "index,btStatus,btCount,btDescr,btAddress,9\r\n";
  // The index is shown with its own quotes, so in CSV the field is quoted and each inner quote
  // doubled: "lo" becomes """lo""". Fields such as up(1) need no quotes, and the two commas at the
  // end stand for the empty btAddress and 9.
  const std::string lo = "\"\"\"lo\"\"\",up(1),0,loopback,,\r\n";
  const std::string eth0 = "\"\"\"eth0\"\"\",up(1),4294967295,first,,\r\n";
  const std::string wan = "\"\"\"wan,1\"\"\",down(2),7,\"say \"\"hi\"\", twice\",,-3\r\n";
  // Ties the rows written out here to the reference text first, so that a later mismatch points to
  // the export.
  ASSERT_EQ(csv_header + lo + eth0 + wan, testsupport::test_table_csv());
  EXPECT_EQ(exported(), csv_header + lo + wan + eth0);  // sorted by btCount
  EXPECT_EQ(suggested, "btTable.csv");
  QTest::keyClicks(table->filter_field(), "eth0");
  EXPECT_EQ(exported(), csv_header + eth0);
  table->filter_field()->clear();
  table->view()->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
  // Sorting by column -1 puts the proxy back into the order of the source model, which the last
  // export needs to equal the reference.
  table->proxy()->sort(-1);
  EXPECT_EQ(exported(), testsupport::test_table_csv());
  EXPECT_TRUE(dialogs_->warnings.empty());

  // A file that cannot be written is told in a warning box.
  EXPECT_FALSE(table->export_csv_to(dir.filePath("no/such/folder/t.csv")));
  EXPECT_EQ(dialogs_->warnings.size(), 1u);
}

// The OID field holds a column and not the table, so the menu action has to find the table btCount
// belongs to. The rows come in index order: lo, eth0, wan,1.
TEST_F(TableWindowTest, TheMibMenuOpensTheOidFieldsTable) {
  edit(run::kAddress)->setText("127.0.0.1");
  edit(run::kPort)->setText(QString::number(agent_->port()));
  edit(run::kCommunity)->setText("public");
  edit(run::kOid)->setText("btCount");
  app::TableWindow* opened = nullptr;
  QObject::connect(window_->table_opener(), &app::TableOpener::table_opened,
                   [&opened](app::TableWindow* w) { opened = w; });
  ASSERT_TRUE(window_->menus().open_as_table->isEnabled());
  window_->menus().open_as_table->trigger();
  ASSERT_TRUE(wait_for([&] { return opened != nullptr && idle(); }, 60000));
  EXPECT_EQ(column(opened, 1), QStringList({"0", "4294967295", "7"}));
  // The field is as the operator left it.
  EXPECT_EQ(edit(run::kOid)->text(), "btCount");
}

TEST_F(TableWindowTest, AWalkThatFailsBeforeAnyRowOpensNoWindowButAWarning) {
  // Nothing answers there: the walk times out before any row.
  testsupport::SilentPeer silent;
  int opened = 0;
  QObject::connect(window_->table_opener(), &app::TableOpener::table_opened, [&opened] { ++opened; });
  edit(run::kAddress)->setText("127.0.0.1");
  edit(run::kPort)->setText(QString::number(silent.port()));
  edit(run::kCommunity)->setText("public");
  window_->table_opener()->open(testsupport::kTestTable);
  // Being idle is also true before anything has started, so the warning is waited for too.
  ASSERT_TRUE(wait_for([&] { return idle() && !dialogs_->warnings.empty(); }));
  // Gives a late signal the chance to arrive before the count is checked to be zero.
  QApplication::processEvents();
  EXPECT_EQ(opened, 0);
  EXPECT_EQ(dialogs_->warnings.back(),
            QStringLiteral("BROWSER-TABLE-TEST-MIB::btTable could not be read from 127.0.0.1:%1:\n"
                           "SNMP++ snmpWalk Error, SNMP++: SNMP request timed out")
                .arg(silent.port()));
}

TEST_F(TableWindowTest, TitledWithTheDeviceAndClosedByEscapeOrCtrlW) {
  for (const QKeyCombination key : {QKeyCombination(Qt::Key_Escape), QKeyCombination(Qt::CTRL | Qt::Key_W)}) {
    // The pointer turns null when the window is destroyed, so the wait below proves that closing
    // deletes it and does not merely hide it. Each key gets a window of its own.
    QPointer<app::TableWindow> table = open_table(testsupport::kTestTable);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->windowTitle(), QStringLiteral("BROWSER-TABLE-TEST-MIB::btTable - 127.0.0.1:%1").arg(agent_->port()));
    EXPECT_FALSE(table->end_note()->isVisible());
    table->activateWindow();
    // Keyboard shortcuts depend on the active window, so the key is sent only after activation.
    ASSERT_TRUE(QTest::qWaitForWindowActive(table));
    QTest::keyClick(table->view(), key.key(), key.keyboardModifiers());
    EXPECT_TRUE(wait_for([&] { return table.isNull(); }, 5000));
  }
}

TEST_F(TableWindowTest, RefusesWhatIsNotATableWithoutSending) {
  int opened = 0;
  QObject::connect(window_->table_opener(), &app::TableOpener::table_opened, [&opened] { ++opened; });
  window_->table_opener()->open({1, 3, 6, 1, 4, 1, 99999, 18, 2});
  // Looked at straight after the call, with no waiting: the refusal has to come before open
  // returns. The idle run control and the empty pane then show that no walk was started.
  ASSERT_EQ(dialogs_->warnings.size(), 1u);
  EXPECT_TRUE(dialogs_->warnings[0].startsWith("Open as Table needs a table"));
  EXPECT_FALSE(window_->run_control().run_active());
  EXPECT_EQ(qobject_cast<app::ResultPane*>(control(run::kSelectablePane))->count(), 0);
  QApplication::processEvents();
  EXPECT_EQ(opened, 0);
}

}  // namespace
}  // namespace apptest
