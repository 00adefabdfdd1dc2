// The main window's controls: defaults, texts, tab order, version switching,
// the numeric guards, refused settings, Escape and resizing.
#include <atomic>
#include <thread>

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QMenu>
#include <QSplitter>
#include <QThread>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QContextMenuEvent>
#include <functional>
#include <QTest>

#include "run/controls.h"
#include "run/run_control.h"
#include "find/find_bar.h"
#include "form/template_placer.h"
#include "panes/status_line.h"
#include "texts.h"
#include "dialog_units.h"
#include "mib/mib_panel.h"
#include "ops/worker.h"
#include "run/testing.h"
#include "up_down.h"
#include "window_fixture.h"

namespace apptest {
namespace {

// Entries come out in index order, so one list comparison checks the texts, their order and that
// nothing was added. An empty box gives an empty list.
QStringList items(QComboBox* box) {
  QStringList out;
  for (int i = 0; i < box->count(); ++i) out << box->itemText(i);
  return out;
}

// qobject_cast gives null for a widget of another class, and the callers use the result unchecked.
// They must pass the up-down's own number, such as kPortUpDown, not the number of the field beside
// it, kPort.
app::UpDown* up_down(QWidget* w) { return qobject_cast<app::UpDown*>(w); }

TEST_F(WindowTest, EveryControlHasANameOfItsOwn) {
  // Each control run control names is one widget of the window, found by a
  // name that says what it is, and no other widget of the window has that name.
  const int numbers[] = {
      run::kSaveToFile,        run::kAddress,           run::kPortUpDown,    run::kPort,
      run::kVersion,           run::kCommunity,         run::kAuthPassword,  run::kPrivPassword,
      run::kContext,           run::kTimeout,           run::kTimeoutUpDown, run::kOid,
      run::kLineEditor,        run::kSelectablePane,    run::kAuthProtocol,  run::kAuthUser,
      run::kPrivProtocol,      run::kAuthProtocolLabel, run::kAuthUserLabel, run::kAuthPasswordLabel,
      run::kPrivProtocolLabel, run::kPrivPasswordLabel, run::kCommunityLabel, run::kRequestTypeLabel,
      run::kRequestType,       run::kRunningPane,       run::kStart,         run::kStop,
      run::kClear,             run::kSubtreeOnly,       run::kMaxRepetitions, run::kFastWalk,
  };
  QStringList names;
  for (int number : numbers) {
    const QString name = app::control_name(number);
    ASSERT_FALSE(name.isEmpty()) << number;
    names << name;
    // The search goes through the whole tree below the window, nested widgets included, and
    // matches the full name. The size is asserted before front() is used, because front() on an
    // empty list is undefined.
    const QList<QWidget*> found = window_->findChildren<QWidget*>(name);
    ASSERT_EQ(found.size(), 1) << name.toStdString();
    EXPECT_EQ(found.front(), window_->control(number)) << name.toStdString();
  }
  // removeDuplicates() returns how many entries it took out, so 0 means that no two numbers share
  // a name.
  EXPECT_EQ(names.removeDuplicates(), 0);
  // The loop would accept other spellings as long as they are distinct and agree with the window.
  // These two lines pin the literal names.
  EXPECT_EQ(control(run::kAddress)->objectName(), "addressField");
  EXPECT_EQ(control(run::kStart)->objectName(), "startButton");
}

// Nothing is set before the checks: they read the window as the fixture hands it over. Other tests
// here build on these defaults, for example on Walk being the request type already chosen.
TEST_F(WindowTest, StartsWithTheDefaults) {
  EXPECT_EQ(QApplication::focusWidget(), control(run::kAddress));
  EXPECT_EQ(list(run::kVersion)->currentText(), "v2c");
  EXPECT_EQ(list(run::kRequestType)->currentText(), "Walk");
  EXPECT_EQ(list(run::kAuthProtocol)->currentText(), "MD5");
  EXPECT_EQ(list(run::kPrivProtocol)->currentText(), "None");
  EXPECT_EQ(edit(run::kPort)->text(), "161");
  EXPECT_EQ(edit(run::kTimeout)->text(), "1");
  EXPECT_EQ(up_down(control(run::kPortUpDown))->position(), 161);
  EXPECT_EQ(up_down(control(run::kTimeoutUpDown))->position(), 1);
  EXPECT_EQ(up_down(control(run::kPortUpDown))->highest(), 65535);
  EXPECT_EQ(up_down(control(run::kTimeoutUpDown))->highest(), 200);
  for (int number : {run::kAddress, run::kCommunity, run::kContext, run::kAuthUser, run::kOid})
    EXPECT_TRUE(edit(number)->text().isEmpty()) << number;
  EXPECT_TRUE(control(run::kStart)->isVisible());
  EXPECT_FALSE(control(run::kStop)->isVisible());
  EXPECT_FALSE(control(run::kLineEditor)->isVisible());
  EXPECT_TRUE(control(run::kSelectablePane)->isVisible());
  EXPECT_FALSE(control(run::kRunningPane)->isVisible());
  EXPECT_EQ(window_->windowTitle(), app::kProductTitle);
  // The icon comes from the compiled-in PNGs: a small pixmap must really be there.
  EXPECT_FALSE(window_->windowIcon().pixmap(16, 16).isNull());
  // Centred on its screen (its top-left corner kept on a screen too narrow
  // for it), with a minimize box, a maximize box and a close box.
  const QRect room = window_->screen()->availableGeometry();
  EXPECT_TRUE(room.contains(window_->frameGeometry().topLeft()));
  // Vertical centring can be checked only when the framed window is lower than the usable screen.
  // geometry() leaves the frame out and center() rounds to whole pixels, so a distance of up to 4
  // pixels passes.
  if (window_->frameGeometry().height() < room.height()) {
    EXPECT_LE(std::abs(window_->geometry().center().y() - room.center().y()), 4);
  }
  EXPECT_TRUE(window_->windowFlags() & Qt::WindowMinimizeButtonHint);
  EXPECT_TRUE(window_->windowFlags() & Qt::WindowCloseButtonHint);
  EXPECT_TRUE(window_->windowFlags() & Qt::WindowMaximizeButtonHint);
  // The drop-downs File, Edit, View, MIB and Tools, then "About", a command
  // and not a drop-down; each with its Alt mnemonic.
  const QList<QAction*> bar = window_->menu_bar()->actions();
  ASSERT_EQ(bar.size(), 6);
  const char* titles[] = {"&File", "&Edit", "&View", "&MIB", "&Tools", "&About"};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(bar[i]->text(), titles[i]);
    // Indexes 0 to 4 must own a drop-down, and index 5, About, must have none. Comparing the two
    // booleans checks both directions in one line.
    EXPECT_EQ(bar[i]->menu() != nullptr, i < 5) << i;
  }
  QStringList file;
  for (QAction* action : window_->menus().file->actions())
    if (!action->isSeparator()) file << action->text();
  EXPECT_EQ(file, (QStringList{"&Save to File…", "&Recent Devices", "&Devices...", "Save as De&vice...",
                               "Credential Se&ts...", "Save Walk as S&napshot...", "&Open Snapshot...",
                               "&Compare...", "&Quit"}));
  QStringList edit;
  // Separators are kept here, unlike in the File list above, and show up as the empty string
  // before "Go to &OID Field". Moving a separator in the Edit menu therefore fails this test,
  // while moving one in the File menu does not.
  for (QAction* action : window_->menus().edit->actions()) edit << action->text();
  EXPECT_EQ(edit, (QStringList{"&Find…", "Find &Next", "Find &Previous", "", "Go to &OID Field"}));
  EXPECT_EQ(window_->menus().go_to_oid->shortcut(), QKeySequence(Qt::Key_F6));
  // Subtree only: off on a first start.
  EXPECT_FALSE(qobject_cast<QCheckBox*>(control(run::kSubtreeOnly))->isChecked());
}

TEST_F(WindowTest, ShowsTheTextsOfItsLabelsButtonsAndLists) {
  QStringList labels;
  // findChildren also returns hidden and disabled labels, so the texts of the security fields are
  // collected although v2c is selected and those fields are disabled.
  for (QLabel* label : window_->findChildren<QLabel*>()) {
    // The status line has no text of its own (mib_panel_test.cpp); the find bar's are its own (find_test.cpp).
    if (label == by_name<app::StatusLine>("statusLine") || window_->find_bar()->isAncestorOf(label)) continue;
    if (label->objectName() == "snapshotNotice") continue;  // only while a snapshot is the target
    labels << label->text();
    // Whole, in whatever font the desktop gives.
    EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->width()) << label->text().toStdString();
  }
  for (const char* text : {"Device IP/Port", "SNMP Version", "Community String", "Context:", "Authetication Protocol",
                           "Authentication Username", "Authentication Password", "Privacy Protocol",
                           "Privacy Password", "Timeout", "sec", "Request Type", "OID", "Max Reps"})
    EXPECT_TRUE(labels.contains(QString::fromUtf8(text))) << text;
  // The loop above looks for 14 different texts. With exactly 14 labels collected, none can be
  // extra or doubled, so a new label in the form needs both its text in the list and a new count
  // here.
  EXPECT_EQ(labels.size(), 14);
  EXPECT_EQ(button(run::kSaveToFile)->text(), "Save to File");
  EXPECT_EQ(button(run::kClear)->text(), "Clear");
  EXPECT_EQ(button(run::kStart)->text(), "Start");
  EXPECT_EQ(button(run::kStop)->text(), "Stop");
  // The order matters beyond this test: others choose by index, where 0 is v2c, 1 is v3 and 2 is
  // v1. Likewise index 0 of the request types has to stay Get.
  EXPECT_EQ(items(list(run::kVersion)), QStringList({"v2c", "v3", "v1"}));
  EXPECT_EQ(items(list(run::kAuthProtocol)), QStringList({"MD5", "SHA1", "HMAC128SHA224", "HMAC192SHA256",
                                                          "HMAC256SHA384", "HMAC384SHA512", "None"}));
  EXPECT_EQ(items(list(run::kPrivProtocol)),
            QStringList({"None", "DES", "3DES", "IDEA", "AES128", "AES192", "AES256", "AES192B", "AES256B"}));
  EXPECT_EQ(items(list(run::kRequestType)), QStringList({"Get", "GetNext", "GetBulk", "Walk"}));
  for (int number : {run::kCommunity, run::kAuthPassword, run::kPrivPassword})
    EXPECT_EQ(edit(number)->echoMode(), QLineEdit::Password) << number;
  EXPECT_EQ(qobject_cast<app::ResultPane*>(control(run::kSelectablePane))->selectionMode(),
            QAbstractItemView::ExtendedSelection);
  EXPECT_EQ(qobject_cast<app::ResultPane*>(control(run::kRunningPane))->selectionMode(),
            QAbstractItemView::SingleSelection);
  // The pairs that share a rectangle.
  EXPECT_EQ(control(run::kSelectablePane)->geometry(), control(run::kRunningPane)->geometry());
}

