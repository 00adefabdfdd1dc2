// The Set window against snmpd: opened from Tools, from a result line and from
// the MIB panel; an enumeration, a text and BITS; the confirmation before
// anything is sent; the refusal of a read-only object (the agent's own
// counter of SetRequests shows that nothing reached it).
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QTreeView>

#include "agents.h"
#include "panes/output_panes.h"
#include "mib/load.h"
#include "mib/mib_panel.h"
#include "run/controls.h"
#include "run/run_control.h"
#include "set/set_dialog.h"
#include "window_fixture.h"

namespace apptest {
namespace {

// A value longer than any window is wide, without a space to wrap at.
constexpr const char* kLongValue =
    "0123456789abcdefghijklmnopqrstuvwxyz0123456789abcdefghijklmnopqrstuvwxyz0123456789abcdefghijklmnopqrstuvwxyz"
    "0123456789abcdefghijklmnopqrstuvwxyz0123456789abcdefghijklmnopqrstuvwxyz-the-end";

// One snmpd serves the whole suite while each test gets a new window, so a value set by one test
// is still there for the next. A test opens the Set window, waits in dialog_read() for the current
// value, presses setButton to reach the confirmation, and calls send(). It then checks the result
// with snmpget(), which asks the agent without going through the browser.
class SetDialogTest : public WindowTest {
 protected:
  static void SetUpTestSuite() {
    testsupport::SnmpdOptions options;
    options.writable_system = true;  // sysContact.0 writable; sysDescr.0 stays fixed
    // The override lines make the agent answer for the test MIB's objects: 20.1.0 starts as 1,
    // 20.3.0 as an empty string, which is BITS with no bit set, and both take a Set because of
    // -rw. 20.4.0 is only read. The community "private" is the one that may write.
    options.extra_config = {
        "rwcommunity private 127.0.0.1",
        "override -rw .1.3.6.1.4.1.99999.20.1.0 integer 1",
        "override -rw .1.3.6.1.4.1.99999.20.3.0 octet_str \"\"",
        "override .1.3.6.1.4.1.99999.20.4.0 octet_str \"" + std::string(kLongValue) + "\"",
    };
    agent_ = new testsupport::SnmpdAgent(options);
  }
  static void TearDownTestSuite() {
    // Stopped after the last test only, since the tests share it.
    delete agent_;
    agent_ = nullptr;
  }

  void SetUp() override {
    WindowTest::SetUp();
    mib::LoadOptions load;
    load.default_path = false;
    load.files = {BROWSER_SOURCE_DIR "/tests/support/mibs/BROWSER-SET-TEST-MIB.txt"};
    // Set before a test opens its window, because names such as BROWSER-SET-TEST-MIB::stStatus.0,
    // their labels and their access come from this store.
    window_->mibs().set_store(mib::load(load));
    edit(run::kAddress)->setText("127.0.0.1");
    edit(run::kPort)->setText(QString::number(agent_->port()));
    // The community with write access in the agent's configuration; snmpget() reads with "public"
    // instead.
    edit(run::kCommunity)->setText("private");
    edit(run::kTimeout)->setText("2");
  }

  // The Set window of `object`, from Tools > Set... with the OID field
  // holding it, once its current value has been read.
  app::SetDialog* open_from_tools(const QString& object) {
    edit(run::kOid)->setText(object);
    auto* action = window_->findChild<QAction*>("setAction");
    EXPECT_NE(action, nullptr);
    // ASSERT_NE cannot be used in a function that returns a value, so the failure is recorded
    // above and a null pointer goes back for the caller's own ASSERT_NE.
    if (action == nullptr) return nullptr;
    action->trigger();
    return dialog_read();
  }
  app::SetDialog* dialog_read() {
    auto* dialog = window_->findChild<app::SetDialog*>("setDialog");
    EXPECT_NE(dialog, nullptr);
    if (dialog == nullptr) return nullptr;
    // Reading may not have begun when the window appears, so the end of reading is not enough: the
    // field must also hold a text other than the "Waiting" placeholder. An object whose value
    // shows as an empty text would run into the time limit here.
    EXPECT_TRUE(wait_for([dialog] {
      const QString shown = dialog->findChild<QPlainTextEdit*>("currentValue")->toPlainText();
      return !dialog->reading() && !shown.isEmpty() && !shown.startsWith("Waiting");
    }));
    // The read is a run of the main window too, and it must be over before a test goes on to send
    // a Set.
    EXPECT_TRUE(wait_for([this] { return !window_->run_control().run_active(); }));
    return dialog;
  }

