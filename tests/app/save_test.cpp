// Save to File: the bytes written, the overwrite question, failures, and the
// real boxes and save dialog.
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "dialogs.h"
#include "panes/output_panes.h"
#include "run/controls.h"
#include "save_file.h"
#include "texts.h"
#include "window_fixture.h"

namespace apptest {
namespace {

// A file that cannot be opened gives "<missing>", while an existing empty one gives an empty
// array, so a comparison tells "never written" from "written empty".
QByteArray read_file(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return "<missing>";
  return file.readAll();
}

// Both sides are compared as hex, so a failure prints the exact bytes. No lines at all give no
// bytes, but one empty line still gives its CR LF.
TEST(EncodeLines, OneBytePerCharacterAndCrLfAfterEachLine) {
  struct Case {
    std::vector<std::u16string> lines;
    QByteArray bytes;
  };
  // U+00E9 and U+00FF fit in one byte and come out as e9 and ff. U+1F600 takes two UTF-16 units
  // yet gives a single "?", and so does a surrogate without its partner.
  const Case cases[] = {
      {{u"a", u"b"}, QByteArray::fromHex("610d0a620d0a")},
      {{}, QByteArray()},
      {{u""}, QByteArray::fromHex("0d0a")},
      {{u"\u00e9\u00ff"}, QByteArray::fromHex("e9ff0d0a")},
      // Above U+00FF: one "?" per character, a surrogate pair being one character.
      {{u"x\u20acy\U0001F600z"}, QByteArray("x?y?z\r\n")},
      {{u"lone \xd800!"}, QByteArray("lone ?!\r\n")},
  };
  for (const Case& c : cases) EXPECT_EQ(app::encode_lines(c.lines).toHex(), c.bytes.toHex());
}

class SaveTest : public WindowTest {
 protected:
  // The name has to be in place before the click, because the window asks the test's dialogs for
  // it while handling the click. The tests look at the file right after this returns, with no
  // wait, so saving must finish within the click.
  void save_to(const QString& path) {
    dialogs_->file_name = path;
    QTest::mouseClick(button(run::kSaveToFile), Qt::LeftButton);
  }
  // Each test has a folder of its own, so listing it shows what that test's saves left there.
  QTemporaryDir dir_;
};

TEST_F(SaveTest, WritesTheLastRunsLinesExactly) {
  run_fake_worker(u"a\nb\n");
  const QString path = dir_.filePath("two.txt");
  save_to(path);
  // "a" is 61 and "b" is 62, each followed by 0d 0a; the line feeds of the run itself are not
  // copied as they are.
  EXPECT_EQ(read_file(path).toHex(), "610d0a620d0a");
  // The path is new, so there is nothing to ask about.
  EXPECT_EQ(dialogs_->overwrite_questions, 0);
  EXPECT_EQ(dialogs_->owners.at(0), window_.get());
  EXPECT_TRUE(dialogs_->warnings.empty());
}

TEST_F(SaveTest, AnEmptyStoreGivesAnEmptyFile) {
  run_fake_worker(u"");
  const QString path = dir_.filePath("empty.txt");
  // The file starts with content, so a size of 0 proves that the save emptied it. With a new path,
  // a save that wrote nothing at all would be harder to tell apart.
  QFile old(path);
  ASSERT_TRUE(old.open(QIODevice::WriteOnly));
  old.write("old content");
  old.close();
  save_to(path);
  EXPECT_EQ(dialogs_->overwrite_questions, 1);
  EXPECT_EQ(QFileInfo(path).size(), 0);
}

TEST_F(SaveTest, NoToTheOverwriteQuestionLeavesTheFileUnchanged) {
  run_fake_worker(u"new\n");
  const QString path = dir_.filePath("kept.txt");
  QFile old(path);
  ASSERT_TRUE(old.open(QIODevice::WriteOnly));
  old.write("old content");
  old.close();
  dialogs_->overwrite_answer = false;
  save_to(path);
  EXPECT_EQ(dialogs_->overwrite_questions, 1);
  EXPECT_EQ(read_file(path), "old content");
  // The second save differs only in the answer, which shows that the "no" alone kept the old
  // content.
  dialogs_->overwrite_answer = true;
  save_to(path);
  EXPECT_EQ(read_file(path), "new\r\n");
}

TEST_F(SaveTest, CancelTouchesNothingAndANameWithoutExtensionIsKept) {
  run_fake_worker(u"x\n");
  // No file name stands for a cancelled save dialog.
  dialogs_->file_name.reset();
  QTest::mouseClick(button(run::kSaveToFile), Qt::LeftButton);
  EXPECT_TRUE(QDir(dir_.path()).isEmpty());
  save_to(dir_.filePath("out"));
  // The folder's listing is compared as a whole: an added ".txt" would change the name and fail
  // here.
  EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files), QStringList({"out"}));
}

