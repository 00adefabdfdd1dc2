// The window's snapshots: File > Open Snapshot makes a file the target of the
// window's runs until a device is chosen again, Save Walk as Snapshot keeps the
// latest walk, and the compare window shows, filters and exports differences.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QPointer>
#include <QScreen>
#include <QHeaderView>
#include <QRegularExpression>
#include <QTest>
#include <QTreeWidget>

#include <fstream>

#include "run/controls.h"
#include "run/run_control.h"
#include "snapshot/read.h"
#include "snapshots/compare_window.h"
#include "snapshots/snapshot_dialogs.h"
#include "snapshots/snapshot_menu.h"
#include "settings.h"
#include "window_fixture.h"

namespace apptest {
namespace {

// Drives the snapshot actions through the real main window, with the file dialogs replaced by a
// fake that answers from fields. A test writes small record files into a temporary folder, sets
// the path the fake will return, triggers the action, and then checks the window's fields, result
// lines, notice or the file written. The menu and the compare window it opens report to the same
// fake, so its warnings add up over a test. Paths must be set before the action that asks for
// them.
class FakeSnapshotDialogs : public app::SnapshotDialogs {
 public:
  // Keeps the suggested name for the test to check and answers the redaction question through the
  // reference parameter, whether or not a path is set.
  std::optional<QString> save_snapshot_name(QWidget*, const QString& name, bool& redact_asked) override {
    suggested = name;
    redact_asked = redact;
    return save_path;
  }
  std::optional<QString> open_snapshot_name(QWidget*, const QString&) override { return open_path; }
  std::optional<QString> csv_file_name(QWidget*) override { return csv_path; }
  void warn(QWidget*, const QString& text) override { warnings.push_back(text); }

  std::optional<QString> save_path, open_path, csv_path;
  QString suggested;  // the file name the save dialog was given
  bool redact = false;
  std::vector<QString> warnings;
};

// One record per line: OID, type tag, value, with the OIDs rising as the reader demands. The tests
// rely on the positions: counted from 0, record 2 is the contact, 4 the interface name and 5 the
// IP address.
constexpr const char* kDevice =
    "1.3.6.1.2.1.1.1.0|4|Snapshot box\n"
    "1.3.6.1.2.1.1.3.0|67|12345\n"
    "1.3.6.1.2.1.1.4.0|4|ops@example.org\n"
    "1.3.6.1.2.1.1.5.0|4x|00410a\n"
    "1.3.6.1.2.1.2.2.1.2.1|4|lo\n"
    "1.3.6.1.2.1.4.20.1.1.10.0.0.1|64|10.0.0.1\n";

// Gives each test a main window whose snapshot menu already has the fake dialogs, and a folder for
// its files.
class SnapshotWindowTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    ASSERT_TRUE(dir_.isValid());
    menu_ = window_->findChild<app::SnapshotMenu*>(QStringLiteral("snapshotMenu"));
    ASSERT_NE(menu_, nullptr);
    fake_ = std::make_shared<FakeSnapshotDialogs>();
    // Has to come before any action is triggered, or the menu would not ask the fake.
    menu_->set_dialogs(fake_);
  }
  QString write(const QString& name, const std::string& text) {
    const QString path = dir_.filePath(name);
    // Binary mode keeps the line ends as given, and the temporary stream is closed by the end of
    // the statement, so the file is complete when the path is returned.
    std::ofstream(path.toStdString(), std::ios::binary) << text;
    return path;
  }
  QStringList lines() const {
    QStringList out;
    auto* pane = qobject_cast<app::ResultPane*>(control(run::kSelectablePane));
    for (int i = 0; i < pane->count(); ++i) out << pane->line(i);
    return out;
  }
  QTemporaryDir dir_;
  app::SnapshotMenu* menu_ = nullptr;
  std::shared_ptr<FakeSnapshotDialogs> fake_;
};