TEST_F(WindowTest, TabOrderFollowsTheTemplate) {
  // No version opens the community field and the security fields together, and Tab skips disabled
  // widgets. Enabling both groups by hand lets one pass visit the whole order.
  window_->set_control_enabled(run::kCommunity, true);
  for (int number : {run::kAuthProtocol, run::kAuthUser, run::kAuthPassword, run::kPrivProtocol, run::kPrivPassword})
    window_->set_control_enabled(number, true);
  const int expected[] = {run::kAddress,      run::kPort,         run::kVersion,  run::kCommunity,
                          run::kContext,      run::kAuthProtocol, run::kAuthUser, run::kAuthPassword,
                          run::kPrivProtocol, run::kPrivPassword, run::kTimeout,  run::kRequestType,
                          run::kSubtreeOnly,  run::kOid,          run::kMaxRepetitions, run::kFastWalk,
                          run::kSaveToFile,   run::kClear,
                          run::kSelectablePane, run::kStart};
  control(run::kAddress)->setFocus();
  // The address field has the focus already, so the loop starts at 1 and presses Tab 19 times for
  // the 20 entries. The key goes to whichever widget has the focus at that moment, so one wrong
  // stop shifts those after it: read the first failure.
  for (std::size_t i = 1; i < std::size(expected); ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), control(expected[i])) << "stop " << i;
  }
}

