// The file dialogs open where the latest one was left, and Save Walk as
// Snapshot's name says the device and the time.
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "file_dialogs.h"
#include "window_fixture.h"

namespace apptest {
namespace {

class FileDialogsTest : public WindowTest {};

TEST_F(FileDialogsTest, TheNextDialogOpensWhereTheLatestWasLeft) {
  QTemporaryDir dir;
  ASSERT_TRUE(QDir(dir.path()).mkpath("saved"));
  const QString saved = QDir(dir.path()).filePath("saved");
  EXPECT_EQ(app::dialog_folder(), QDir::currentPath());  // none yet
  app::remember_dialog_folder(QDir(saved).filePath("walk.txt"));
  EXPECT_EQ(app::dialog_folder(), saved);
  app::remember_dialog_folder(dir.path());  // a folder chosen as such
  EXPECT_EQ(app::dialog_folder(), dir.path());
  app::remember_dialog_folder(QDir(saved).filePath("walk.txt"));

  // A real dialog opens there with the name suggested; the folder it is
  // left in is the next one's.
  QString opened_in;
  QString suggested;
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    opened_in = dialog->directory().absolutePath();
    suggested = dialog->selectedFiles().value(0);
    dialog->setDirectory(dir.path());
    dialog->selectFile(QDir(dir.path()).filePath("out.csv"));
    QMetaObject::invokeMethod(dialog, "accept");
  });
  const std::optional<QString> path =
      app::save_file_dialog(window_.get(), "Export CSV", "table.csv", "CSV (*.csv)", QFileDialog::DontUseNativeDialog);
  EXPECT_EQ(opened_in, saved);
  EXPECT_EQ(suggested, QDir(saved).filePath("table.csv"));
  ASSERT_TRUE(path.has_value());
  EXPECT_EQ(*path, QDir(dir.path()).filePath("out.csv"));
  EXPECT_EQ(app::dialog_folder(), dir.path());

  // A remembered folder that is gone: the working folder again.
  app::remember_dialog_folder(QDir(dir.path()).filePath("gone/x.txt"));
  EXPECT_EQ(app::dialog_folder(), QDir::currentPath());
}

TEST(SnapshotFileName, TheDeviceAndTheTime) {
  const QDateTime when(QDate(2026, 12, 16), QTime(10, 0, 1));
  EXPECT_EQ(app::snapshot_file_name("192.0.2.7", "161", when), "192.0.2.7-20261216-100001.snmprec");
  EXPECT_EQ(app::snapshot_file_name("127.0.0.1", "1161", when), "127.0.0.1_1161-20261216-100001.snmprec");
  EXPECT_EQ(app::snapshot_file_name(" a/b:c ", "161", when), "a_b_c-20261216-100001.snmprec");
  EXPECT_EQ(app::snapshot_file_name("", "161", when), "walk-20261216-100001.snmprec");
  // Names and IPv6 addresses: the host alone, the address's own port winning.
  EXPECT_EQ(app::snapshot_file_name("core-sw1.example.net", "161", when), "core-sw1.example.net-20261216-100001.snmprec");
  EXPECT_EQ(app::snapshot_file_name("udp6:[2001:db8::7]:1161", "161", when),
            "2001_db8__7_1161-20261216-100001.snmprec");
  EXPECT_EQ(app::snapshot_file_name("fe80::1%eth0", "161", when), "fe80__1_eth0-20261216-100001.snmprec");
}

}  // namespace
}  // namespace apptest