TEST_F(SnapshotWindowTest, OpenedSnapshotIsTheTargetUntilADeviceIsChosen) {
  // Set before the snapshot is opened, so that the last check shows it survived the change of
  // target and back.
  edit(run::kCommunity)->setText("public");
  fake_->open_path = write("device.snmprec", kDevice);
  auto* open = window_->findChild<QAction*>(QStringLiteral("openSnapshotAction"));
  ASSERT_NE(open, nullptr);
  open->trigger();
  ASSERT_TRUE(fake_->warnings.empty());
  // The snapshot is served on the loopback, and the window's own address and port fields point
  // there. The port is not fixed, so the test reads it from the field.
  EXPECT_EQ(edit(run::kAddress)->text(), "127.0.0.1");
  auto* notice = window_->findChild<QLabel*>(QStringLiteral("snapshotNotice"));
  ASSERT_NE(notice, nullptr);
  EXPECT_FALSE(notice->isHidden());
  EXPECT_TRUE(notice->text().startsWith("Target: snapshot device.snmprec (served on 127.0.0.1:" +
                                        edit(run::kPort)->text()))
      << notice->text().toStdString();

  edit(run::kOid)->setText("");
  list(run::kRequestType)->setCurrentText("Walk");
  QTest::mouseClick(button(run::kStart), Qt::LeftButton);
  ASSERT_TRUE(wait_for([this] { return idle(); }));
  const QStringList shown = lines();
  EXPECT_TRUE(shown.contains("Oid = 1.3.6.1.2.1.1.1.0  Value = Snapshot box")) << shown.join('\n').toStdString();
  // Time ticks are hundredths of a second: 12345 is 123.45 s, shown as 2 minutes 3.45 seconds.
  EXPECT_TRUE(shown.contains("Oid = 1.3.6.1.2.1.1.3.0  Value = 0:02:03.45"));
  // The walk's total is 7 for the six records of kDevice; the file saved from it below still holds
  // six bindings.
  EXPECT_TRUE(shown.contains("Total # of Objects  = 7"));
  // The snapshot's port on the loopback is gone with it: no device to list.
  EXPECT_TRUE(app::Settings::recent_devices().isEmpty());

  // The walk of the file, saved again with redaction: the same objects.
  fake_->save_path = dir_.filePath("again.snmprec");
  fake_->redact = true;
  auto* save = window_->findChild<QAction*>(QStringLiteral("saveSnapshotAction"));
  save->trigger();
  ASSERT_TRUE(fake_->warnings.empty()) << fake_->warnings.front().toStdString();
  // The name suggested: the device and the time of the walk.
  const QRegularExpression name(QStringLiteral("^127\\.0\\.0\\.1_%1-\\d{8}-\\d{6}\\.snmprec$").arg(edit(run::kPort)->text()));
  EXPECT_TRUE(name.match(fake_->suggested).hasMatch()) << fake_->suggested.toStdString();
  const auto saved = snapshot::read_file(fake_->save_path->toStdString());
  ASSERT_TRUE(saved.snapshot) << saved.error.text();
  ASSERT_EQ(saved.snapshot->bindings.size(), 6u);
  // Redaction is selective: the contact becomes a fixed word, while the interface name at index 4
  // stays "lo".
  EXPECT_EQ(saved.snapshot->bindings[2].bytes, "redacted");
  EXPECT_EQ(saved.snapshot->bindings[5].bytes, std::string(4, '\0'));
  EXPECT_EQ(saved.snapshot->bindings[4].bytes, "lo");

  // Typing another address: back to the device, the community as it was.
  edit(run::kAddress)->setText("192.0.2.7");
  EXPECT_TRUE(notice->isHidden());
  // An empty name means that no snapshot is the target any more.
  EXPECT_EQ(menu_->snapshot_file(), QString());
  EXPECT_EQ(edit(run::kCommunity)->text(), "public");
}