TEST_F(WindowTest, VersionSwitchesTheCommunityAndSecurityFields) {
  const int v3_only[] = {run::kAuthProtocolLabel, run::kAuthProtocol, run::kAuthUserLabel,    run::kAuthUser,
                         run::kAuthPasswordLabel, run::kAuthPassword, run::kPrivProtocolLabel, run::kPrivProtocol,
                         run::kPrivPasswordLabel, run::kPrivPassword};
  // One arrow key moves the list by one entry, so neighbouring cases must be one index apart. From
  // the default 0 the path is 1, 2, 1, 0, 1, which reaches v3 from both sides. A jump from 0 to 2
  // would stop at the assertion on the index.
  struct Case {
    int index;
    bool v3;
  };
  // v2c, v3, v1: SNMPv1 takes the community as SNMPv2c does.
  for (const Case c : {Case{1, true}, Case{2, false}, Case{1, true}, Case{0, false}, Case{1, true}}) {
    QComboBox* version = list(run::kVersion);
    version->setFocus();
    // Choose with the keyboard, as an operator would.
    QTest::keyClick(version, c.index > version->currentIndex() ? Qt::Key_Down : Qt::Key_Up);
    ASSERT_EQ(version->currentIndex(), c.index);
    for (int number : v3_only) EXPECT_EQ(control(number)->isEnabled(), c.v3) << number;
    EXPECT_EQ(control(run::kCommunityLabel)->isEnabled(), !c.v3);
    EXPECT_EQ(control(run::kCommunity)->isEnabled(), !c.v3);
    // The context field belongs to neither group and has to stay open whichever version is chosen.
    EXPECT_TRUE(control(run::kContext)->isEnabled());
  }
}

TEST_F(WindowTest, GuardsHoldThePortAndTimeoutInTheirBounds) {
  // The text is typed key by key; text is what the field then shows and position what its up-down
  // holds. Typing "250" passes 2 and 25 untouched, and the last key makes 250, above 200, so both
  // become 200. The two can differ: an emptied port field stays empty while the position is 1, and
  // "161abc" is left as typed with position 161.
  struct Case {
    int field;
    int up_down;
    const char* typed;
    const char* text;
    int position;
  };
  const Case cases[] = {
      {run::kTimeout, run::kTimeoutUpDown, "250", "200", 200}, {run::kTimeout, run::kTimeoutUpDown, "0", "1", 1},
      {run::kTimeout, run::kTimeoutUpDown, "37", "37", 37},    {run::kTimeout, run::kTimeoutUpDown, "", "", 1},
      {run::kPort, run::kPortUpDown, "70000", "65535", 65535}, {run::kPort, run::kPortUpDown, "0", "1", 1},
      {run::kPort, run::kPortUpDown, "1161", "1161", 1161},    {run::kPort, run::kPortUpDown, "65535", "65535", 65535},
      {run::kPort, run::kPortUpDown, "", "", 1},               {run::kPort, run::kPortUpDown, "-5", "1", 1},
      {run::kPort, run::kPortUpDown, "161abc", "161abc", 161},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    QLineEdit* field = edit(c.field);
    field->setFocus();
    // Clearing must leave the field empty, as the two cases with nothing typed confirm. Were the
    // lower bound written in at once, "37" typed next would land beside a 1 already there.
    field->clear();
    QTest::keyClicks(field, QString::fromUtf8(c.typed));
    EXPECT_EQ(field->text(), QString::fromUtf8(c.text));
    EXPECT_EQ(up_down(control(c.up_down))->position(), c.position);
  }
}

