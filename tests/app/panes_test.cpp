// The output panes: selection, copying, the context menu, the line editor and Clear.
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <thread>

#include "panes/long_task.h"
#include "panes/output_panes.h"
#include "run/controls.h"
#include "run/run_control.h"
#include "texts.h"
#include "window_fixture.h"

namespace apptest {
namespace {

class PanesTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    fill_panes({u"line 0", u"line 1", u"line 2", u"line 3", u"line 4", u"line 5", u"line 6", u"line 7"});
    pane_ = qobject_cast<app::ResultPane*>(control(run::kSelectablePane));
  }
  void select(std::initializer_list<int> rows) {
    pane_->clearSelection();
    for (int row : rows) pane_->select_row(row);
  }
  app::ResultPane* pane_ = nullptr;
};

TEST_F(PanesTest, CtrlCCopiesTheSelectedLinesInIndexOrder) {
  pane_->setFocus();
  // Given out of order on purpose: the copy must follow the rows, 1, 4, 6, and not the order of
  // selecting.
  select({6, 1, 4});
  QTest::keyClick(pane_, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QApplication::clipboard()->text(), "line 1\nline 4\nline 6\n");

  // Nothing selected: the clipboard still gets the empty text.
  pane_->clearSelection();
  QTest::keyClick(pane_, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QApplication::clipboard()->text(), "");
}

