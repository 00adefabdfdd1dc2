// The main window's controls: defaults, texts, tab order, version switching,
// the numeric guards, refused settings, Escape and resizing.
#include <atomic>
#include <thread>

#include <QAction>
#include <QThread>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include "run/controls.h"
#include "run/run_control.h"
#include "texts.h"
#include "up_down.h"
#include "window_fixture.h"

namespace apptest {
namespace {

QStringList items(QComboBox* box) {
  QStringList out;
  for (int i = 0; i < box->count(); ++i) out << box->itemText(i);
  return out;
}

app::UpDown* up_down(QWidget* w) { return qobject_cast<app::UpDown*>(w); }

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
  // for it), with a minimize box and a close box, no maximize box.
  const QRect room = window_->screen()->availableGeometry();
  EXPECT_TRUE(room.contains(window_->frameGeometry().topLeft()));
  if (window_->frameGeometry().height() < room.height()) {
    EXPECT_LE(std::abs(window_->geometry().center().y() - room.center().y()), 4);
  }
  EXPECT_TRUE(window_->windowFlags() & Qt::WindowMinimizeButtonHint);
  EXPECT_TRUE(window_->windowFlags() & Qt::WindowCloseButtonHint);
  EXPECT_FALSE(window_->windowFlags() & Qt::WindowMaximizeButtonHint);
  // Four menu bar items: the "File", "MIB" and "Tools" drop-downs, then "About",
  // a command and not a drop-down.
  const QList<QAction*> bar = window_->menu_bar()->actions();
  ASSERT_EQ(bar.size(), 4);
  EXPECT_EQ(bar[0]->text(), "File");
  EXPECT_NE(bar[0]->menu(), nullptr);
  EXPECT_EQ(bar[1]->text(), "MIB");
  EXPECT_NE(bar[1]->menu(), nullptr);
  EXPECT_EQ(bar[2]->text(), "Tools");
  EXPECT_NE(bar[2]->menu(), nullptr);
  EXPECT_EQ(bar[3]->text(), "About");
  EXPECT_EQ(bar[3]->menu(), nullptr);
}

TEST_F(WindowTest, ShowsTheTextsOfItsLabelsButtonsAndLists) {
  QStringList labels;
  for (QLabel* label : window_->findChildren<QLabel*>()) {
    if (label == window_->status_line()) continue;  // no text of its own (mib_panel_test.cpp)
    if (label->objectName() == "snapshotNotice") continue;  // only while a snapshot is the target
    labels << label->text();
    // Whole, in whatever font the desktop gives.
    EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->width()) << label->text().toStdString();
  }
  for (const char* text : {"Device IP/Port", "SNMP Version", "Community String", "Context:", "Authetication Protocol",
                           "Authentication Username", "Authentication Password", "Privacy Protocol",
                           "Privacy Password", "Timeout", "sec", "Request Type", "OID"})
    EXPECT_TRUE(labels.contains(QString::fromUtf8(text))) << text;
  EXPECT_EQ(labels.size(), 13);
  EXPECT_EQ(button(run::kSaveToFile)->text(), "Save to File");
  EXPECT_EQ(button(run::kClear)->text(), "Clear");
  EXPECT_EQ(button(run::kStart)->text(), "Start");
  EXPECT_EQ(button(run::kStop)->text(), "Stop");
  EXPECT_EQ(items(list(run::kVersion)), QStringList({"v2c", "v3", "v1"}));
  EXPECT_EQ(items(list(run::kAuthProtocol)), QStringList({"MD5", "SHA1"}));
  EXPECT_EQ(items(list(run::kPrivProtocol)), QStringList({"None", "DES", "3DES", "AES128", "AES192", "AES256"}));
  EXPECT_EQ(items(list(run::kRequestType)), QStringList({"Get", "GetNext", "GetBulk", "Walk"}));
  for (int number : {run::kCommunity, run::kAuthPassword, run::kPrivPassword})
    EXPECT_EQ(edit(number)->echoMode(), QLineEdit::Password) << number;
  EXPECT_EQ(qobject_cast<QListWidget*>(control(run::kSelectablePane))->selectionMode(),
            QAbstractItemView::ExtendedSelection);
  EXPECT_EQ(qobject_cast<QListWidget*>(control(run::kRunningPane))->selectionMode(),
            QAbstractItemView::SingleSelection);
  // The pairs that share a rectangle.
  EXPECT_EQ(control(run::kSelectablePane)->geometry(), control(run::kRunningPane)->geometry());
}