TEST_F(WindowTest, TimeoutTakesTypedDigitsOnlyAndArrowsStep) {
  QLineEdit* timeout = edit(run::kTimeout);
  timeout->setFocus();
  timeout->clear();
  // The letter and the space are dropped as they are typed, which leaves "12". The port field
  // differs: in the table above it keeps "161abc".
  QTest::keyClicks(timeout, "1x2 ");
  EXPECT_EQ(timeout->text(), "12");
  QTest::keyClick(timeout, Qt::Key_Up);
  EXPECT_EQ(timeout->text(), "13");
  // A click on the up-down's lower arrow steps down and writes the buddy.
  QWidget* arrows = control(run::kTimeoutUpDown);
  // The click lands in the middle of the width and 3 pixels above the bottom edge, well inside the
  // lower arrow.
  QTest::mouseClick(arrows, Qt::LeftButton, {}, QPoint(arrows->width() / 2, arrows->height() - 3));
  EXPECT_EQ(timeout->text(), "12");
  // The port field takes any character; its arrows step too, up to the bound.
  QLineEdit* port = edit(run::kPort);
  port->setFocus();
  port->clear();
  QTest::keyClicks(port, "65534");
  QTest::keyClick(port, Qt::Key_Up);
  // The first press goes from 65534 to 65535; the second has nowhere to go and must neither wrap
  // round nor pass the bound.
  QTest::keyClick(port, Qt::Key_Up);
  EXPECT_EQ(port->text(), "65535");
}

TEST_F(WindowTest, RefusedSettingsShowTheirWarningsInOrderAndLeaveTheWindowIdle) {
  // Three numbers instead of four make the address invalid. The cleared port adds no warning of
  // its own, which the exact comparison below also checks.
  edit(run::kAddress)->setText("10.0.0");
  edit(run::kPort)->clear();
  list(run::kRequestType)->setCurrentIndex(0);  // Get, with no OID
  QTest::mouseClick(button(run::kStart), Qt::LeftButton);
  // The fixture's dialogs record warnings in a vector, so this comparison fixes their number and
  // their order. Both faults are reported from one press of Start: the checks go on after the
  // first refusal.
  EXPECT_EQ(dialogs_->warnings, (std::vector<QString>{"IP address is not valid!", "Missed OID value!"}));
  for (QWidget* owner : dialogs_->owners) EXPECT_EQ(owner, window_.get());
  EXPECT_FALSE(window_->run_control().run_active());
  EXPECT_TRUE(control(run::kStart)->isVisible());
  EXPECT_TRUE(control(run::kStart)->isEnabled());
  EXPECT_FALSE(control(run::kStop)->isVisible());
  for (int number : {run::kAddress, run::kPort, run::kVersion, run::kCommunity, run::kOid, run::kSaveToFile})
    EXPECT_TRUE(control(number)->isEnabled()) << number;
  EXPECT_FALSE(control(run::kAuthUser)->isEnabled());

  // The recorder goes on appending, so without this the next comparison would find the first two
  // warnings again in front of the new ones. With v3 chosen the user name is checked as well, and
  // its warning comes last.
  dialogs_->warnings.clear();
  list(run::kVersion)->setCurrentIndex(1);
  QTest::mouseClick(button(run::kStart), Qt::LeftButton);
  EXPECT_EQ(dialogs_->warnings, (std::vector<QString>{"IP address is not valid!", "Missed OID value!",
                                                      "Missed Authentication Username value!"}));
  EXPECT_TRUE(control(run::kAuthUser)->isEnabled());
  EXPECT_FALSE(control(run::kCommunity)->isEnabled());
}

TEST_F(WindowTest, FieldsOtherThanTheOidAndAddressStopTakingInputAt79Units) {
  // The 100 characters are well over the limit, so the last 21 must be refused and the first 79
  // kept.
  const QString typed(100, QLatin1Char('7'));
  // The community field is open in v2c, the security fields in v3.
  for (int version : {0, 1}) {
    list(run::kVersion)->setCurrentIndex(version);
    // A disabled field takes no keys, so each version is tested with the fields it opens:
    // community and context at index 0, the user name and the two passwords at index 1.
    const std::vector<int> fields = version == 0
                                        ? std::vector<int>{run::kCommunity, run::kContext}
                                        : std::vector<int>{run::kAuthUser, run::kAuthPassword, run::kPrivPassword};
    for (int number : fields) {
      SCOPED_TRACE(number);
      edit(number)->clear();
      QTest::keyClicks(edit(number), typed);
      EXPECT_EQ(edit(number)->text(), typed.left(79));
      EXPECT_EQ(window_->read_text(number), typed.left(79).toStdU16String());
    }
  }
  // A host name of 253 bytes fits the address field, read whole.
  const QString name = QString(63, QLatin1Char('a')) + u'.' + QString(63, QLatin1Char('b')) + u'.' +
                       QString(63, QLatin1Char('c')) + u'.' + QString(61, QLatin1Char('d'));
  // The name has labels of 63, 63, 63 and 61 characters and three dots, 253 together. setText()
  // also cuts at a field's maximum length, so reading the name back whole shows that the address
  // field is not held to 79.
  edit(run::kAddress)->setText(name);
  EXPECT_EQ(window_->read_text(run::kAddress), name.toStdU16String());
  // The guarded number fields have the same limit.
  EXPECT_EQ(edit(run::kPort)->maxLength(), 79);
  EXPECT_EQ(edit(run::kTimeout)->maxLength(), 79);
  // Index -1 means that no entry is selected. read_text() must then give an empty text.
  list(run::kRequestType)->setCurrentIndex(-1);
  EXPECT_EQ(window_->read_text(run::kRequestType), u"");
}

