// Runs against real agents through the real window: a Walk that fills both
// panes, Stop during a long walk, and closing the window while a walk runs.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include "agents.h"
#include "panes/status_line.h"
#include "recording_window.h"
#include "run/controls.h"
#include "run/run_control.h"
#include "window_fixture.h"

namespace apptest {
namespace {

class WalkTest : public WindowTest {
 protected:
  void set_target(int port, const QString& oid) {
    edit(run::kAddress)->setText("127.0.0.1");
    edit(run::kPort)->setText(QString::number(port));
    edit(run::kCommunity)->setText("public");
    edit(run::kOid)->setText(oid);
    list(run::kRequestType)->setCurrentText("Walk");
  }
  int count(int pane) const { return qobject_cast<app::ResultPane*>(control(pane))->count(); }
  QString line(int pane, int row) const { return qobject_cast<app::ResultPane*>(control(pane))->line(row); }
};

TEST_F(WalkTest, WalkAgainstSnmpdFillsBothPanesAndReturnsToIdle) {
  testsupport::SnmpdOptions options;
  options.limited_view = true;
  testsupport::SnmpdAgent agent(options);
  set_target(agent.port(), "1.3.6.1.2.1.1");
  QTest::mouseClick(button(run::kStart), Qt::LeftButton);
  ASSERT_TRUE(wait_for([this] { return idle(); }, 60000));

  const int lines = count(run::kSelectablePane);
  EXPECT_GT(lines, 10);
  EXPECT_EQ(count(run::kRunningPane), lines);
  EXPECT_EQ(window_->run_control().all_lines().size(), static_cast<std::size_t>(lines));
  bool descr = false;
  for (int i = 0; i < lines; ++i) {
    EXPECT_EQ(line(run::kSelectablePane, i), line(run::kRunningPane, i));
    descr = descr || line(run::kSelectablePane, i).contains(testsupport::SnmpdAgent::kSysDescr);
  }
  EXPECT_TRUE(descr);
  // The two panes draw the run's kept lines rather than holding copies.
  auto* selectable = qobject_cast<app::ResultPane*>(control(run::kSelectablePane));
  auto* running = qobject_cast<app::ResultPane*>(control(run::kRunningPane));
  EXPECT_TRUE(selectable->lines()->shows_kept());
  EXPECT_TRUE(running->lines()->shows_kept());
  EXPECT_FALSE(control(run::kRunningPane)->isVisible());
  for (int number : {run::kAddress, run::kPort, run::kCommunity, run::kOid, run::kSaveToFile, run::kClear})
    EXPECT_TRUE(control(number)->isEnabled()) << number;
}

// An OID of over 100 characters, typed into the field, is asked for whole:
// the agent answers with the object's value.
TEST_F(WalkTest, TypedOidOver100CharactersIsAskedForWhole) {
  std::string oid = "1.3.6.1.4.1.99999.13.2";
  for (int i = 0; i < 10; ++i) oid += "." + std::to_string(4000000000u + static_cast<unsigned>(i));
  ASSERT_GT(oid.size(), 100u);
  testsupport::SnmpdOptions options;
  options.extra_config = {"override ." + oid + " octet_str \"long-oid-value\""};
  testsupport::SnmpdAgent agent(options);
  set_target(agent.port(), "");
  list(run::kRequestType)->setCurrentText("Get");
  QTest::keyClicks(edit(run::kOid), QString::fromStdString(oid));
  QTest::mouseClick(button(run::kStart), Qt::LeftButton);
  ASSERT_TRUE(wait_for([this] { return idle(); }, 60000));

  EXPECT_TRUE(dialogs_->warnings.empty());
  const QString expected = QString::fromStdString("Oid = " + oid + "  Value = long-oid-value");
  bool found = false;
  for (int i = 0; i < count(run::kSelectablePane); ++i) found = found || line(run::kSelectablePane, i) == expected;
  EXPECT_TRUE(found) << window_->run_control().all_lines().size();
}

TEST_F(WalkTest, StopEndsALongWalkEarly) {
  testsupport::ScriptedAgent agent("slow_ms=20", 20000);
  set_target(agent.port(), "1.3.6.1.4.1.99999");
  QTest::mouseClick(button(run::kStart), Qt::LeftButton);
  ASSERT_TRUE(wait_for([this] { return count(run::kRunningPane) > 30; }));
  EXPECT_TRUE(control(run::kRunningPane)->isVisible());
  EXPECT_FALSE(control(run::kSaveToFile)->isEnabled());
  QTest::mouseClick(button(run::kStop), Qt::LeftButton);
  EXPECT_FALSE(control(run::kStop)->isEnabled());
  EXPECT_FALSE(control(run::kStart)->isEnabled());
  ASSERT_TRUE(wait_for([this] { return idle(); }, 60000));
  // Far fewer than the 20 000 objects: the walk ended after its next block.
  EXPECT_LT(count(run::kSelectablePane), 2000);
}

TEST_F(WalkTest, QuitDuringAWalkClosesTheWindowWithoutHangOrCrash) {
  testsupport::ScriptedAgent agent("slow_ms=20", 20000);
  set_target(agent.port(), "1.3.6.1.4.1.99999");
  QTest::mouseClick(button(run::kStart), Qt::LeftButton);
  ASSERT_TRUE(wait_for([this] { return count(run::kRunningPane) > 10; }));
  // Escape leaves it open; Ctrl+Q closes it, also while a request runs.
  QTest::keyClick(window_.get(), Qt::Key_Escape);
  ASSERT_TRUE(window_->isVisible());
  QTest::keyClick(window_.get(), Qt::Key_Q, Qt::ControlModifier);
  ASSERT_FALSE(window_->isVisible());
  // The worker finds the window gone, ends its walk and its run.
  EXPECT_TRUE(wait_for([this] { return !window_->run_control().run_active(); }, 60000));
  window_.reset();
  QTest::qWait(50);
}

// Stop while a request waits for its answer: the wait ends at once, the
// lines shown stay, one line says the request was stopped.
TEST_F(WalkTest, StopEndsTheWaitForAnAnswerAtOnce) {
  for (const char* request : {"Get", "Walk"}) {
    SCOPED_TRACE(request);
    testsupport::SilentPeer peer;
    set_target(peer.port(), "1.3.6.1.2.1.1.1.0");
    list(run::kRequestType)->setCurrentText(request);
    edit(run::kTimeout)->setText("30");
    QTest::mouseClick(button(run::kStart), Qt::LeftButton);
    // Events go on while the request goes out (a walk hands its header over first).
    ASSERT_TRUE(wait_for([&] { return peer.datagrams() >= 1; }));
    QTest::mouseClick(button(run::kStop), Qt::LeftButton);
    // Far within the 2 x 30 s the wait would take.
    ASSERT_TRUE(wait_for([this] { return idle(); }, 20000));
    const int lines = count(run::kSelectablePane);
    ASSERT_GE(lines, 2);
    EXPECT_EQ(line(run::kSelectablePane, lines - 1),
              std::string(request) == "Get" ? QString("Stopped before the answer came.") : QString("Community=p*******"));
    EXPECT_EQ(peer.datagrams(), 1);
  }
}

// Subtree only: the walk ends at the first OID past the start's subtree; the
// check box is remembered.
TEST_F(WalkTest, SubtreeOnlyEndsTheWalkAtItsSubtreeAndIsRemembered) {
  testsupport::SnmpdOptions options;
  options.limited_view = true;
  testsupport::SnmpdAgent agent(options);
  set_target(agent.port(), "1.3.6.1.2.1.1");
  auto* subtree = qobject_cast<QCheckBox*>(control(run::kSubtreeOnly));
  ASSERT_NE(subtree, nullptr);
  EXPECT_EQ(subtree->text(), "Subtree only");
  EXPECT_FALSE(subtree->isChecked());
  QTest::mouseClick(subtree, Qt::LeftButton);
  ASSERT_TRUE(subtree->isChecked());
  QTest::mouseClick(button(run::kStart), Qt::LeftButton);
  EXPECT_FALSE(subtree->isEnabled()) << "an input, disabled while the run goes";
  ASSERT_TRUE(wait_for([this] { return idle(); }, 60000));
  const int lines = count(run::kSelectablePane);
  ASSERT_GE(lines, 5);
  EXPECT_EQ(line(run::kSelectablePane, lines - 3), "End of Subtree Reached");
  for (int i = 2; i < lines - 3; ++i) EXPECT_TRUE(line(run::kSelectablePane, i).startsWith("Oid = 1.3.6.1.2.1.1."));

  window_->close();
  window_ = std::make_unique<app::MainWindow>(dialogs_);
  EXPECT_TRUE(qobject_cast<QCheckBox*>(control(run::kSubtreeOnly))->isChecked());
}

// Fast walk: the lines of the plain walk (only the request total is its
// own); the box and the Max Reps field beside it are inputs, disabled while
// the run goes, and remembered.
TEST_F(WalkTest, FastWalkShowsThePlainWalksLinesAndIsRemembered) {
  testsupport::ScriptedAgent agent("vendor_table", 300);
  set_target(agent.port(), "");
  auto* fast = qobject_cast<QCheckBox*>(control(run::kFastWalk));
  ASSERT_NE(fast, nullptr);
  EXPECT_EQ(fast->text(), "Fast walk");
  EXPECT_FALSE(fast->isChecked());
  EXPECT_EQ(edit(run::kMaxRepetitions)->text(), "10");
  const auto walk = [this] {
    QTest::mouseClick(button(run::kStart), Qt::LeftButton);
    EXPECT_FALSE(control(run::kFastWalk)->isEnabled());
    EXPECT_FALSE(control(run::kMaxRepetitions)->isEnabled());
    EXPECT_TRUE(wait_for([this] { return idle(); }, 60000));
    std::vector<std::u16string> lines = window_->run_control().all_lines();
    std::erase_if(lines, [](const std::u16string& l) { return l.starts_with(u"Total # of Requests = "); });
    return lines;
  };
  const std::vector<std::u16string> plain = walk();
  ASSERT_GT(plain.size(), 1000u);
  EXPECT_EQ(plain.back(), u"Total # of Objects  = 1509");
  QTest::mouseClick(fast, Qt::LeftButton);
  ASSERT_TRUE(fast->isChecked());
  edit(run::kMaxRepetitions)->setText("20");
  EXPECT_EQ(walk(), plain);

  // Held to its bounds as it is typed; an emptied field counts as 10.
  edit(run::kMaxRepetitions)->setText("99999");
  EXPECT_EQ(edit(run::kMaxRepetitions)->text(), "10000");
  edit(run::kMaxRepetitions)->setText("0");
  EXPECT_EQ(edit(run::kMaxRepetitions)->text(), "1");
  edit(run::kMaxRepetitions)->setText("5");
  // A GetBulk asks for as many, and its header says so.
  list(run::kRequestType)->setCurrentText("GetBulk");
  edit(run::kOid)->setText("1.3.6.1.4.1.99999.1.1");
  const std::vector<std::u16string> bulk = walk();
  ASSERT_EQ(bulk.size(), 7u);
  EXPECT_TRUE(bulk[0].ends_with(u" Non Reptrs=0 Max Reps=5")) << testsupport::narrow(bulk[0]);
  EXPECT_EQ(bulk[6], u"Oid = 1.3.6.1.4.1.99999.1.1.5.0  Value = value-5");
  edit(run::kMaxRepetitions)->setText("25");

  window_->close();
  window_ = std::make_unique<app::MainWindow>(dialogs_);
  EXPECT_TRUE(qobject_cast<QCheckBox*>(control(run::kFastWalk))->isChecked());
  EXPECT_EQ(edit(run::kMaxRepetitions)->text(), "25");
}

// A v3 run that ends with a report says why in the status line; its lines stay.
TEST_F(WalkTest, AFailedV3RunSaysWhyInTheStatusLine) {
  testsupport::SnmpdAgent agent;
  set_target(agent.port(), "1.3.6.1.2.1.1.5.0");
  list(run::kVersion)->setCurrentText("v3");
  list(run::kRequestType)->setCurrentText("Get");
  list(run::kAuthProtocol)->setCurrentText("SHA1");
  edit(run::kAuthUser)->setText("sha");
  edit(run::kAuthPassword)->setText("not-the-pass-phrase");
  // The unauthenticated report is held until the time-out: a short one.
  edit(run::kTimeout)->setText("1");
  QTest::mouseClick(button(run::kStart), Qt::LeftButton);
  ASSERT_TRUE(wait_for([this] { return idle(); }, 60000));
  EXPECT_TRUE(by_name<app::StatusLine>("statusLine")->text().startsWith("Wrong digest: the authentication pass phrase or protocol"))
      << by_name<app::StatusLine>("statusLine")->text().toStdString();
  bool counter_line = false;
  for (int i = 0; i < count(run::kSelectablePane); ++i)
    counter_line = counter_line || line(run::kSelectablePane, i).startsWith("Oid = 1.3.6.1.6.3.15.1.1.5.0");
  EXPECT_TRUE(counter_line);
  // A line selected shows its object; nothing selected, the reason again.
  auto* pane = qobject_cast<app::ResultPane*>(control(run::kSelectablePane));
  pane->setCurrentRow(0);
  EXPECT_FALSE(by_name<app::StatusLine>("statusLine")->text().startsWith("Wrong digest"));
  pane->clearSelection();
  EXPECT_TRUE(by_name<app::StatusLine>("statusLine")->text().startsWith("Wrong digest"));
  // The next run starts without it.
  list(run::kVersion)->setCurrentText("v2c");
  QTest::mouseClick(button(run::kStart), Qt::LeftButton);
  ASSERT_TRUE(wait_for([this] { return idle(); }, 60000));
  EXPECT_TRUE(by_name<app::StatusLine>("statusLine")->text().isEmpty()) << by_name<app::StatusLine>("statusLine")->text().toStdString();
}

// Every protocol of the engine from the window: a Get over HMAC192SHA256 with
// AES128, and one over noAuthNoPriv ("None" greys the pass phrases and the
// privacy choice, and asks for neither).
TEST_F(WalkTest, V3GetsOverSha2WithAesAndOverNoAuthNoPriv) {
  testsupport::SnmpdAgent agent;
  set_target(agent.port(), "1.3.6.1.2.1.1.5.0");
  edit(run::kCommunity)->clear();
  list(run::kVersion)->setCurrentText("v3");
  list(run::kRequestType)->setCurrentText("Get");
  edit(run::kTimeout)->setText("5");
  const auto sysname_shown = [this] {
    for (int i = 0; i < count(run::kSelectablePane); ++i)
      if (line(run::kSelectablePane, i).contains(testsupport::SnmpdAgent::kSysName)) return true;
    return false;
  };

  const testsupport::V3User& user = testsupport::snmpd_user("sha256_aes");
  ASSERT_TRUE(list(run::kAuthProtocol)->findText("HMAC192SHA256") >= 0);
  list(run::kAuthProtocol)->setCurrentText("HMAC192SHA256");
  list(run::kPrivProtocol)->setCurrentText("AES128");
  edit(run::kAuthUser)->setText(QString::fromStdString(user.name));
  edit(run::kAuthPassword)->setText(QString::fromStdString(user.auth_pass));
  edit(run::kPrivPassword)->setText(QString::fromStdString(user.priv_pass));
  QTest::mouseClick(button(run::kStart), Qt::LeftButton);
  ASSERT_TRUE(wait_for([this] { return idle(); }, 60000));
  EXPECT_TRUE(dialogs_->warnings.empty());
  EXPECT_TRUE(sysname_shown()) << window_->run_control().all_lines().size();
  EXPECT_EQ(window_->run_control().last_run_outcome(), ops::RunOutcome::answered);

  list(run::kAuthProtocol)->setCurrentText("None");
  for (int number : {run::kAuthPassword, run::kAuthPasswordLabel, run::kPrivProtocol, run::kPrivProtocolLabel,
                     run::kPrivPassword, run::kPrivPasswordLabel})
    EXPECT_FALSE(control(number)->isEnabled()) << number;
  EXPECT_TRUE(control(run::kAuthUser)->isEnabled());
  edit(run::kAuthUser)->setText("noauth");
  edit(run::kAuthPassword)->clear();
  edit(run::kPrivPassword)->clear();
  QTest::mouseClick(button(run::kStart), Qt::LeftButton);
  ASSERT_TRUE(wait_for([this] { return idle(); }, 60000));
  EXPECT_TRUE(dialogs_->warnings.empty()) << dialogs_->warnings.front().toStdString();
  EXPECT_TRUE(sysname_shown()) << window_->run_control().all_lines().size();
  EXPECT_EQ(window_->run_control().last_run_outcome(), ops::RunOutcome::answered);
  // Back to a protocol with a pass phrase: the fields come back.
  list(run::kAuthProtocol)->setCurrentText("SHA1");
  EXPECT_TRUE(control(run::kAuthPassword)->isEnabled());
  EXPECT_TRUE(control(run::kPrivProtocol)->isEnabled());
}

}  // namespace
}  // namespace apptest