TEST_F(WindowTest, TabOrderFollowsTheTemplate) {
  window_->set_control_enabled(run::kCommunity, true);
  for (int number : {run::kAuthProtocol, run::kAuthUser, run::kAuthPassword, run::kPrivProtocol, run::kPrivPassword})
    window_->set_control_enabled(number, true);
  const int expected[] = {run::kAddress,      run::kPort,         run::kVersion,  run::kCommunity,
                          run::kContext,      run::kAuthProtocol, run::kAuthUser, run::kAuthPassword,
                          run::kPrivProtocol, run::kPrivPassword, run::kTimeout,  run::kRequestType,
                          run::kOid,          run::kSaveToFile,   run::kClear,    run::kSelectablePane,
                          run::kStart};
  control(run::kAddress)->setFocus();
  for (std::size_t i = 1; i < std::size(expected); ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), control(expected[i])) << "stop " << i;
  }
}

TEST_F(WindowTest, VersionSwitchesTheCommunityAndSecurityFields) {
  const int v3_only[] = {run::kAuthProtocolLabel, run::kAuthProtocol, run::kAuthUserLabel,    run::kAuthUser,
                         run::kAuthPasswordLabel, run::kAuthPassword, run::kPrivProtocolLabel, run::kPrivProtocol,
                         run::kPrivPasswordLabel, run::kPrivPassword};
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
    EXPECT_TRUE(control(run::kContext)->isEnabled());
  }
}

TEST_F(WindowTest, GuardsHoldThePortAndTimeoutInTheirBounds) {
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
  QTest::keyClicks(timeout, "1x2 ");
  EXPECT_EQ(timeout->text(), "12");
  QTest::keyClick(timeout, Qt::Key_Up);
  EXPECT_EQ(timeout->text(), "13");
  // A click on the up-down's lower arrow steps down and writes the buddy.
  QWidget* arrows = control(run::kTimeoutUpDown);
  QTest::mouseClick(arrows, Qt::LeftButton, {}, QPoint(arrows->width() / 2, arrows->height() - 3));
  EXPECT_EQ(timeout->text(), "12");
  // The port field takes any character; its arrows step too, up to the bound.
  QLineEdit* port = edit(run::kPort);
  port->setFocus();
  port->clear();
  QTest::keyClicks(port, "65534");
  QTest::keyClick(port, Qt::Key_Up);
  QTest::keyClick(port, Qt::Key_Up);
  EXPECT_EQ(port->text(), "65535");
}

TEST_F(WindowTest, RefusedSettingsShowTheirWarningsInOrderAndLeaveTheWindowIdle) {
  edit(run::kAddress)->setText("10.0.0");
  edit(run::kPort)->clear();
  list(run::kRequestType)->setCurrentIndex(0);  // Get, with no OID
  QTest::mouseClick(button(run::kStart), Qt::LeftButton);
  EXPECT_EQ(dialogs_->warnings, (std::vector<QString>{"IP address is not valid!", "Missed OID value!"}));
  for (QWidget* owner : dialogs_->owners) EXPECT_EQ(owner, window_.get());
  EXPECT_FALSE(run::run_active());
  EXPECT_TRUE(control(run::kStart)->isVisible());
  EXPECT_TRUE(control(run::kStart)->isEnabled());
  EXPECT_FALSE(control(run::kStop)->isVisible());
  for (int number : {run::kAddress, run::kPort, run::kVersion, run::kCommunity, run::kOid, run::kSaveToFile})
    EXPECT_TRUE(control(number)->isEnabled()) << number;
  EXPECT_FALSE(control(run::kAuthUser)->isEnabled());

  dialogs_->warnings.clear();
  list(run::kVersion)->setCurrentIndex(1);
  QTest::mouseClick(button(run::kStart), Qt::LeftButton);
  EXPECT_EQ(dialogs_->warnings, (std::vector<QString>{"IP address is not valid!", "Missed OID value!",
                                                      "Missed Authentication Username value!"}));
  EXPECT_TRUE(control(run::kAuthUser)->isEnabled());
  EXPECT_FALSE(control(run::kCommunity)->isEnabled());
}

TEST_F(WindowTest, FieldsOtherThanTheOidStopTakingInputAt79Units) {
  const QString typed(100, QLatin1Char('7'));
  // The community field is open in v2c, the security fields in v3.
  for (int version : {0, 1}) {
    list(run::kVersion)->setCurrentIndex(version);
    const std::vector<int> fields = version == 0
                                        ? std::vector<int>{run::kAddress, run::kCommunity, run::kContext}
                                        : std::vector<int>{run::kAuthUser, run::kAuthPassword, run::kPrivPassword};
    for (int number : fields) {
      SCOPED_TRACE(number);
      edit(number)->clear();
      QTest::keyClicks(edit(number), typed);
      EXPECT_EQ(edit(number)->text(), typed.left(79));
      EXPECT_EQ(window_->read_text(number), typed.left(79).toStdU16String());
    }
  }
  // The guarded number fields have the same limit.
  EXPECT_EQ(edit(run::kPort)->maxLength(), 79);
  EXPECT_EQ(edit(run::kTimeout)->maxLength(), 79);
  list(run::kRequestType)->setCurrentIndex(-1);
  EXPECT_EQ(window_->read_text(run::kRequestType), u"");
}