TEST_F(WindowTest, OidFieldTakesAndYieldsALongOidWhole) {
  // The start is 18 characters long and each round adds 11, so after 35 rounds the text has 403.
  // That is far beyond the 79 of the other fields, and 4294967295 is the largest value an OID's
  // 32-bit number can have.
  QString oid = QStringLiteral(".1.3.6.1.4.1.99999");
  while (oid.size() < 400) oid += QStringLiteral(".4294967295");
  QTest::keyClicks(edit(run::kOid), oid);
  EXPECT_EQ(edit(run::kOid)->text(), oid);
  EXPECT_EQ(window_->read_text(run::kOid), oid.toStdU16String());
}

TEST_F(WindowTest, MistypedOidIsRefusedAfterWhereTheMissingOneWouldShow) {
  edit(run::kAddress)->setText("10.0.0");
  list(run::kRequestType)->setCurrentText("Walk");
  // Two dots in a row leave a number out of the middle. The text is not empty, so the warning
  // differs from the one for a missing OID but takes the same place, after the address. The bad
  // address stays in the field throughout so that its warning shows the order.
  edit(run::kOid)->setText("1.3..6.1");
  QTest::mouseClick(button(run::kStart), Qt::LeftButton);
  EXPECT_EQ(dialogs_->warnings, (std::vector<QString>{"IP address is not valid!", "OID value is not valid!"}));
  EXPECT_FALSE(window_->run_control().run_active());
  EXPECT_TRUE(control(run::kStart)->isVisible());
  EXPECT_TRUE(control(run::kOid)->isEnabled());

  dialogs_->warnings.clear();
  list(run::kVersion)->setCurrentIndex(1);
  list(run::kRequestType)->setCurrentText("Get");
  // Here the last part is a letter. In v3 the OID warning must stand between the address warning
  // and the one for the user name.
  edit(run::kOid)->setText("1.3.6.1.2.1.x");
  QTest::mouseClick(button(run::kStart), Qt::LeftButton);
  EXPECT_EQ(dialogs_->warnings, (std::vector<QString>{"IP address is not valid!", "OID value is not valid!",
                                                      "Missed Authentication Username value!"}));
}

TEST_F(WindowTest, WorkerOperationsRunOnTheGuiThreadUntilTheWindowCloses) {
  // The pointer is used again after close(). That works here because close() leaves the window
  // object alive: window_ still owns it.
  run::WindowOps* ops = &window_->run_control().window();
  ASSERT_NE(ops, nullptr);
  auto from_worker = [ops] {
    // -1 means the function was not run, 0 that it ran on another thread, 1 that it ran on the GUI
    // thread. The worker's answer is kept apart from it, so a refused call can be told from one
    // run in the wrong place.
    std::atomic<int> ran_on_gui{-1};
    std::atomic<bool> answer{false}, done{false};
    std::thread worker([&] {
      answer = ops->on_window_thread([&] { ran_on_gui = QThread::currentThread() == qApp->thread(); });
      done = true;
    });
    // The wait keeps handling events, which the GUI thread must do to run what the worker hands
    // over. Joining straight away would block that thread while the worker waits for it. The
    // lambdas refer to locals of this function, so the worker has to be joined before it returns.
    EXPECT_TRUE(QTest::qWaitFor([&] { return done.load(); }, 30000));
    worker.join();
    return std::pair<bool, int>(answer.load(), ran_on_gui.load());
  };
  EXPECT_EQ(from_worker(), std::make_pair(true, 1));
  window_->close();
  // After the window has closed the call must return false without running the function, so that a
  // worker still busy is neither left waiting nor let into the window. The count of a pane then
  // reads 0.
  EXPECT_EQ(from_worker(), std::make_pair(false, -1));
  EXPECT_EQ(ops->pane_count(run::kSelectablePane), 0);
}