  template <typename T>
  static T* child(QWidget* dialog, const char* name) {
    // A missing child is reported by name, but the null pointer is still returned, so a caller
    // that uses it at once will crash after the message.
    auto* found = dialog->findChild<T*>(name);
    EXPECT_NE(found, nullptr) << name;
    return found;
  }
  static QString text_of(QWidget* dialog, const char* label) { return child<QLabel>(dialog, label)->text(); }
  static QString current_of(QWidget* dialog) { return child<QPlainTextEdit>(dialog, "currentValue")->toPlainText(); }
  // isVisible() also depends on the parents, so this is true only while the page is really on show
  // in an open window.
  static bool confirming(QWidget* dialog) { return child<QWidget>(dialog, "confirmPage")->isVisible(); }

  // Sends what the confirmation shows and waits for the run's end.
  void send(app::SetDialog* dialog) {
    // The QPointer turns null when the window is destroyed, which is how a sent Set is expected to
    // end. The caller's own pointer dangles after this, so tests must not use dialog again once
    // they have called send().
    QPointer<app::SetDialog> gone(dialog);
    QTest::mouseClick(child<QPushButton>(dialog, "sendButton"), Qt::LeftButton);
    ASSERT_TRUE(wait_for([&] { return gone.isNull() && idle(); }));
  }

  QStringList pane_lines() const {
    QStringList lines;
    auto* pane = window_->panes().pane(run::kSelectablePane);
    for (int i = 0; i < pane->count(); ++i) lines << pane->line(i);
    return lines;
  }

  static std::string snmpget(const std::string& oid) {
    // -On prints numeric OIDs, hence the leading dot in the expected texts. -r1 and -t2 allow one
    // retry and two seconds for each try.
    return testsupport::run_command({"snmpget", "-v2c", "-c", "public", "-On", "-r1", "-t2", agent_->address(), oid});
  }