TEST_F(WindowTest, OidFieldTakesAndYieldsALongOidWhole) {
  QString oid = QStringLiteral(".1.3.6.1.4.1.99999");
  while (oid.size() < 400) oid += QStringLiteral(".4294967295");
  QTest::keyClicks(edit(run::kOid), oid);
  EXPECT_EQ(edit(run::kOid)->text(), oid);
  EXPECT_EQ(window_->read_text(run::kOid), oid.toStdU16String());
}

TEST_F(WindowTest, MistypedOidIsRefusedAfterWhereTheMissingOneWouldShow) {
  edit(run::kAddress)->setText("10.0.0");
  list(run::kRequestType)->setCurrentText("Walk");
  edit(run::kOid)->setText("1.3..6.1");
  QTest::mouseClick(button(run::kStart), Qt::LeftButton);
  EXPECT_EQ(dialogs_->warnings, (std::vector<QString>{"IP address is not valid!", "OID value is not valid!"}));
  EXPECT_FALSE(run::run_active());
  EXPECT_TRUE(control(run::kStart)->isVisible());
  EXPECT_TRUE(control(run::kOid)->isEnabled());

  dialogs_->warnings.clear();
  list(run::kVersion)->setCurrentIndex(1);
  list(run::kRequestType)->setCurrentText("Get");
  edit(run::kOid)->setText("1.3.6.1.2.1.x");
  QTest::mouseClick(button(run::kStart), Qt::LeftButton);
  EXPECT_EQ(dialogs_->warnings, (std::vector<QString>{"IP address is not valid!", "OID value is not valid!",
                                                      "Missed Authentication Username value!"}));
}

TEST_F(WindowTest, WorkerOperationsRunOnTheGuiThreadUntilTheWindowCloses) {
  run::WindowOps* ops = run::main_window();
  ASSERT_NE(ops, nullptr);
  auto from_worker = [ops] {
    std::atomic<int> ran_on_gui{-1};
    std::atomic<bool> answer{false}, done{false};
    std::thread worker([&] {
      answer = ops->on_window_thread([&] { ran_on_gui = QThread::currentThread() == qApp->thread(); });
      done = true;
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return done.load(); }, 30000));
    worker.join();
    return std::pair<bool, int>(answer.load(), ran_on_gui.load());
  };
  EXPECT_EQ(from_worker(), std::make_pair(true, 1));
  window_->close();
  EXPECT_EQ(from_worker(), std::make_pair(false, -1));
  EXPECT_EQ(ops->pane_count(run::kSelectablePane), 0);
}

TEST_F(WindowTest, EscapeClosesTheWindow) {
  QTest::keyClick(edit(run::kOid), Qt::Key_Escape);
  EXPECT_FALSE(window_->isVisible());
}

TEST_F(WindowTest, KeepsItsMinimumSizeAndWidensOnlyThePanes) {
  // Dragging taller or lower leaves the panes exactly as at start-up.
  const QRect at_start = control(run::kSelectablePane)->geometry();
  window_->resize(window_->width(), window_->height() + 40);
  EXPECT_EQ(control(run::kSelectablePane)->geometry(), at_start);

  // Never below 650 x 585, nor so small that a control is cut off.
  window_->resize(300, 200);
  EXPECT_GE(window_->width(), 650);
  EXPECT_GE(window_->height(), 585);
  EXPECT_EQ(window_->size(), window_->minimumSize());
  QApplication::processEvents();
  const QRect inside = window_->rect();
  for (QWidget* widget : window_->findChildren<QWidget*>()) {
    if (widget->parentWidget() != control(run::kAddress)->parentWidget() || widget->isHidden()) continue;
    const QRect at(widget->mapTo(window_.get(), QPoint()), widget->size());
    EXPECT_TRUE(inside.contains(at)) << widget->objectName().toStdString();
  }

  window_->resize(900, 700);
  const QRect before = control(run::kSelectablePane)->geometry();
  const QRect oid_before = control(run::kOid)->geometry();
  window_->resize(1000, 700);
  const QRect wider = control(run::kSelectablePane)->geometry();
  EXPECT_EQ(wider.width(), before.width() + 100);
  EXPECT_EQ(wider.topLeft(), at_start.topLeft());
  EXPECT_EQ(wider.height(), at_start.height());
  EXPECT_EQ(control(run::kRunningPane)->geometry(), wider);
  EXPECT_EQ(control(run::kOid)->geometry(), oid_before);

  window_->resize(1000, 800);
  EXPECT_EQ(control(run::kSelectablePane)->geometry(), wider);
}

}  // namespace
}  // namespace apptest