// The keys an operator expects, each case from a fresh state: a key in a
// widget, then what must hold.
TEST_F(WindowTest, KeysDoWhatTheyDoInEveryWindow) {
  // The steps and their checks are stored as functions and run later, one case after another. They
  // share one window, and between them only the clipboard is emptied, so texts and focus carry
  // over. The case that closes the window has to stay last.
  struct Case {
    const char* name;
    std::function<void()> keys;
    std::function<void()> check;
  };
  auto* oid = edit(run::kOid);
  auto* port = edit(run::kPort);
  auto* pane = qobject_cast<app::ResultPane*>(control(run::kSelectablePane));
  const Case cases[] = {
      {"Escape in a field leaves the window open",
       [&] { QTest::keyClick(oid, Qt::Key_Escape); },
       [&] { EXPECT_TRUE(window_->isVisible()); }},
      {"Escape closes the line view, and only it",
       [&] {
         fill_panes({u"a line to read"});
         pane->setCurrentRow(pane->count() - 1);
         // Emitting the signal does what activating the row would do: it opens the line view on
         // that row. The assertion after it makes sure there is something for Escape to close.
         emit pane->row_activated(pane->currentRow());
         ASSERT_TRUE(control(run::kLineEditor)->isVisible());
         QTest::keyClick(control(run::kLineEditor), Qt::Key_Escape);
       },
       [&] {
         EXPECT_FALSE(control(run::kLineEditor)->isVisible());
         EXPECT_TRUE(window_->isVisible());
         EXPECT_EQ(QApplication::focusWidget(), pane);
       }},
      {"Ctrl+A then typing replaces the port",
       [&] {
         port->setFocus();
         QTest::keyClick(port, Qt::Key_A, Qt::ControlModifier);
         QTest::keyClicks(port, "16161");
       },
       [&] { EXPECT_EQ(port->text(), "16161"); }},
      {"Ctrl+A and Ctrl+C copy the OID field",
       [&] {
         oid->setText("1.3.6.1.2.1.1");
         oid->setFocus();
         // With nothing selected beforehand, the copied text can only come from what Ctrl+A
         // selected.
         oid->deselect();
         QTest::keyClick(oid, Qt::Key_A, Qt::ControlModifier);
         QTest::keyClick(oid, Qt::Key_C, Qt::ControlModifier);
       },
       [&] { EXPECT_EQ(QApplication::clipboard()->text(), "1.3.6.1.2.1.1"); }},
      {"Ctrl+X, Ctrl+V and Ctrl+Z edit the OID field",
       [&] {
         oid->setText("1.3.6");
         oid->setFocus();
         // The first two characters, "1.", are cut from "1.3.6", leaving "3.6". Pasted at the end
         // they give "3.61.", and one Ctrl+Z must take back the paste alone, leaving "3.6" and not
         // the text before the cut.
         oid->setSelection(0, 2);
         QTest::keyClick(oid, Qt::Key_X, Qt::ControlModifier);
         oid->end(false);
         QTest::keyClick(oid, Qt::Key_V, Qt::ControlModifier);
         EXPECT_EQ(oid->text(), "3.61.");
         QTest::keyClick(oid, Qt::Key_Z, Qt::ControlModifier);
       },
       [&] { EXPECT_EQ(oid->text(), "3.6"); }},
      {"Ctrl+C in the line view copies from the line",
       [&] {
         fill_panes({u"Oid = 1.3.6.1.2.1.1.5.0  Value = host-1"});
         pane->setCurrentRow(pane->count() - 1);
         emit pane->row_activated(pane->currentRow());
         auto* view = edit(run::kLineEditor);
         // "Oid = " takes 6 characters and the OID after it 17, so the selection covers exactly
         // the OID. Changing the line above means changing these two numbers.
         view->setSelection(6, 17);
         QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
       },
       [&] { EXPECT_EQ(QApplication::clipboard()->text(), "1.3.6.1.2.1.1.5.0"); }},
      {"Alt+F opens the File menu",
       [&] { QTest::keyClick(oid, Qt::Key_F, Qt::AltModifier); },
       [&] {
         EXPECT_TRUE(wait_for([&] { return QApplication::activePopupWidget() == window_->menus().file; }, 5000));
         // The menu is closed again so that it is not still open when the next case sends its key.
         if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
       }},
      {"Ctrl+Q closes the window",
       [&] { QTest::keyClick(oid, Qt::Key_Q, Qt::ControlModifier); },
       [&] { EXPECT_FALSE(window_->isVisible()); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Without this a copy that did nothing could pass on text left by an earlier case.
    QApplication::clipboard()->clear();
    c.keys();
    c.check();
  }
}

TEST_F(WindowTest, EnterInAnInputFieldStartsTheRequest) {
  for (int number : {run::kOid, run::kAddress, run::kTimeout, run::kRequestType, run::kSubtreeOnly}) {
    SCOPED_TRACE(number);
    std::atomic<bool> ran{false};
    // The walk function below captures nothing, so it reaches this round's flag through a static
    // pointer, which a lambda may use without a capture. The pointer is set again in each round
    // because ran is a new local each time.
    static std::atomic<bool>* flag = nullptr;
    flag = &ran;
    // The other entries keep their defaults; replacing walk is enough because Walk is the request
    // type at start-up. The OID is left empty: a walk is expected to start without one, while Get
    // is refused.
    run::WorkerTable table = run::default_worker_table();
    table.walk = [](std::string, std::string, std::string, std::string, std::string, ops::AppendOutput append,
                    ops::FinishRun finish, std::u16string) {
      *flag = true;
      append(u"ran");
      // The run ends through this call. Without it idle() would not become true and the wait below
      // would run out.
      finish(u"");
    };
    window_->run_control().set_worker_table_for_testing(table);
    edit(run::kAddress)->setText("127.0.0.1");
    edit(run::kCommunity)->setText("public");
    control(number)->setFocus();
    QTest::keyClick(control(number), Qt::Key_Return);
    // The flag is set while the run is still going on, so both conditions are needed: the table
    // must not be put back, nor ran go out of scope, before the run is over.
    ASSERT_TRUE(wait_for([&] { return ran.load() && idle(); }));
    window_->run_control().reset_worker_table_for_testing();
  }
  // Not from the line view, the find field or a button other than Start.
  fill_panes({u"a"});
  auto* pane = qobject_cast<app::ResultPane*>(control(run::kSelectablePane));
  pane->setCurrentRow(0);
  emit pane->row_activated(pane->currentRow());
  // A very short run could be over before run_active() is read. Comparing the line count as well
  // would show the lines it had added.
  const int before = pane->count();
  QTest::keyClick(control(run::kLineEditor), Qt::Key_Return);
  window_->find_bar()->open();
  QTest::keyClick(window_->find_bar()->field(), Qt::Key_Return);
  EXPECT_FALSE(window_->run_control().run_active());
  EXPECT_EQ(pane->count(), before);
}

// After a run the focus is where it was before Start (not in the MIB panel's
// search, which the disabled fields hand it to); F6 (Edit > Go to OID Field)
// selects the OID to type over; typing right after Ctrl+T searches the panel.
TEST_F(WindowTest, FocusComesBackAfterARunAndKeysLeadToTheOidAndTheSearch) {
  window_->menus().mib_tree->trigger();
  ASSERT_TRUE(wait_for([&] { return window_->mib_panel() && window_->mib_panel()->isVisible(); }, 5000));
  auto* oid = edit(run::kOid);
  oid->setText("1.3.6.1.2.1.1");
  // The cast gives the braced list one element type; a QLineEdit* beside QWidget* values would not
  // let the compiler deduce it.
  for (QWidget* field : {static_cast<QWidget*>(oid), control(run::kRequestType), control(run::kPort)}) {
    SCOPED_TRACE(field->objectName().toStdString());
    field->setFocus();
    run_fake_worker(u"a line\n", field);
    EXPECT_TRUE(wait_for([&] { return QApplication::focusWidget() == field; }, 5000))
        << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "none");
  }
  // Start pressed with the mouse: the focus goes back to Start.
  run_fake_worker(u"a line\n");
  EXPECT_TRUE(wait_for([&] { return QApplication::focusWidget() == control(run::kStart); }, 5000));

  // After the last run the focus is on Start. Moving it to the address field gives F6 a known
  // place to leave, and the OID field must then take the focus with its whole text selected, so
  // that typing replaces the old OID instead of adding to it.
  control(run::kAddress)->setFocus();
  QTest::keyClick(control(run::kAddress), Qt::Key_F6);
  EXPECT_EQ(QApplication::focusWidget(), oid);
  EXPECT_EQ(oid->selectedText(), "1.3.6.1.2.1.1");
  QTest::keyClicks(oid, "1.3.6.1.2.1.2");
  EXPECT_EQ(oid->text(), "1.3.6.1.2.1.2");

  // Ctrl+T closes the panel (the focus stays in the dialog), and opens it
  // again with its search ready for what is typed next.
  window_->mib_panel()->search_field()->setFocus();
  QTest::keyClick(window_->mib_panel()->search_field(), Qt::Key_T, Qt::ControlModifier);
  ASSERT_TRUE(wait_for([&] { return !window_->mib_panel()->isVisible(); }, 5000));
  EXPECT_TRUE(by_name("clientArea")->isAncestorOf(QApplication::focusWidget()));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_T, Qt::ControlModifier);
  ASSERT_TRUE(wait_for([&] { return window_->mib_panel()->isVisible(); }, 5000));
  // The keys go to whatever has the focus, and the test does not set it after reopening the panel.
  // The text arrives in the search field only if opening the panel moved the focus there.
  QTest::keyClicks(QApplication::focusWidget(), "ifdescr");
  EXPECT_EQ(window_->mib_panel()->search_field()->text(), "ifdescr");
}

