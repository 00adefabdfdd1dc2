// Runs against real agents through the real window: a Walk that fills both
// panes, Stop during a long walk, and closing the window while a walk runs.
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include "agents.h"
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
  int count(int pane) const { return qobject_cast<QListWidget*>(control(pane))->count(); }
  QString line(int pane, int row) const { return qobject_cast<QListWidget*>(control(pane))->item(row)->text(); }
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
  EXPECT_EQ(run::all_lines().size(), static_cast<std::size_t>(lines));
  bool descr = false;
  for (int i = 0; i < lines; ++i) {
    EXPECT_EQ(line(run::kSelectablePane, i), line(run::kRunningPane, i));
    descr = descr || line(run::kSelectablePane, i).contains(testsupport::SnmpdAgent::kSysDescr);
  }
  EXPECT_TRUE(descr);
  // The two panes share each line's text rather than holding two copies.
  auto* selectable = qobject_cast<QListWidget*>(control(run::kSelectablePane));
  auto* running = qobject_cast<QListWidget*>(control(run::kRunningPane));
  EXPECT_EQ(selectable->item(lines - 1)->text().constData(), running->item(lines - 1)->text().constData());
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
  EXPECT_TRUE(found) << run::all_lines().size();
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
  EXPECT_TRUE(wait_for([] { return !run::run_active(); }, 60000));
  window_.reset();
  QTest::qWait(50);
}

}  // namespace
}  // namespace apptest