TEST_F(SaveTest, AfterClearTheFileStillHoldsTheLastRun) {
  run_fake_worker(u"first\nsecond\n");
  QTest::mouseClick(button(run::kClear), Qt::LeftButton);
  // The pane must really be empty first; otherwise the save below would not show that the lines
  // come from the stored run and not from the pane.
  ASSERT_EQ(window_->panes().count(run::kSelectablePane), 0);
  const QString path = dir_.filePath("after_clear.txt");
  save_to(path);
  EXPECT_EQ(read_file(path), "first\r\nsecond\r\n");
}

TEST_F(SaveTest, AnUnwritableTargetIsReportedAndLeavesNothingBehind) {
  run_fake_worker(u"line\n");
  // A folder without write permission (the super-user may write anyway), and a
  // "folder" that is a plain file, which no one can write into.
  QDir(dir_.path()).mkdir("locked");
  const QString locked = dir_.filePath("locked");
  // 0555 leaves reading and entering the folder but takes away writing, so no file can be created
  // in it.
  ASSERT_EQ(::chmod(QFile::encodeName(locked).constData(), 0555), 0);
  QFile plain(dir_.filePath("plain"));
  ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
  plain.close();
  // A path that goes through a plain file fails for every user, so this target is tested even when
  // the super-user runs the tests.
  QStringList targets = {dir_.filePath("plain/out.txt")};
  if (::geteuid() != 0) targets << locked + "/out.txt";
  for (const QString& target : targets) {
    SCOPED_TRACE(target.toStdString());
    // Cleared for each target, so that the one warning counted below belongs to this save.
    dialogs_->warnings.clear();
    save_to(target);
    ASSERT_EQ(dialogs_->warnings.size(), 1u);
    EXPECT_TRUE(dialogs_->warnings[0].contains(QDir::toNativeSeparators(target)));
  }
  EXPECT_TRUE(QDir(locked).isEmpty());
  EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files), QStringList({"plain"}));
  ::chmod(QFile::encodeName(locked).constData(), 0755);
}

// A device is written in place and says what happened; a link writes the
// file it names and stays a link.
TEST_F(SaveTest, ADeviceIsWrittenInPlaceAndALinkWritesItsFile) {
  run_fake_worker(u"line\n");
  // /dev/full can be opened, but each write to it fails for lack of space. The failure therefore
  // comes from writing and not from opening, and the system's own words must reach the warning.
  save_to(QStringLiteral("/dev/full"));
  ASSERT_EQ(dialogs_->warnings.size(), 1u);
  EXPECT_TRUE(dialogs_->warnings[0].contains(QStringLiteral("No space left on device"))) << dialogs_->warnings[0].toStdString();
  // A save that wrote a new file and renamed it over the target would leave a regular file in the
  // device's place.
  EXPECT_FALSE(QFileInfo(QStringLiteral("/dev/full")).isFile());
  dialogs_->warnings.clear();
  const QString target = dir_.filePath("target.txt");
  const QString link = dir_.filePath("link.txt");
  QFile old(target);
  ASSERT_TRUE(old.open(QIODevice::WriteOnly));
  old.close();
  ASSERT_TRUE(QFile::link(target, link));
  save_to(link);
  EXPECT_TRUE(dialogs_->warnings.empty());
  // Renaming a new file over the link would replace the link itself and leave its target empty;
  // both checks together rule that out.
  EXPECT_TRUE(QFileInfo(link).isSymLink());
  EXPECT_EQ(read_file(target), "line\r\n");
}

