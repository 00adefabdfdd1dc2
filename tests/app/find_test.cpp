// The find bar: Ctrl+F over the panes, the number of matching lines, Next and
// Previous (Enter, F3, Shift+F3), the matches highlighted, a name standing for
// its object's lines, and all of it while a walk adds lines.
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include "agents.h"
#include "find/find_bar.h"
#include "menus.h"
#include "panes/result_pane.h"
#include "run/controls.h"
#include "run/run_control.h"
#include "window_fixture.h"

namespace apptest {
namespace {

class FindTest : public WindowTest {
 protected:
  app::FindBar* bar() const { return window_->find_bar(); }
  app::ResultPane* pane(int number) const { return qobject_cast<app::ResultPane*>(control(number)); }
  QString count() const { return bar()->count_label()->text(); }
  int current_row(int number) const { return pane(number)->currentRow(); }
};

TEST_F(FindTest, CountsStepsAndHighlightsTheMatches) {
  fill_panes({u"Oid = 1.3.6.1.2.1.1.5.0  Value = host-1", u"Oid = 1.3.6.1.2.1.1.6.0  Value = Rack 1",
              u"no match here", u"Oid = 1.3.6.1.2.1.1.4.0  Value = HOST-admin"});
  const QRect panes_before = control(run::kSelectablePane)->geometry();
  edit(run::kOid)->setFocus();
  QTest::keyClick(edit(run::kOid), Qt::Key_F, Qt::ControlModifier);
  ASSERT_TRUE(bar()->isVisible());
  EXPECT_EQ(QApplication::focusWidget(), bar()->field());
  // Over the panes: they give up their top to it.
  EXPECT_EQ(bar()->geometry().top(), panes_before.top());
  EXPECT_GT(control(run::kSelectablePane)->geometry().top(), bar()->geometry().bottom());
  EXPECT_EQ(control(run::kSelectablePane)->geometry().bottom(), panes_before.bottom());

  QTest::keyClicks(bar()->field(), "host");
  EXPECT_EQ(count(), "2 matches");  // any case
  const struct {
    const char* name;
    std::function<void()> key;
    int row;
    const char* count;
  } steps[] = {
      {"Enter", [&] { QTest::keyClick(bar()->field(), Qt::Key_Return); }, 0, "1 of 2"},
      {"F3", [&] { QTest::keyClick(bar()->field(), Qt::Key_F3); }, 3, "2 of 2"},
      {"F3 wraps", [&] { QTest::keyClick(bar()->field(), Qt::Key_F3); }, 0, "1 of 2"},
      {"Shift+F3", [&] { QTest::keyClick(bar()->field(), Qt::Key_F3, Qt::ShiftModifier); }, 3, "2 of 2"},
      {"Shift+Enter", [&] { QTest::keyClick(bar()->field(), Qt::Key_Return, Qt::ShiftModifier); }, 0, "1 of 2"},
      {"Next button", [&] { bar()->findChild<QWidget*>("findNext")->setFocus(), bar()->next(); }, 3, "2 of 2"},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.name);
    s.key();
    EXPECT_EQ(current_row(run::kSelectablePane), s.row);
    EXPECT_EQ(count(), s.count);
  }
  // The matched text is what the panes highlight.
  ASSERT_TRUE(pane(run::kSelectablePane)->highlight());
  const auto span = pane(run::kSelectablePane)->highlight()(pane(run::kSelectablePane)->line(3));
  ASSERT_TRUE(span);
  EXPECT_EQ(pane(run::kSelectablePane)->line(3).mid(span->start, span->length), "HOST");
  EXPECT_FALSE(pane(run::kSelectablePane)->highlight()(QStringLiteral("no match here")));

  QTest::keyClicks(bar()->field(), "-nothing");
  EXPECT_EQ(count(), "No matches");
  // Escape closes it: no highlight, the panes back in their place.
  QTest::keyClick(bar()->field(), Qt::Key_Escape);
  EXPECT_FALSE(bar()->isVisible());
  EXPECT_FALSE(pane(run::kSelectablePane)->highlight());
  EXPECT_EQ(control(run::kSelectablePane)->geometry(), panes_before);
  EXPECT_TRUE(window_->isVisible());
}

// A name or an OID stands for the lines of that object and its instances.
TEST_F(FindTest, ANameFindsItsObjectsLines) {
  fill_panes({u"Oid = 1.3.6.1.2.1.1.5.0  Value = host-1", u"Oid = 1.3.6.1.2.1.1.50.0  Value = other",
              u"Oid = 1.3.6.1.2.1.2.2.1.2.1  Value = lo", u"Oid = 1.3.6.1.2.1.2.2.1.2.2  Value = eth0"});
  window_->menus().find->trigger();
  const struct {
    const char* typed;
    const char* count;
  } cases[] = {
      {"sysName", "1 match"},  {"SNMPv2-MIB::sysName.0", "1 match"}, {"ifDescr", "2 matches"},
      {"1.3.6.1.2.1.1.5", "1 match"}, {"eth0", "1 match"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    bar()->field()->setText(QString::fromUtf8(c.typed));
    EXPECT_EQ(count(), c.count);
  }
}

TEST_F(FindTest, FindsWhileAWalkAddsLinesAndKeepsTheMatchInView) {
  testsupport::ScriptedAgent agent("slow_ms=20", 3000);
  edit(run::kAddress)->setText("127.0.0.1");
  edit(run::kPort)->setText(QString::number(agent.port()));
  edit(run::kCommunity)->setText("public");
  edit(run::kOid)->setText("1.3.6.1.4.1.99999");
  edit(run::kTimeout)->setText("5");
  QTest::mouseClick(button(run::kStart), Qt::LeftButton);
  ASSERT_TRUE(wait_for([&] { return pane(run::kRunningPane)->count() > 20; }));
  window_->menus().find->trigger();
  QTest::keyClicks(bar()->field(), "value-1");
  const QString early = count();
  ASSERT_TRUE(wait_for([&] { return count() != early && pane(run::kRunningPane)->count() > 200; }));
  QTest::keyClick(bar()->field(), Qt::Key_F3);
  const int row = current_row(run::kRunningPane);
  EXPECT_TRUE(pane(run::kRunningPane)->line(row).contains("value-1"));
  // New lines come in, the match stays selected.
  const int lines = pane(run::kRunningPane)->count();
  ASSERT_TRUE(wait_for([&] { return pane(run::kRunningPane)->count() > lines + 50; }));
  EXPECT_EQ(current_row(run::kRunningPane), row);
  QTest::mouseClick(button(run::kStop), Qt::LeftButton);
  ASSERT_TRUE(wait_for([this] { return idle(); }));
  // The end of the run leaves the match in view, selected.
  EXPECT_EQ(current_row(run::kSelectablePane), row);
  EXPECT_TRUE(pane(run::kSelectablePane)->is_selected(row));
  // Every line of the run is counted.
  int expected = 0;
  for (int r = 0; r < pane(run::kSelectablePane)->count(); ++r)
    expected += pane(run::kSelectablePane)->line(r).contains("value-1") ? 1 : 0;
  EXPECT_EQ(bar()->match_count(), expected);
}

}  // namespace
}  // namespace apptest