// At its start-up size everything stands where the template puts it; larger,
// the panes take the extra width and height and what is under them moves down.
TEST_F(WindowTest, PanesTakeWhatTheWindowGrows) {
  // The positions below are in dialog units, which this object turns into pixels for the font in
  // use. The expected rectangles therefore follow the desktop's font instead of being fixed in
  // pixels.
  const app::DialogUnits du(control(run::kAddress)->font());
  const QRect at_start = control(run::kSelectablePane)->geometry();
  EXPECT_EQ(at_start, du.rect(301, 37, 266, 269));
  const QRect save = control(run::kSaveToFile)->geometry();
  EXPECT_EQ(save, du.rect(300, 308, 68, 14));
  const QRect status = by_name<app::StatusLine>("statusLine")->geometry();
  const QRect oid = control(run::kOid)->geometry();
  const QSize start = window_->size();

  window_->resize(start.width() + 300, start.height() + 200);
  ASSERT_TRUE(wait_for([&] { return control(run::kSelectablePane)->width() == at_start.width() + 300; }, 5000));
  // adjusted() moves the right edge by 300 and the bottom by 200 and leaves the top-left corner
  // alone: the pane grows in place. The button below uses translated() instead, because it must
  // move down by 200 without changing its size.
  EXPECT_EQ(control(run::kSelectablePane)->geometry(), at_start.adjusted(0, 0, 300, 200));
  EXPECT_EQ(control(run::kRunningPane)->geometry(), control(run::kSelectablePane)->geometry());
  EXPECT_EQ(control(run::kSaveToFile)->geometry(), save.translated(0, 200));
  EXPECT_EQ(control(run::kClear)->y(), save.y() + 200);
  EXPECT_EQ(by_name<app::StatusLine>("statusLine")->geometry(), QRect(status.x(), status.y() + 200, status.width() + 300, status.height()));
  EXPECT_EQ(control(run::kOid)->geometry(), oid);
  // Every control stays inside the window.
  for (QWidget* widget : by_name("clientArea")->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (widget->isHidden()) continue;
    EXPECT_TRUE(by_name("clientArea")->rect().contains(widget->geometry())) << widget->objectName().toStdString();
  }

  // Back at the start-up size, back in place.
  window_->resize(start);
  // Going back must give the first rectangles exactly. A layout that added up differences from one
  // resize to the next could drift here.
  ASSERT_TRUE(wait_for([&] { return control(run::kSelectablePane)->geometry() == at_start; }, 5000));
  EXPECT_EQ(control(run::kSaveToFile)->geometry(), save);

  // Never below 650 x 585, nor so small that a control is cut off.
  window_->resize(300, 200);
  EXPECT_GE(window_->width(), 650);
  EXPECT_GE(window_->height(), 585);
  EXPECT_EQ(window_->size(), window_->minimumSize());
  // Pending layout work is done first, so the positions read below belong to the small size.
  QApplication::processEvents();
  const QRect inside = window_->rect();
  for (QWidget* widget : by_name("clientArea")->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (widget->isHidden()) continue;
    // A child's geometry is relative to its parent, the client area. Here it is mapped to the
    // window's coordinates, because the question is whether the window itself cuts the control
    // off; the earlier loop compared within the client area.
    const QRect at(widget->mapTo(window_.get(), QPoint()), widget->size());
    EXPECT_TRUE(inside.contains(at)) << widget->objectName().toStdString();
  }
}

