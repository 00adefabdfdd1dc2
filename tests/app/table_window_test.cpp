// "Open as Table" through the real window against snmpd serving the tests'
// own table, and the table window: labels, sorting, filter, copy, CSV export.
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QHeaderView>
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
#include "table_opener.h"
#include "table_window.h"
#include "test_table.h"
#include "window_fixture.h"

namespace apptest {
namespace {

class TableWindowTest : public WindowTest {
 protected:
  static void SetUpTestSuite() {
    testsupport::SnmpdOptions options;
    options.extra_config = testsupport::test_table_config();
    agent_ = new testsupport::SnmpdAgent(options);
  }
  static void TearDownTestSuite() {
    delete agent_;
    agent_ = nullptr;
  }
  void SetUp() override {
    WindowTest::SetUp();
    window_->set_mib_store(testsupport::test_table_store());
  }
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
    const QMetaObject::Connection connection = QObject::connect(
        window_->table_opener(), &app::TableOpener::table_opened, [&opened](app::TableWindow* w) { opened = w; });
    window_->table_opener()->open(oid);
    const bool done = wait_for([&] { return opened != nullptr && idle(); }, 60000);
    QObject::disconnect(connection);
    return done ? opened : nullptr;
  }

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
  EXPECT_EQ(headers, QStringList({"index", "btStatus", "btCount", "btDescr", "btAddress", "9"}));
  EXPECT_EQ(column(table, 0), QStringList({"\"lo\"", "\"eth0\"", "\"wan,1\""}));
  EXPECT_EQ(column(table, 1), QStringList({"up(1)", "up(1)", "down(2)"}));
  EXPECT_EQ(column(table, 4), QStringList({"", "", ""}));

  // The walk's lines reached the panes as for any Walk.
  auto* pane = qobject_cast<QListWidget*>(control(run::kSelectablePane));
  ASSERT_GT(pane->count(), 4);
  EXPECT_TRUE(pane->item(0)->text().startsWith("SNMP++ snmpWalk to 127.0.0.1"));
  EXPECT_EQ(pane->item(2)->text(), "Oid = 1.3.6.1.4.1.99999.18.1.1.2.2.108.111  Value = 1");
}

TEST_F(TableWindowTest, SortsNumbersAsNumbersFiltersCopiesAndExports) {
  app::TableWindow* table = open_table(testsupport::kTestTable);
  ASSERT_NE(table, nullptr);
  QHeaderView* header = table->view()->horizontalHeader();

  // btCount: 0, 7, 4294967295 as numbers (as texts 7 would come last).
  QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                    QPoint(header->sectionViewportPosition(2) + 5, header->height() / 2));
  EXPECT_EQ(column(table, 2), QStringList({"0", "7", "4294967295"}));
  QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                    QPoint(header->sectionViewportPosition(2) + 5, header->height() / 2));
  EXPECT_EQ(column(table, 2), QStringList({"4294967295", "7", "0"}));
  table->proxy()->sort(0, Qt::AscendingOrder);  // the index by its arcs: the shortest string first
  EXPECT_EQ(column(table, 0), QStringList({"\"lo\"", "\"eth0\"", "\"wan,1\""}));

  // The filter looks at every shown cell, labels included, in any case.
  QTest::keyClicks(table->filter_field(), "DOWN(");
  EXPECT_EQ(column(table, 0), QStringList({"\"wan,1\""}));
  table->filter_field()->clear();
  QTest::keyClicks(table->filter_field(), "first");
  EXPECT_EQ(column(table, 0), QStringList({"\"eth0\""}));
  table->filter_field()->clear();
  EXPECT_EQ(table->proxy()->rowCount(), 3);

  // Copy: the selected cells as tab-separated rows, as shown.
  table->proxy()->sort(2, Qt::AscendingOrder);
  QItemSelectionModel* selection = table->view()->selectionModel();
  const auto pick = [&](int r, int c) {
    selection->select(table->proxy()->index(r, c), QItemSelectionModel::Select);
  };
  pick(0, 0);
  pick(0, 1);
  pick(1, 0);
  pick(1, 3);
  table->view()->setFocus();
  QApplication::clipboard()->clear();
  QTest::keyClick(table->view(), Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QApplication::clipboard()->text(), "\"lo\"\tup(1)\t\n\"wan,1\"\t\tsay \"hi\", twice\n");

  // Export: the whole table in the walk's order, whatever the view shows.
  QTest::keyClicks(table->filter_field(), "eth0");
  QTemporaryDir dir;
  const QString path = dir.filePath("btTable.csv");
  QString suggested;
  table->set_file_chooser([&](QWidget*, const QString& name) -> std::optional<QString> {
    suggested = name;
    return path;
  });
  QTest::mouseClick(table->export_button(), Qt::LeftButton);
  EXPECT_EQ(suggested, "btTable.csv");
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll().toStdString(), testsupport::test_table_csv());
  EXPECT_TRUE(dialogs_->warnings.empty());

  // A file that cannot be written is told in a warning box.
  EXPECT_FALSE(table->export_csv_to(dir.filePath("no/such/folder/t.csv")));
  EXPECT_EQ(dialogs_->warnings.size(), 1u);
}

TEST_F(TableWindowTest, TheMibMenuOpensTheOidFieldsTable) {
  edit(run::kAddress)->setText("127.0.0.1");
  edit(run::kPort)->setText(QString::number(agent_->port()));
  edit(run::kCommunity)->setText("public");
  edit(run::kOid)->setText("btCount");
  app::TableWindow* opened = nullptr;
  QObject::connect(window_->table_opener(), &app::TableOpener::table_opened,
                   [&opened](app::TableWindow* w) { opened = w; });
  ASSERT_TRUE(window_->open_as_table_action()->isEnabled());
  window_->open_as_table_action()->trigger();
  ASSERT_TRUE(wait_for([&] { return opened != nullptr && idle(); }, 60000));
  EXPECT_EQ(column(opened, 1), QStringList({"0", "4294967295", "7"}));
  // The field is as the operator left it.
  EXPECT_EQ(edit(run::kOid)->text(), "btCount");
}

TEST_F(TableWindowTest, ATableWhoseWalkDidNotEndNormallySaysSo) {
  // Nothing answers there: the walk times out, and the table holds nothing.
  app::TableWindow* table = open_table(testsupport::kTestTable, testsupport::free_udp_port());
  ASSERT_NE(table, nullptr);
  auto* count = table->findChild<QLabel*>(QStringLiteral("tableCount"));
  ASSERT_NE(count, nullptr);
  EXPECT_EQ(count->text(), QStringLiteral("0 rows \u2014 the walk did not end normally: the table holds only the rows "
                                          "read before it ended"));
}

TEST_F(TableWindowTest, RefusesWhatIsNotATableWithoutSending) {
  int opened = 0;
  QObject::connect(window_->table_opener(), &app::TableOpener::table_opened, [&opened] { ++opened; });
  window_->table_opener()->open({1, 3, 6, 1, 4, 1, 99999, 18, 2});
  ASSERT_EQ(dialogs_->warnings.size(), 1u);
  EXPECT_TRUE(dialogs_->warnings[0].startsWith("Open as Table needs a table"));
  EXPECT_FALSE(run::run_active());
  EXPECT_EQ(qobject_cast<QListWidget*>(control(run::kSelectablePane))->count(), 0);
  QApplication::processEvents();
  EXPECT_EQ(opened, 0);
}

}  // namespace
}  // namespace apptest