TEST_F(PanesTest, CtrlAThenCtrlCCopiesEveryLine) {
  pane_->setFocus();
  QTest::keyClick(pane_, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(pane_, Qt::Key_C, Qt::ControlModifier);
  QString all;
  // The eight lines are those of SetUp; the last one ends in a line feed too.
  for (int i = 0; i < 8; ++i) all += QStringLiteral("line %1\n").arg(i);
  EXPECT_EQ(QApplication::clipboard()->text(), all);
}

TEST_F(PanesTest, CtrlAAndCtrlCInATextFieldActOnTheFieldNotThePane) {
  QApplication::clipboard()->setText("before");
  select({2});
  QLineEdit* oid = edit(run::kOid);
  oid->setText("1.3.6");
  oid->setFocus();
  oid->setSelection(0, 3);
  QTest::keyClick(oid, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QApplication::clipboard()->text(), "1.3");
  oid->deselect();
  QTest::keyClick(oid, Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(oid->selectedText(), "1.3.6");
  EXPECT_EQ(pane_->selected_count(), 1);
}

TEST_F(PanesTest, CtrlCInTheRunningPaneCopiesItsLine) {
  auto* running = qobject_cast<app::ResultPane*>(control(run::kRunningPane));
  running->show();
  running->setFocus();
  running->setCurrentRow(5);
  QTest::keyClick(running, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QApplication::clipboard()->text(), "line 5\n");
  running->hide();
}

TEST_F(PanesTest, ContextMenuCopiesOnlyWhileThePaneHasTheFocus) {
  select({3, 5});
  // Focus elsewhere: no menu.
  edit(run::kOid)->setFocus();
  QContextMenuEvent elsewhere(QContextMenuEvent::Mouse, QPoint(5, 5), window_->mapToGlobal(QPoint(5, 5)));
  QApplication::sendEvent(window_.get(), &elsewhere);
  EXPECT_EQ(QApplication::activePopupWidget(), nullptr);

  // Focus on the pane: a right-click anywhere in the window brings the menu;
  // a right-click on a selected line leaves the selection as it was.
  pane_->setFocus();
  QWidget* viewport = pane_->viewport();
  QTest::mouseClick(viewport, Qt::RightButton, {}, pane_->visualRect(pane_->index_of(3)).center());
  QContextMenuEvent right(QContextMenuEvent::Mouse, QPoint(5, 5), window_->mapToGlobal(QPoint(5, 5)));
  QApplication::sendEvent(control(run::kSaveToFile), &right);
  auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  ASSERT_NE(menu, nullptr);
  ASSERT_EQ(menu->actions().size(), 3);
  EXPECT_EQ(menu->actions()[0]->text(), app::kCopyItem);
  // "Watch" and "Show in MIB Tree" take lines with an OID only.
  EXPECT_EQ(menu->actions()[1]->text(), "Watch");
  EXPECT_FALSE(menu->actions()[1]->isEnabled());
  EXPECT_EQ(menu->actions()[2]->text(), "Show in MIB Tree");
  EXPECT_FALSE(menu->actions()[2]->isEnabled());
  menu->actions()[0]->trigger();
  menu->close();
  EXPECT_EQ(QApplication::clipboard()->text(), "line 3\nline 5\n");
}

// A right-click on a line outside the selection selects that line first: the
// menu is about it, and Watch and Show in MIB Tree take its OID.
TEST_F(PanesTest, ARightClickOutsideTheSelectionSelectsTheLineUnderTheMouse) {
  fill_panes({u"Oid = 1.3.6.1.2.1.1.3.0  Value = 0:00:01.00"});
  const int oid_line = pane_->count() - 1;
  select({3, 5});
  pane_->setFocus();
  pane_->scroll_to_row(oid_line);
  QTest::mouseClick(pane_->viewport(), Qt::RightButton, {}, pane_->visualRect(pane_->index_of(oid_line)).center());
  EXPECT_EQ(pane_->selected_rows(), std::vector<int>{oid_line});
  EXPECT_EQ(pane_->currentRow(), oid_line);
  QContextMenuEvent right(QContextMenuEvent::Mouse, QPoint(5, 5), window_->mapToGlobal(QPoint(5, 5)));
  QApplication::sendEvent(pane_, &right);
  auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  ASSERT_NE(menu, nullptr);
  for (QAction* action : menu->actions()) {
    if (action->text() == "Watch" || action->text() == "Show in MIB Tree") {
      EXPECT_TRUE(action->isEnabled()) << action->text().toStdString();
    }
  }
  menu->close();
}

TEST_F(PanesTest, DoubleClickShowsTheLineInTheEditorUntilTheSelectionChanges) {
  const QString wide = QString(300, QLatin1Char('w'));
  fill_panes({wide.toStdU16String()});
  pane_->scroll_to_row(8);
  const QPoint at = pane_->visualRect(pane_->index_of(8)).center();
  QTest::mouseClick(pane_->viewport(), Qt::LeftButton, {}, at);
  QTest::mouseDClick(pane_->viewport(), Qt::LeftButton, {}, at);
  auto* editor = edit(run::kLineEditor);
  ASSERT_TRUE(editor->isVisible());
  EXPECT_EQ(editor->text(), wide);  // whole, though the pane cuts it off
  EXPECT_EQ(editor->x(), pane_->x());
  EXPECT_EQ(editor->width(), pane_->width());
  EXPECT_EQ(QApplication::focusWidget(), editor);

  QTest::keyClicks(editor, "typed");
  QTest::mouseClick(pane_->viewport(), Qt::LeftButton, {}, pane_->visualRect(pane_->index_of(7)).center());
  EXPECT_FALSE(editor->isVisible());
  EXPECT_EQ(pane_->line(8), wide);

  // Resizing the window hides it too.
  QTest::mouseDClick(pane_->viewport(), Qt::LeftButton, {}, pane_->visualRect(pane_->index_of(7)).center());
  ASSERT_TRUE(editor->isVisible());
  EXPECT_EQ(editor->text(), "line 7");
  window_->resize(window_->width() + 10, window_->height());
  EXPECT_FALSE(editor->isVisible());
}

TEST_F(PanesTest, ARunEndsWithTheSelectablePaneInViewAtItsLastLine) {
  std::u16string block;
  for (int i = 0; i < 300; ++i) block += u"walked " + std::u16string(1, char16_t(u'a' + i % 26)) + u"\n";
  run_fake_worker(block);
  ASSERT_EQ(pane_->count(), 300);
  QApplication::processEvents();
  const QRect last = pane_->visualRect(pane_->index_of(299));
  EXPECT_TRUE(pane_->viewport()->rect().intersects(last));
  EXPECT_FALSE(pane_->viewport()->rect().intersects(pane_->visualRect(pane_->index_of(0))));
  // The running pane's selection is on the block's first line.
  EXPECT_EQ(qobject_cast<app::ResultPane*>(control(run::kRunningPane))->currentRow(), 0);
}

TEST_F(PanesTest, OnlyAClickOnClearClears) {
  run_fake_worker(u"kept a\nkept b\n");
  ASSERT_EQ(pane_->count(), 2);
  // A click command while another control has the focus does nothing either.
  edit(run::kOid)->setFocus();
  button(run::kClear)->click();
  EXPECT_EQ(pane_->count(), 2);

  QTest::mouseClick(button(run::kClear), Qt::LeftButton);
  EXPECT_EQ(pane_->count(), 0);
  EXPECT_EQ(qobject_cast<app::ResultPane*>(control(run::kRunningPane))->count(), 0);
  EXPECT_EQ(window_->run_control().all_lines(), (std::vector<std::u16string>{u"kept a", u"kept b"}));

  // Enter on the focused button presses it, as a click does.
  fill_panes({u"again"});
  button(run::kClear)->setFocus();
  QTest::keyClick(button(run::kClear), Qt::Key_Return);
  EXPECT_EQ(pane_->count(), 0);
}


// Save and Copy of many lines read the kept lines on a thread: until they end, neither Start nor
// closing the window may reach it, also before their progress dialog shows.
TEST_F(PanesTest, ALongTaskHoldsTheWindowsInputUntilItEnds) {
  auto* start = qobject_cast<QPushButton*>(control(run::kStart));
  ASSERT_NE(start, nullptr);
  int clicks = 0;
  QObject::connect(start, &QPushButton::clicked, [&clicks] { ++clicks; });
  std::atomic<bool> release{false};
  bool closed = true;
  QTimer::singleShot(20, [&] {
    QTest::mouseClick(start, Qt::LeftButton);
    QTest::keyClick(window_.get(), Qt::Key_Q, Qt::ControlModifier);
    closed = window_->close();
    release.store(true);
  });
  const bool finished = app::run_long_task(window_.get(), QStringLiteral("Saving the lines..."), 10,
                                           [&](app::TaskProgress& progress) {
                                             while (!release.load()) std::this_thread::yield();
                                             progress.done.store(10);
                                           });
  EXPECT_TRUE(finished);
  EXPECT_EQ(clicks, 0);
  EXPECT_FALSE(closed);
  EXPECT_TRUE(window_->isVisible());
  // Afterwards the window takes input again.
  QTest::mouseClick(start, Qt::LeftButton);
  EXPECT_EQ(clicks, 1);
}


// The end of a run scrolls to the last line; a wider line that brings the horizontal scroll bar
// along must not hide it again under the bar.
TEST_F(PanesTest, TheLastLineStaysInViewWhenTheScrollBarComes) {
  std::vector<std::u16string> lines;
  for (int i = 0; i < 200; ++i) lines.push_back(u"line " + std::u16string(1, static_cast<char16_t>(u'a' + i % 26)));
  fill_panes(lines);
  window_->panes().scroll_to_bottom(run::kSelectablePane);
  QApplication::processEvents();
  window_->panes().add_line(run::kSelectablePane, std::u16string(400, u'w') + u" the last line");
  window_->panes().scroll_to_bottom(run::kSelectablePane);
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
  ASSERT_TRUE(pane_->horizontalScrollBar()->isVisible());
  const QRect last = pane_->visualRect(pane_->index_of(pane_->count() - 1));
  EXPECT_LE(last.bottom(), pane_->viewport()->height()) << "the last line is cut by the scroll bar";
  EXPECT_GE(last.top(), 0);
}

}  // namespace
}  // namespace apptest