TEST_F(SnapshotWindowTest, BadSnapshotIsNamedWithItsLine) {
  fake_->open_path = write("bad.snmprec", "1.3.6.1.2.1.1.1.0|4|ok\n1.3.6.1.2.1.1.1.0|4|again\n");
  window_->findChild<QAction*>(QStringLiteral("openSnapshotAction"))->trigger();
  ASSERT_EQ(fake_->warnings.size(), 1u);
  EXPECT_TRUE(fake_->warnings[0].contains(*fake_->open_path + ":2: OID 1.3.6.1.2.1.1.1.0 is out of order"))
      << fake_->warnings[0].toStdString();
  // A file that is refused must not become the target, so the notice stays hidden.
  EXPECT_TRUE(window_->findChild<QLabel*>(QStringLiteral("snapshotNotice"))->isHidden());
}

TEST_F(SnapshotWindowTest, CompareWindowShowsFiltersAndExports) {
  const QString a = write("a.snmprec", kDevice);
  const QString b = write("b.snmprec",
                          "1.3.6.1.2.1.1.1.0|4|Snapshot box\n"
                          "1.3.6.1.2.1.1.3.0|67|99999\n"
                          "1.3.6.1.2.1.1.4.0|4|new@example.org\n"
                          "1.3.6.1.2.1.1.5.0|4x|00410a\n"
                          "1.3.6.1.2.1.2.2.1.2.2|4|eth0\n");
  window_->findChild<QAction*>(QStringLiteral("compareSnapshotsAction"))->trigger();
  auto* compare = qobject_cast<app::CompareWindow*>(
      [] {
        for (QWidget* w : QApplication::topLevelWidgets())
          if (w->objectName() == "compareWindow") return w;
        // The cast gives both returns the type QWidget*, without which the lambda's return type
        // could not be deduced.
        return static_cast<QWidget*>(nullptr);
      }());
  ASSERT_NE(compare, nullptr);
  compare->findChild<QLineEdit*>("firstFileEdit")->setText(a);
  // Files are counted from 0, so 1 is the second.
  compare->set_file(1, b);
  QTest::mouseClick(compare->findChild<QPushButton*>("compareButton"), Qt::LeftButton);
  ASSERT_TRUE(fake_->warnings.empty());
  QTreeWidget* tree = compare->tree();
  ASSERT_EQ(tree->topLevelItemCount(), 3);
  EXPECT_EQ(tree->topLevelItem(0)->text(0), "Only in first (2)");
  EXPECT_EQ(tree->topLevelItem(1)->text(0), "Only in second (1)");
  // Two common objects differ, but the uptime (12345 against 99999) is left out until the moving
  // values are asked for.
  EXPECT_EQ(tree->topLevelItem(2)->text(0), "Changed (1)");
  EXPECT_EQ(tree->topLevelItem(2)->child(0)->text(0), "SNMPv2-MIB::sysContact.0");
  EXPECT_EQ(tree->topLevelItem(2)->child(0)->text(2), "ops@example.org");
  EXPECT_EQ(tree->topLevelItem(2)->child(0)->text(3), "new@example.org");

  compare->findChild<QCheckBox*>("movingCheckBox")->setChecked(true);
  // The count changes at once, with no second press of Compare.
  EXPECT_EQ(tree->topLevelItem(2)->text(0), "Changed (2)");

  compare->findChild<QLineEdit*>("filterEdit")->setText("EXAMPLE");
  // The filter ignores case and looks at the values: it finds example.org in the contact row and
  // nothing in the uptime row, hence 1 of 2.
  EXPECT_EQ(tree->topLevelItem(2)->text(0), "Changed (1 of 2)");
  fake_->csv_path = dir_.filePath("diff.csv");
  QTest::mouseClick(compare->findChild<QPushButton*>("exportCsvButton"), Qt::LeftButton);
  QFile csv(*fake_->csv_path);
  ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
  // The export follows the filter: the uptime row and the objects found in one file only are
  // missing, and lines end in CRLF.
  EXPECT_EQ(csv.readAll().toStdString(),
            "change,object,oid,first,second\r\n"
            "changed,SNMPv2-MIB::sysContact.0,1.3.6.1.2.1.1.4.0,ops@example.org,new@example.org\r\n");

  // The latest walk against a file: no walk yet is said plainly.
  QTest::mouseClick(compare->findChild<QPushButton*>("secondLastWalkButton"), Qt::LeftButton);
  EXPECT_FALSE(compare->compare());
  // The list was still empty after the comparison above, so this one warning belongs to the
  // missing walk.
  ASSERT_EQ(fake_->warnings.size(), 1u);
  EXPECT_EQ(fake_->warnings[0], "No walk has run in this window yet.");
  compare->close();
}

