// The window's geometry across starts and screens: the MIB panel's state kept
// apart from the window's size, a remembered geometry brought back onto the
// screen, and every control and the status line reachable on the room a
// 1366 x 768 laptop at 125 % and a 1920 x 1080 screen at 200 % give a window
// (the test's screens: tests/app/screens/three-screens.json).
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QTest>
#include <QWindow>

#include "mib/mib_panel.h"
#include "panes/status_line.h"
#include "run/controls.h"
#include "settings.h"
#include "window_fixture.h"

namespace apptest {
namespace {

class WindowGeometryTest : public WindowTest {
 protected:
  // Closes the window as the operator does and opens the next start's.
  void restart() {
    window_->close();
    window_ = std::make_unique<app::MainWindow>(dialogs_);
    window_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
  }
  // Puts the window on the test's screen `index` (0 the full-HD one).
  void put_on_screen(int index) {
    const QList<QScreen*> screens = QGuiApplication::screens();
    ASSERT_GT(screens.size(), index);
    QScreen* screen = screens[index];
    window_->windowHandle()->setScreen(screen);
    window_->move(screen->availableGeometry().topLeft());
    ASSERT_TRUE(wait_for([&] { return window_->screen() == screen; }, 5000));
    QApplication::processEvents();
  }
  // A widget's rectangle in the window's own coordinates.
  QRect in_window(const QWidget* widget) const {
    return {widget->mapTo(window_.get(), QPoint()), widget->size()};
  }
};

// Opened, the panel widens the window; closed with the panel open, the next
// start shows the same window with the panel: three starts, the same width.
TEST_F(WindowGeometryTest, ThePanelsStateAndTheWindowsSizeStayApartOverStarts) {
  const QSize before_panel = window_->size();
  window_->menus().mib_tree->trigger();
  ASSERT_TRUE(wait_for([&] { return window_->mib_panel() && window_->mib_panel()->isVisible(); }, 5000));
  ASSERT_TRUE(wait_for([&] { return window_->width() > before_panel.width(); }, 5000));
  const QSize with_panel = window_->size();
  const int panel_width = window_->mib_panel()->width();
  for (int start = 0; start < 3; ++start) {
    SCOPED_TRACE(start);
    restart();
    ASSERT_TRUE(window_->mib_panel() != nullptr);
    EXPECT_TRUE(window_->mib_panel()->isVisible());
    EXPECT_TRUE(window_->menus().mib_tree->isChecked());
    EXPECT_TRUE(wait_for([&] { return window_->size() == with_panel; }, 5000)) << window_->width();
    EXPECT_TRUE(wait_for([&] { return window_->mib_panel()->width() == panel_width; }, 5000))
        << window_->mib_panel()->width();
    // The dialog's area is as wide as it was without the panel.
    EXPECT_EQ(by_name("clientArea")->width(), before_panel.width());
    // The address field has the focus, as at every start.
    EXPECT_EQ(QApplication::focusWidget(), control(run::kAddress));
  }
  // Closed without the panel: the next start is the window without it.
  window_->menus().mib_tree->trigger();
  ASSERT_TRUE(wait_for([&] { return window_->size() == before_panel; }, 5000)) << window_->width();
  restart();
  EXPECT_TRUE(window_->mib_panel() == nullptr || !window_->mib_panel()->isVisible());
  EXPECT_TRUE(wait_for([&] { return window_->size() == before_panel; }, 5000)) << window_->width();
}

// A remembered geometry larger than the screen, or off it, comes back on it.
TEST_F(WindowGeometryTest, ARememberedGeometryOffOrLargerThanTheScreenComesBackOnIt) {
  const QRect room = window_->screen()->availableGeometry();
  const struct {
    const char* what;
    QRect geometry;
  } cases[] = {
      {"larger than the screen", QRect(room.x() + 100, room.y() + 50, room.width() + 900, room.height() + 700)},
      {"off its right and lower edges", QRect(room.right() + 400, room.bottom() + 300, 900, 700)},
      {"off its left and upper edges", QRect(room.x() - 2000, room.y() - 1500, 900, 700)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    window_->setGeometry(c.geometry);
    QApplication::processEvents();
    app::Settings::set_window_geometry(window_->saveGeometry());
    window_ = std::make_unique<app::MainWindow>(dialogs_);
    window_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
    EXPECT_TRUE(room.contains(window_->frameGeometry())) << window_->frameGeometry().x() << ","
                                                         << window_->frameGeometry().y() << " "
                                                         << window_->frameGeometry().width() << "x"
                                                         << window_->frameGeometry().height();
  }
}

// On the room a laptop at 125 % and a full-HD screen at 200 % leave, the
// window fits, at its least size too; the form scrolls so that every field
// can be brought into view, the panes keep their share of the width, and
// Start, Save, Clear and the status line stay in the window.
TEST_F(WindowGeometryTest, EveryControlStaysReachableOnSmallScreens) {
  for (int index : {1, 2}) {
    SCOPED_TRACE(index);
    put_on_screen(index);
    const QRect room = window_->screen()->availableGeometry();
    EXPECT_LE(window_->minimumWidth(), room.width());
    EXPECT_LE(window_->minimumHeight(), room.height());
    // As large as the screen lets it be (maximised), and at its least.
    const QSize frame = window_->frameGeometry().size() - window_->size();
    for (const QSize size : {room.size() - frame, window_->minimumSize()}) {
      SCOPED_TRACE(size.width());
      window_->move(room.topLeft());
      window_->resize(size);
      ASSERT_TRUE(wait_for([&] { return window_->size() == size; }, 5000));
      EXPECT_TRUE(room.contains(window_->frameGeometry()))
          << room.x() << "," << room.y() << " " << room.width() << "x" << room.height() << " frame "
          << window_->frameGeometry().x() << "," << window_->frameGeometry().y() << " "
          << window_->frameGeometry().width() << "x" << window_->frameGeometry().height();
      const QRect inside = window_->rect();
      for (int number : {run::kStart, run::kSaveToFile, run::kClear, run::kSelectablePane})
        EXPECT_TRUE(inside.contains(in_window(control(number)))) << number;
      EXPECT_TRUE(inside.contains(in_window(by_name<app::StatusLine>("statusLine"))));
      // The output keeps its share: about half the width, as at start-up.
      EXPECT_GE(control(run::kSelectablePane)->width() * 100 / by_name("clientArea")->width(), 40);
      // Each field of the form comes into view when it is given the focus.
      QScrollArea* form = window_->form_area();
      for (int number : {run::kAddress, run::kAuthPassword, run::kRequestType, run::kOid, run::kSubtreeOnly}) {
        window_->reveal_control(control(number));
        const QRect shown(control(number)->mapTo(form->viewport(), QPoint()), control(number)->size());
        // In view from top to bottom, and from its left edge on (a field
        // wider than a narrow form's view scrolls sideways).
        EXPECT_GE(shown.top(), 0) << number;
        EXPECT_LE(shown.bottom(), form->viewport()->height() - 1) << number;
        EXPECT_GE(shown.left(), 0) << number;
        EXPECT_LT(shown.left() + 10, form->viewport()->width()) << number;
      }
    }
  }
}

// A v3 explanation is shown whole: the status line takes up to three lines,
// the panes give it the room, and one line brings the panes back.
TEST_F(WindowGeometryTest, TheStatusLineShowsTheWholeExplanation) {
  const QRect panes = control(run::kSelectablePane)->geometry();
  const QRect status = by_name<app::StatusLine>("statusLine")->geometry();
  const QSize start = window_->size();
  const QString sentence = QStringLiteral(
      "Wrong digest: the authentication pass phrase or protocol is not the one the device has for this user.");
  // A narrow window, so that the sentence needs more than one line.
  window_->resize(window_->minimumSize());
  QApplication::processEvents();
  window_->show_failure_reason(sentence);
  QApplication::processEvents();
  app::StatusLine* line = by_name<app::StatusLine>("statusLine");
  const QStringList shown = line->shown_lines();
  ASSERT_GE(shown.size(), 2);
  EXPECT_LE(shown.size(), app::StatusLine::kMaxLines);
  EXPECT_EQ(shown.join(' ').simplified(), sentence);
  EXPECT_GE(line->contentsRect().height(), static_cast<int>(shown.size()) * line->fontMetrics().lineSpacing());
  EXPECT_TRUE(window_->rect().contains(in_window(line)));
  EXPECT_LT(control(run::kSaveToFile)->geometry().bottom(), line->geometry().top());
  EXPECT_LT(control(run::kSelectablePane)->geometry().bottom(), control(run::kSaveToFile)->geometry().top());
  // One line of text at the start-up size: everything where it was.
  window_->show_failure_reason(QStringLiteral("short"));
  window_->resize(start);
  ASSERT_TRUE(wait_for([&] { return control(run::kSelectablePane)->geometry() == panes; }, 5000));
  EXPECT_EQ(by_name<app::StatusLine>("statusLine")->geometry(), status);
}

}  // namespace
}  // namespace apptest
