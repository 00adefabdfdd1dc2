// The settings file as the window reads and writes it: never a FIFO read nor
// anything but a file replaced, a link written through, and a file that cannot
// be read or written said once.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

#include "settings.h"
#include "window_fixture.h"

namespace {

// Runs the static app::Settings calls against a temporary folder and checks what ends up on disk,
// what is read back and what is warned about. SetUp leaves nothing at file_, so each test decides
// what stands there before its first Settings call: a link, nothing, a dangling link or a FIFO.
// Warnings reach warnings_ through a handler. Folder and handler belong to the whole process, so
// TearDown puts both back before the next test.
class SettingsFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    apptest::ensure_application();
    ASSERT_TRUE(dir_.isValid());
    app::Settings::set_folder(dir_.path());
    // The handler captures this, so TearDown has to clear it before the fixture is gone.
    app::Settings::set_warning_handler([this](const QString& m) { warnings_ << m; });
    // Tests place a link or a FIFO at file_ themselves, and neither call creates missing parent
    // folders.
    QDir(dir_.path()).mkpath(QCoreApplication::organizationName());
    file_ = app::Settings::file_path();
  }
  void TearDown() override {
    app::Settings::set_warning_handler({});
    // dir_ is deleted with the fixture; without this, later tests would use a folder that no
    // longer exists.
    app::Settings::set_folder(apptest::test_home() + QStringLiteral("/settings"));
  }
  static QByteArray content(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }

  QTemporaryDir dir_;
  QString file_;
  QStringList warnings_;
};

TEST_F(SettingsFileTest, WrittenAsQSettingsReadsItAndThroughALink) {
  const QString real = dir_.filePath(QStringLiteral("real.conf"));
  // Opening creates the empty link target, and the temporary closes it at the end of the
  // statement.
  QFile(real).open(QIODevice::WriteOnly);
  ASSERT_TRUE(QFile::link(real, file_));
  app::Settings::set_subtree_only(true);
  app::Settings::set_recent_devices({{"127.0.0.1", "161", "v2c", "", "", "", "", "1"}});
  // A save that renamed a new file over the path would leave a plain file here and real.conf
  // empty.
  EXPECT_TRUE(QFileInfo(file_).isSymLink());
  const QSettings back(real, QSettings::IniFormat);
  EXPECT_EQ(back.value(app::Settings::kSubtreeOnly).toBool(), true);
  // QSettings stores an array as a size key and entries numbered from 1.
  EXPECT_EQ(back.value(QStringLiteral("recentDevices/size")).toInt(), 1);
  EXPECT_EQ(back.value(QStringLiteral("recentDevices/1/address")).toString(), QStringLiteral("127.0.0.1"));
  // A change on disk (another window) is read back.
  {
    // The block matters: the destructor of other writes the change out before the reads below.
    QSettings other(real, QSettings::IniFormat);
    other.setValue(app::Settings::kSubtreeOnly, false);
  }
  EXPECT_FALSE(app::Settings::subtree_only());
  EXPECT_EQ(app::Settings::recent_devices().size(), 1);
  EXPECT_TRUE(warnings_.isEmpty()) << warnings_.join('\n').toStdString();
}

TEST_F(SettingsFileTest, TheNotificationsWindowsListeningPlaceKeepsItsKeys) {
  // Never set: the window's defaults.
  const app::Settings::Listening fallback{QStringLiteral("0.0.0.0"), 162, 10000};
  const app::Settings::Listening first = app::Settings::listening(fallback);
  EXPECT_EQ(first.address, fallback.address);
  EXPECT_EQ(first.port, 162);
  EXPECT_EQ(first.keep, 10000);
  app::Settings::set_listening({QStringLiteral("::1"), 1162, 500});
  // The fallback differs from the stored values in all three fields, so a match can only come from
  // what was set.
  const app::Settings::Listening back = app::Settings::listening(fallback);
  EXPECT_EQ(back.address, QStringLiteral("::1"));
  EXPECT_EQ(back.port, 1162);
  EXPECT_EQ(back.keep, 500);
  // Under the keys earlier versions wrote.
  const QSettings file(file_, QSettings::IniFormat);
  EXPECT_EQ(file.value(QStringLiteral("notifications/address")).toString(), QStringLiteral("::1"));
  EXPECT_EQ(file.value(QStringLiteral("notifications/port")).toInt(), 1162);
  EXPECT_EQ(file.value(QStringLiteral("notifications/keep")).toInt(), 500);
}

TEST_F(SettingsFileTest, AFileThatCannotBeWrittenIsSaidOnceAndTheValuesStay) {
  // A link into a folder that is gone.
  ASSERT_TRUE(QFile::link(dir_.filePath(QStringLiteral("gone/app.conf")), file_));
  app::Settings::set_subtree_only(true);
  app::Settings::set_names_in_lines(true);
  app::Settings::set_mib_panel_width(300);
  // Three setters ran against the same broken path, yet only the first failure is reported.
  ASSERT_EQ(warnings_.size(), 1);
  EXPECT_EQ(warnings_[0], QStringLiteral("The settings could not be saved to %1: No such file or directory. Changes "
                                         "are kept until the program ends.")
                              .arg(file_));
  EXPECT_TRUE(app::Settings::subtree_only());
  EXPECT_EQ(app::Settings::mib_panel_width(), 300);
  EXPECT_TRUE(QFileInfo(file_).isSymLink());
}

TEST_F(SettingsFileTest, AFifoIsNeitherWaitedOnNorReplaced) {
  // Nobody opens the other end, so a plain blocking open for reading would hang the test instead
  // of failing it.
  ASSERT_EQ(::mkfifo(QFile::encodeName(file_).constData(), 0600), 0);
  EXPECT_FALSE(app::Settings::subtree_only());  // at once, not waiting for a writer
  app::Settings::set_subtree_only(true);
  ASSERT_EQ(warnings_.size(), 1);  // the reading, not again for the writing
  EXPECT_EQ(warnings_[0], QStringLiteral("The settings could not be read from %1: a FIFO, not a file. The window "
                                         "starts as on a first start.")
                              .arg(file_));
  struct stat st {};
  // lstat looks at the entry itself, so a link put in its place would not pass for the FIFO.
  ASSERT_EQ(::lstat(QFile::encodeName(file_).constData(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

}  // namespace