// One Compare window, over the main window: Enter in a path compares, the
// columns share the width by their texts so that the second value is in view
// beside a long first one, and Escape closes it.
TEST_F(SnapshotWindowTest, OneCompareWindowKeysAndColumnsThatShareTheWidth) {
  const QString a = write("a.snmprec", "1.3.6.1.2.1.1.4.0|4|" + std::string(300, 'x') + "\n");
  const QString b = write("b.snmprec", "1.3.6.1.2.1.1.4.0|4|second-value\n");
  // Counts visible windows only, since a closed one can stay among the top-level widgets until it
  // is deleted.
  const auto compare_windows = [] {
    QList<app::CompareWindow*> found;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* c = qobject_cast<app::CompareWindow*>(w); c != nullptr && c->isVisible()) found << c;
    return found;
  };
  auto* action = window_->findChild<QAction*>(QStringLiteral("compareSnapshotsAction"));
  action->trigger();
  // The second trigger must reuse the window that the first one opened.
  action->trigger();
  ASSERT_EQ(compare_windows().size(), 1);
  // Becomes null if the window is deleted on closing, so the wait after Escape can test it without
  // touching freed memory.
  QPointer<app::CompareWindow> compare = compare_windows().front();
  // Over the main window, on its screen.
  EXPECT_TRUE(window_->frameGeometry().contains(compare->frameGeometry().center()));
  EXPECT_TRUE(window_->screen()->availableGeometry().contains(compare->frameGeometry()));

  compare->set_file(1, b);
  auto* first = compare->findChild<QLineEdit*>("firstFileEdit");
  first->setText(a);
  QTest::keyClick(first, Qt::Key_Return);
  ASSERT_TRUE(fake_->warnings.empty());
  QTreeWidget* tree = compare->tree();
  ASSERT_EQ(tree->topLevelItem(2)->childCount(), 1);
  const QTreeWidgetItem* row = tree->topLevelItem(2)->child(0);
  EXPECT_EQ(row->text(3), "second-value");
  // Every column starts in view and the second value is shown whole.
  for (int column = 0; column < 4; ++column)
    EXPECT_LT(tree->header()->sectionViewportPosition(column), tree->viewport()->width()) << column;
  EXPECT_GE(tree->header()->sectionViewportPosition(3) + tree->columnWidth(3), 0);
  // The column's left edge plus the pixel width of the text must not pass the right edge of the
  // view, so the text is readable without scrolling.
  EXPECT_LE(tree->header()->sectionViewportPosition(3) + tree->fontMetrics().horizontalAdvance("second-value"),
            tree->viewport()->width());
  // The 300-character value may not take the width it would need: in a view 900 pixels wide its
  // column stays under 600.
  EXPECT_LT(tree->columnWidth(2), tree->viewport()->width() * 2 / 3);
  // The same when the window is made wider or narrower.
  compare->resize(compare->width() - 200, compare->height());
  // Lets the resize reach the tree and its columns before they are measured again.
  QApplication::processEvents();
  EXPECT_LE(tree->header()->sectionViewportPosition(3) + tree->fontMetrics().horizontalAdvance("second-value"),
            tree->viewport()->width());

  // Sent to the path field, so Escape has to work from inside a field too.
  QTest::keyClick(first, Qt::Key_Escape);
  EXPECT_TRUE(wait_for([&] { return compare.isNull() || !compare->isVisible(); }, 5000));
  EXPECT_TRUE(compare_windows().isEmpty());
  // Asked again, a window opens again.
  action->trigger();
  ASSERT_EQ(compare_windows().size(), 1);
  compare_windows().front()->close();
}

}  // namespace
}  // namespace apptest