// The real boxes: inspected and answered while they are open.
template <typename Box>
void when_open(const std::function<void(Box*)>& act) {
  // Call this before the call that opens the box: that call blocks in an event loop of its own,
  // and the timer ticks inside it. The timer has no parent and deletes itself once the box is
  // found. It holds act by value because this function has returned by the first tick.
  auto* timer = new QTimer;
  timer->setInterval(10);
  QObject::connect(timer, &QTimer::timeout, [timer, act] {
    // Until a modal widget of the wanted type is open the cast gives null, and the next tick tries
    // again.
    if (auto* box = qobject_cast<Box*>(QApplication::activeModalWidget())) {
      // Stopped before act runs, so that act cannot be called a second time if it lets events
      // through.
      timer->stop();
      timer->deleteLater();
      act(box);
    }
  });
  timer->start();
}

TEST(QtDialogs, WarningAndOverwriteBoxesHaveTheirCaptionsTextsAndButtons) {
  // These tests do without the window fixture, and a QWidget needs the application object to exist
  // first.
  ensure_application();
  QWidget owner;
  auto dialogs = app::make_qt_dialogs();

  QString title, text;
  QMessageBox::Icon icon{};
  QMessageBox::StandardButtons buttons;
  Qt::TextFormat format{};
  // The properties are copied while the box is open, since it need not exist any more once the
  // call that showed it returns.
  auto inspect = [&](QMessageBox* box) {
    title = box->windowTitle();
    text = box->text();
    icon = box->icon();
    buttons = box->standardButtons();
    format = box->textFormat();
  };
  when_open<QMessageBox>([&](QMessageBox* box) {
    inspect(box);
    box->button(QMessageBox::Ok)->click();
  });
  dialogs->warn(&owner, "<b>IP address is not valid!</b>");
  EXPECT_EQ(title, "Warning");
  EXPECT_EQ(text, "<b>IP address is not valid!</b>");
  // The text holds tags on purpose: as plain text they are shown as typed, not turned into bold
  // type.
  EXPECT_EQ(format, Qt::PlainText);
  EXPECT_EQ(icon, QMessageBox::NoIcon);
  EXPECT_EQ(buttons, QMessageBox::Ok);

  // Both buttons are tried, so an answer that is always true or always false fails one of the
  // rounds.
  for (const auto answer : {QMessageBox::Yes, QMessageBox::No}) {
    when_open<QMessageBox>([&](QMessageBox* box) {
      inspect(box);
      box->button(answer)->click();
    });
    EXPECT_EQ(dialogs->confirm_overwrite(&owner), answer == QMessageBox::Yes);
    EXPECT_EQ(title, "Save - Brellix SNMP Browser v1.3");
    EXPECT_EQ(text, "The file already exists. \nDo you want to overwrite it?");
    EXPECT_EQ(icon, QMessageBox::Question);
    EXPECT_EQ(buttons, QMessageBox::Yes | QMessageBox::No);
  }
}

TEST(QtDialogs, SaveDialogOffersTxtAndTheDefaultNameWithoutItsOwnOverwritePrompt) {
  ensure_application();
  QWidget owner;
  auto dialogs = app::make_qt_dialogs();
  QStringList filters, selected;
  QString suffix;
  bool no_prompt = false;
  QFileDialog::AcceptMode mode{};
  when_open<QFileDialog>([&](QFileDialog* dialog) {
    filters = dialog->nameFilters();
    selected = dialog->selectedFiles();
    suffix = dialog->defaultSuffix();
    no_prompt = dialog->testOption(QFileDialog::DontConfirmOverwrite);
    mode = dialog->acceptMode();
    dialog->reject();
  });
  // Rejecting the dialog must give no name at all, which is the cancel case of the save tests
  // above.
  EXPECT_EQ(dialogs->save_file_name(&owner), std::nullopt);
  EXPECT_EQ(filters, QStringList({"txt (*.txt)"}));
  ASSERT_EQ(selected.size(), 1);
  EXPECT_TRUE(selected[0].endsWith("/snmp_log.txt"));
  // With a default suffix Qt would add an extension to a name typed without one.
  EXPECT_TRUE(suffix.isEmpty());
  // The dialog's own prompt is off because confirm_overwrite asks; with both, the user would be
  // asked twice.
  EXPECT_TRUE(no_prompt);
  EXPECT_EQ(mode, QFileDialog::AcceptSave);
}

}  // namespace
}  // namespace apptest