// The window's size and the MIB panel's width, as the operator left them,
// are there again at the next start.
TEST_F(WindowTest, RemembersItsSizeAndTheMibPanelsWidth) {
  window_->resize(window_->width() + 200, window_->height() + 100);
  const QSize grown = window_->size();
  ASSERT_TRUE(wait_for([&] { return window_->size() == grown; }, 5000));
  window_->menus().mib_tree->setChecked(true);
  ASSERT_TRUE(wait_for([&] { return window_->mib_panel() && window_->mib_panel()->isVisible(); }, 5000));
  QSplitter* splitter = by_name<QSplitter>("mibSplitter");
  // Dragged narrower than it opened, as far as the dialog lets it.
  const int narrower = window_->mib_panel()->width() - 40;
  // A splitter shares out the difference when the sizes do not add up to its width, and the panel
  // would miss its target. So the second part gets what is left: with a splitter of 1000, a handle
  // of 5 and a panel going from 300 to 260, that is 735.
  splitter->setSizes({narrower, splitter->width() - narrower - splitter->handleWidth()});
  ASSERT_TRUE(wait_for([&] { return window_->mib_panel()->width() == narrower; }, 5000));
  // The size is taken after the panel has been opened and dragged, so any effect of that on the
  // window is part of what must come back.
  const QSize size = window_->size();
  window_->close();

  // The new window is built before the assignment destroys the old one. Whatever its constructor
  // reads must therefore have been stored by the time close() returned; saving in the destructor
  // would be too late for it.
  window_ = std::make_unique<app::MainWindow>(dialogs_);
  window_->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
  EXPECT_TRUE(wait_for([&] { return window_->size() == size; }, 5000));
  window_->menus().mib_tree->setChecked(true);
  EXPECT_TRUE(wait_for([&] { return window_->mib_panel() && window_->mib_panel()->width() == narrower; }, 5000));
}

// A line longer than the pane scrolls into view sideways; the status line
// marks a cut text and hands out the whole of it.
TEST_F(WindowTest, LongLinesScrollSidewaysAndTheStatusLineCutsNothingSilently) {
  auto* pane = qobject_cast<app::ResultPane*>(control(run::kSelectablePane));
  // The long line stands between two short ones, so its width must count although it is neither
  // the first nor the last.
  fill_panes({u"short", u"Oid = 1.3.6.1.4.1.99999" + std::u16string(200, u'7') + u"  Value = the end", u"x"});
  QApplication::processEvents();
  QScrollBar* bar = pane->horizontalScrollBar();
  ASSERT_TRUE(wait_for([&] { return bar->maximum() > 0; }, 5000));
  const int widest = pane->fontMetrics().horizontalAdvance(pane->line(1));
  EXPECT_GE(bar->maximum() + pane->viewport()->width(), widest);
  bar->setValue(bar->maximum());
  // The end of the long line is drawn in view.
  const QRect row = pane->visualRect(pane->index_of(1));
  // visualRect() is in viewport coordinates, already shifted left by the scrolling, and right() is
  // one less than x plus width, hence the 1. In the same example the row has to reach 1700 - 1100
  // = 600, the viewport's right edge.
  EXPECT_GE(row.right() + 1, widest - bar->maximum());

  auto* status = by_name<app::StatusLine>("statusLine");
  const QString whole = QStringLiteral("SNMPv3: ") + QString(300, QLatin1Char('w')) + QStringLiteral(" the end");
  window_->show_failure_reason(whole);
  // text() and the tooltip keep the full message; the cut applies to shown_lines(), the lines as
  // displayed. Copying must likewise give the full message.
  EXPECT_EQ(status->text(), whole);
  EXPECT_EQ(status->toolTip(), whole);
  // Three lines at most, the last one cut.
  const QStringList shown = status->shown_lines();
  ASSERT_EQ(shown.size(), app::StatusLine::kMaxLines);
  // 0x2026 is the ellipsis character, the mark that tells the reader there is more text than
  // shown.
  EXPECT_TRUE(shown.back().endsWith(QChar(0x2026)));
  for (const QString& line : shown)
    EXPECT_LE(status->fontMetrics().horizontalAdvance(line), status->contentsRect().width()) << line.toStdString();
  EXPECT_GE(status->contentsRect().height(), app::StatusLine::kMaxLines * status->fontMetrics().lineSpacing());
  QApplication::clipboard()->clear();
  status->copy_text();
  EXPECT_EQ(QApplication::clipboard()->text(), whole);
  // Its context menu offers the copy.
  QContextMenuEvent menu_event(QContextMenuEvent::Mouse, QPoint(2, 2), status->mapToGlobal(QPoint(2, 2)));
  // sendEvent() returns after the event has been handled, so the menu has to be open by then
  // without blocking. A menu run in its own event loop would hold the test at this line.
  QApplication::sendEvent(status, &menu_event);
  auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->objectName(), "statusLineMenu");
  menu->close();
}

}  // namespace
}  // namespace apptest