  static testsupport::SnmpdAgent* agent_;
};
testsupport::SnmpdAgent* SetDialogTest::agent_ = nullptr;

// An enumeration: a list of its labels; the confirmation shows device,
// object, old and new value, Back sends nothing, Send sets it.
TEST_F(SetDialogTest, EnumerationWithItsConfirmation) {
  const QList<QAction*> bar = window_->menu_bar()->actions();
  ASSERT_GE(bar.size(), 2);
  // Tools is looked up from the end, as the last menu but one; the size check above keeps the
  // index from going below zero.
  EXPECT_EQ(bar[bar.size() - 2]->text(), "&Tools");
  EXPECT_EQ(bar.back()->text(), "&About");

  app::SetDialog* dialog = open_from_tools("BROWSER-SET-TEST-MIB::stStatus.0");
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(text_of(dialog, "objectLabel"), "BROWSER-SET-TEST-MIB::stStatus.0 (1.3.6.1.4.1.99999.20.1.0)");
  EXPECT_EQ(text_of(dialog, "syntaxLabel"), "INTEGER · read-write");
  // This expects the 1 from the agent's configuration, so no test that sets stStatus may run
  // before this one. In googletest's default order, that of definition, it comes first.
  EXPECT_EQ(current_of(dialog), "up(1)");
  auto* choice = child<QComboBox>(dialog, "valueChoice");
  ASSERT_TRUE(choice->isVisible());
  EXPECT_EQ(choice->count(), 3);
  EXPECT_EQ(choice->currentText(), "up(1)");
  choice->setCurrentText("down(2)");

  QTest::mouseClick(child<QPushButton>(dialog, "setButton"), Qt::LeftButton);
  ASSERT_TRUE(confirming(dialog));
  const QString port = QString::number(agent_->port());
  EXPECT_EQ(text_of(dialog, "confirmText"), "Send this Set to the device?\n\nDevice: 127.0.0.1 port " + port +
                                               ", v2c\nObject: BROWSER-SET-TEST-MIB::stStatus.0 "
                                               "(1.3.6.1.4.1.99999.20.1.0)\nOld value: up(1)\nNew value: down(2)");
  QTest::mouseClick(child<QPushButton>(dialog, "backButton"), Qt::LeftButton);
  EXPECT_FALSE(confirming(dialog));
  // Asked of the agent itself: going back from the confirmation must not have sent the new value.
  EXPECT_EQ(snmpget("1.3.6.1.4.1.99999.20.1.0"), ".1.3.6.1.4.1.99999.20.1.0 = INTEGER: 1\n");

  // The choice is not made again: "down(2)" must have survived the way back, or the agent would
  // not end up with 2 below.
  QTest::mouseClick(child<QPushButton>(dialog, "setButton"), Qt::LeftButton);
  ASSERT_TRUE(confirming(dialog));
  send(dialog);
  // The result line carries the number sent, not its label.
  EXPECT_TRUE(pane_lines().contains("Oid = 1.3.6.1.4.1.99999.20.1.0  Value = 2")) << pane_lines().join("\n").toStdString();
  EXPECT_EQ(snmpget("1.3.6.1.4.1.99999.20.1.0"), ".1.3.6.1.4.1.99999.20.1.0 = INTEGER: 2\n");
}

// A text, from a result line's context menu: the field starts from the
// current value.
TEST_F(SetDialogTest, TextFromAResultLine) {
  // Only the OID of this made-up line matters. "whatever" is not on the device, and the checks
  // below expect the value the Set window reads for itself.
  fill_panes({u"Oid = 1.3.6.1.2.1.1.4.0  Value = whatever", u"End of MIB Reached"});
  auto* pane = window_->panes().pane(run::kSelectablePane);
  // The event below goes to the window and not to the pane, so the current row and the focus say
  // which line is meant.
  pane->setCurrentRow(0);
  pane->setFocus();
  QContextMenuEvent right(QContextMenuEvent::Mouse, QPoint(5, 5), window_->mapToGlobal(QPoint(5, 5)));
  QApplication::sendEvent(window_.get(), &right);
  // The menu must be open and sendEvent() already back, which holds only if the menu is shown
  // without blocking; exec() would wait here for a choice.
  auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  ASSERT_NE(menu, nullptr);
  auto* set = menu->findChild<QAction*>("setLineAction");
  ASSERT_NE(set, nullptr);
  set->trigger();
  // trigger() runs the action but does not close the menu, and an open popup would keep taking the
  // mouse and keyboard input.
  menu->close();

  app::SetDialog* dialog = dialog_read();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(child<QLineEdit>(dialog, "objectField")->text(), "1.3.6.1.2.1.1.4.0");
  EXPECT_EQ(text_of(dialog, "objectLabel"), "SNMPv2-MIB::sysContact.0 (1.3.6.1.2.1.1.4.0)");
  EXPECT_EQ(text_of(dialog, "syntaxLabel"), "OCTET STRING (DisplayString), size 0..255 · read-write");
  auto* field = child<QLineEdit>(dialog, "valueField");
  ASSERT_TRUE(field->isVisible());
  const std::string before = snmpget("1.3.6.1.2.1.1.4.0");
  const QString current = current_of(dialog);
  // snmpget puts quotes around a text, so searching with them finds the whole value and not just a
  // part of it.
  EXPECT_NE(before.find("\"" + current.toStdString() + "\""), std::string::npos) << before;
  EXPECT_EQ(field->text(), current);
  field->setText("gui contact");
  QTest::mouseClick(child<QPushButton>(dialog, "setButton"), Qt::LeftButton);
  ASSERT_TRUE(confirming(dialog));
  EXPECT_TRUE(text_of(dialog, "confirmText").endsWith("\nOld value: " + current + "\nNew value: gui contact"));
  send(dialog);
  EXPECT_EQ(snmpget("1.3.6.1.2.1.1.4.0"), ".1.3.6.1.2.1.1.4.0 = STRING: \"gui contact\"\n");
}

// BITS, from the MIB panel's context menu: a check box a bit.
TEST_F(SetDialogTest, BitsFromTheMibPanel) {
  window_->menus().mib_tree->setChecked(true);
  app::MibPanel* panel = window_->mib_panel();
  // The tree must be laid out before visualRect() can give a usable position for its current row.
  ASSERT_TRUE(wait_for([panel] { return panel->tree_view()->isVisible(); }, 5000));
  // The OID is that of the object without an instance. The Set window must add the ".0" of a
  // scalar, as the check of objectField shows.
  ASSERT_TRUE(panel->reveal({1, 3, 6, 1, 4, 1, 99999, 20, 3}));
  QTreeView* tree = panel->tree_view();
  // The signal is sent directly in place of a right click, at the middle of the row that reveal()
  // made current.
  emit tree->customContextMenuRequested(tree->visualRect(tree->currentIndex()).center());
  auto* menu = panel->findChild<QMenu*>("mibMenu");
  ASSERT_NE(menu, nullptr);
  auto* set = menu->findChild<QAction*>("setMibAction");
  ASSERT_NE(set, nullptr);
  set->trigger();
  menu->close();

  app::SetDialog* dialog = dialog_read();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(child<QLineEdit>(dialog, "objectField")->text(), "BROWSER-SET-TEST-MIB::stFlags.0");
  EXPECT_EQ(current_of(dialog), "(no bit set)");
  ASSERT_TRUE(child<QWidget>(dialog, "bitsBox")->isVisible());
  for (const char* bit : {"bit_0", "bit_1", "bit_2", "bit_9"}) EXPECT_FALSE(child<QCheckBox>(dialog, bit)->isChecked());
  // BITS count from the highest bit of the first octet. Bit 0 is 0x80 in octet 0; bit 9 is the
  // second bit of octet 1, 0x40. The agent must therefore hold 80 40.
  child<QCheckBox>(dialog, "bit_0")->setChecked(true);
  child<QCheckBox>(dialog, "bit_9")->setChecked(true);
  QTest::mouseClick(child<QPushButton>(dialog, "setButton"), Qt::LeftButton);
  ASSERT_TRUE(confirming(dialog));
  EXPECT_TRUE(text_of(dialog, "confirmText").endsWith("\nNew value: red(0) alarm(9)"));
  send(dialog);
  EXPECT_EQ(snmpget("1.3.6.1.4.1.99999.20.3.0"), ".1.3.6.1.4.1.99999.20.3.0 = Hex-STRING: 80 40 \n");
}

// A read-only object is refused in the window and nothing reaches the agent;
// insisting sends it, and the device's refusal shows in the panes.
TEST_F(SetDialogTest, ReadOnlyObjectIsRefused) {
  // Reading the counter sends a Get, which does not change it, so the two texts differ only if a
  // SetRequest arrived in between.
  const auto set_requests = [] { return snmpget("1.3.6.1.2.1.11.17.0"); };  // snmpInSetRequests
  const std::string before = set_requests();
  app::SetDialog* dialog = open_from_tools("sysDescr.0");
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(current_of(dialog), testsupport::SnmpdAgent::kSysDescr);
  child<QLineEdit>(dialog, "valueField")->setText("changed");
  QTest::mouseClick(child<QPushButton>(dialog, "setButton"), Qt::LeftButton);
  EXPECT_FALSE(confirming(dialog));
  EXPECT_TRUE(text_of(dialog, "problemLabel").startsWith("SNMPv2-MIB::sysDescr.0 is read-only\nNothing was sent."));
  // The same count proves that the refusal came from the window and not from the agent.
  EXPECT_EQ(set_requests(), before);

  child<QCheckBox>(dialog, "insistBox")->setChecked(true);
  QTest::mouseClick(child<QPushButton>(dialog, "setButton"), Qt::LeftButton);
  ASSERT_TRUE(confirming(dialog));
  // Insisting does not hide the objection: the confirmation repeats it before anything goes out.
  EXPECT_TRUE(text_of(dialog, "confirmText").endsWith("it is sent anyway:\nSNMPv2-MIB::sysDescr.0 is read-only"));
  send(dialog);
  EXPECT_TRUE(pane_lines().contains("Error Status = notWritable, Error Index = 1, Oid = 1.3.6.1.2.1.1.1.0"))
      << pane_lines().join("\n").toStdString();
  // The counter has moved, so this time the request did reach the agent, and notWritable is the
  // agent's own answer.
  EXPECT_NE(set_requests(), before);
}

// The refusal is shown whole (the window grows for it), a long current value
// wraps and scrolls inside the window, and "i INTEGER" chosen for an
// enumeration takes any number, sent once the operator insists.
TEST_F(SetDialogTest, MessagesWrapValuesScrollAndAnEnumerationTakesANumber) {
  app::SetDialog* dialog = open_from_tools("1.3.6.1.4.1.99999.20.4.0");
  ASSERT_NE(dialog, nullptr);
  auto* value = child<QPlainTextEdit>(dialog, "currentValue");
  EXPECT_EQ(value->toPlainText(), kLongValue);
  // The field's rectangle is mapped into the window's coordinates, so this fails if any edge of it
  // is cut off.
  EXPECT_TRUE(dialog->rect().contains(QRect(value->mapTo(dialog, QPoint()), value->size())));
  // The value is 188 characters without a space; a window that grew to fit it on one line would be
  // far wider.
  EXPECT_LE(dialog->width(), 1000);
  // Lets pending layout work finish, so that the height measured next is the final one.
  QApplication::processEvents();
  // Wrapped to three lines, the rest a scroll away.
  EXPECT_GE(value->height(), 3 * value->fontMetrics().lineSpacing());
  // The next window is looked up by the same object name, and findChild() could otherwise return
  // this one.
  delete dialog;

  dialog = open_from_tools("BROWSER-SET-TEST-MIB::stStatus.0");
  ASSERT_NE(dialog, nullptr);
  auto* type = child<QComboBox>(dialog, "typeBox");
  // Chosen by the type's stored letter, not by the text shown in the list. The label list then
  // gives way to a plain field.
  type->setCurrentIndex(type->findData("i"));
  auto* field = child<QLineEdit>(dialog, "valueField");
  ASSERT_TRUE(field->isVisible());
  EXPECT_FALSE(child<QComboBox>(dialog, "valueChoice")->isVisible());
  // The current value ("up(1)", or what an earlier test set), as a number.
  EXPECT_EQ("(" + field->text() + ")", current_of(dialog).mid(current_of(dialog).indexOf('(')));
  // 9 is none of the three labels of stStatus, so the MIB check must hold it back until insistBox
  // is set.
  field->setText("9");
  QTest::mouseClick(child<QPushButton>(dialog, "setButton"), Qt::LeftButton);
  ASSERT_FALSE(confirming(dialog));
  QApplication::processEvents();
  auto* problem = child<QLabel>(dialog, "problemLabel");
  EXPECT_TRUE(problem->text().contains("Nothing was sent.")) << problem->text().toStdString();
  // heightForWidth() is the height the wrapped text needs at this width; a smaller label would cut
  // off its last lines.
  EXPECT_GE(problem->height(), problem->heightForWidth(problem->width()));
  EXPECT_TRUE(dialog->rect().contains(QRect(problem->mapTo(dialog, QPoint()), problem->size())));
  child<QCheckBox>(dialog, "insistBox")->setChecked(true);
  QTest::mouseClick(child<QPushButton>(dialog, "setButton"), Qt::LeftButton);
  ASSERT_TRUE(confirming(dialog));
  send(dialog);
  // The 9 stays in the shared agent, so a test that expects another value of stStatus has to run
  // earlier or set it first.
  EXPECT_EQ(snmpget("1.3.6.1.4.1.99999.20.1.0"), ".1.3.6.1.4.1.99999.20.1.0 = INTEGER: 9\n");
}

}  // namespace
}  // namespace apptest
