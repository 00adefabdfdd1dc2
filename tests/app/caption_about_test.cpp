// The caption strip's link and the About box.
#include <QAction>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "about_box.h"
#include "caption_strip.h"
#include "texts.h"
#include "window_fixture.h"

namespace apptest {
namespace {

// The strip is driven with mouse events and checked both through its accessors and through the
// pixels of a grabbed image. The About box is modal, so its checks run from a timer queued before
// the menu item is triggered, and whatever they need later is copied out of the box. A link that
// is followed shows up in dialogs_->opened, where the tests compare it with this address.
const QUrl kMaker{QStringLiteral(BROWSER_MAKER_URL_FOR_TESTS)};

// Sent straight to the widget with no button held, so it counts as hovering. sendEvent returns
// after the widget has handled the event, which lets a caller check the cursor on its next line.
void move_mouse(QWidget* widget, QPoint at) {
  QMouseEvent move(QEvent::MouseMove, at, widget->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(widget, &move);
}

TEST_F(WindowTest, CaptionShowsTheTitleAndTheBlueUnderlinedLink) {
  app::CaptionStrip* strip = by_name<app::CaptionStrip>("captionStrip");
  EXPECT_EQ(strip->title(), "Brellix SNMP Browser v1.3");
  EXPECT_EQ(strip->link_text(), "( " + kMaker.toString() + " )");
  EXPECT_EQ(strip->y(), 0);
  EXPECT_EQ(strip->width(), window_->width());
  EXPECT_LT(strip->mapTo(window_.get(), QPoint()).y(), window_->menu_bar()->mapTo(window_.get(), QPoint()).y());
  // Still painted after the window lost and regained the active state.
  QWidget other;
  other.show();
  other.activateWindow();
  EXPECT_TRUE(QTest::qWaitForWindowActive(&other));
  window_->activateWindow();
  // Activation arrives later, through the event loop. Without this wait the grab could show the
  // strip before the window is active again.
  ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
  const QImage image = strip->grab().toImage();
  const QRect zone = strip->link_zone();
  int blue = 0;
  // Each exact match adds 1. right() is the last column inside the zone, so the loop visits
  // width() pixels and the sum equals the width only for an underline without gaps.
  for (int x = zone.left(); x <= zone.right(); ++x) blue += image.pixelColor(x, strip->underline_y()) == QColor(0, 0, 255);
  EXPECT_EQ(blue, zone.width());
  // Some text pixels of the title (dark) and of the link (blue, no red or green).
  int dark = 0, link = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      if (x < zone.left() && c.lightness() < 80) ++dark;
      // The underline's row is left out so that its pure blue pixels cannot stand in for missing
      // text. The limits also admit nearly blue pixels, since the edges of letters are blended
      // with the background.
      if (zone.contains(x, y) && y != strip->underline_y() && c.red() < 60 && c.green() < 60 && c.blue() > 200) ++link;
    }
  EXPECT_GT(dark, 20);
  EXPECT_GT(link, 20);
}

TEST_F(WindowTest, HandCursorOnlyOverTheLinkAndAPressThereOpensIt) {
  app::CaptionStrip* strip = by_name<app::CaptionStrip>("captionStrip");
  const QRect zone = strip->link_zone();
  move_mouse(strip, zone.center());
  EXPECT_EQ(strip->cursor().shape(), Qt::PointingHandCursor);
  move_mouse(strip, QPoint(zone.left() - 20, zone.center().y()));
  EXPECT_NE(strip->cursor().shape(), Qt::PointingHandCursor);

  // Elsewhere on the strip: no link; the press moves the window instead.
  const QPoint window_at = window_->pos();
  QTest::mousePress(strip, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_TRUE(dialogs_->opened.empty());
  // A move event names no button of its own; the held one is in the next argument. The press was
  // at (5, 5) and this is at (35, 25), so the window must follow by (30, 20).
  QMouseEvent drag(QEvent::MouseMove, QPoint(35, 25), strip->mapToGlobal(QPoint(5, 5)) + QPoint(30, 20),
                   Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(strip, &drag);
  QTest::mouseRelease(strip, Qt::LeftButton, {}, QPoint(35, 25));
  EXPECT_EQ(window_->pos(), window_at + QPoint(30, 20));

  // Taken after the drag, so that the last check shows the click on the link moved nothing.
  const QPoint moved = window_->pos();
  QTest::mouseClick(strip, Qt::LeftButton, {}, zone.center());
  ASSERT_EQ(dialogs_->opened.size(), 1u);
  EXPECT_EQ(dialogs_->opened[0], kMaker);
  EXPECT_EQ(window_->pos(), moved);
}

// Opens the About box from its menu item and, once it is up, runs `act` on it.
// Answers whether the box closed again.
bool about_box(app::MainWindow* window, const std::function<void(app::AboutBox*)>& act) {
  bool acted = false;
  // Queued before trigger(), which stays in the modal box's own event loop until the box closes;
  // the timer fires inside that loop. The captures by reference rely on this, as acted and act
  // must outlive the call.
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<app::AboutBox*>(QApplication::activeModalWidget());
    if (!box) return;
    acted = true;
    act(box);
    // Whatever act did not close is closed here, so the test cannot hang.
    QTimer::singleShot(200, box, [box] {
      // -1 is neither Accepted (1) nor Rejected (0), so a caller can tell this forced close from
      // one made by act. With box as the timer's context, the call is dropped if the box is
      // destroyed first.
      if (box->isVisible()) box->done(-1);
    });
  });
  window->menus().about->trigger();
  return acted;
}

TEST_F(WindowTest, AboutBoxShowsItsTextsAndClosesWithEachKey) {
  QStringList texts;
  QString title;
  bool modal = false;
  ASSERT_TRUE(about_box(window_.get(), [&](app::AboutBox* box) {
    title = box->windowTitle();
    modal = box->isModal() && box->parentWidget() == window_.get();
    for (QLabel* label : box->findChildren<QLabel*>()) texts << label->text();
    box->ok_button()->click();
  }));
  EXPECT_EQ(title, QString(40, ' ') + "About");
  EXPECT_TRUE(modal);
  EXPECT_TRUE(texts.contains("Brellix SNMP Browser 1.3 (February 2020)"));
  EXPECT_TRUE(texts.filter("LGPL").size() == 1);
  EXPECT_TRUE(texts.filter("OpenSSL").size() >= 1);
  EXPECT_TRUE(texts.filter(kMaker.toString()).size() == 1);

  struct Way {
    const char* name;
    std::function<void(app::AboutBox*)> close;
  };
  const Way ways[] = {
      {"OK", [](app::AboutBox* box) { QTest::mouseClick(box->ok_button(), Qt::LeftButton); }},
      {"Enter", [](app::AboutBox* box) { QTest::keyClick(box, Qt::Key_Return); }},
      {"Escape", [](app::AboutBox* box) { QTest::keyClick(box, Qt::Key_Escape); }},
      {"close box", [](app::AboutBox* box) { box->close(); }},
  };
  for (const Way& way : ways) {
    int result = 99;
    ASSERT_TRUE(about_box(window_.get(), [&](app::AboutBox* box) {
      // Connected before the close, because finished is emitted while the box is closing.
      QObject::connect(box, &QDialog::finished, [&](int r) { result = r; });
      way.close(box);
    })) << way.name;
    EXPECT_NE(result, -1) << way.name << " did not close the box";
  }
  EXPECT_TRUE(dialogs_->opened.empty());
}

TEST_F(WindowTest, AboutBoxLinkOpensTheAddressOnAClickOnly) {
  bool still_open = false;
  ASSERT_TRUE(about_box(window_.get(), [&](app::AboutBox* box) {
    QLabel* link = box->link_label();
    // Hovering and the Space key come first, while the list of opened links is still empty, so the
    // single entry found at the end can come only from the click.
    move_mouse(link, link->rect().center());
    QTest::keyClick(link, Qt::Key_Space);
    EXPECT_TRUE(dialogs_->opened.empty());
    QTest::mouseClick(link, Qt::LeftButton, {}, link->rect().center());
    // Read before accept(), to show that following the link leaves the box open.
    still_open = box->isVisible();
    box->accept();
  }));
  EXPECT_TRUE(still_open);
  ASSERT_EQ(dialogs_->opened.size(), 1u);
  EXPECT_EQ(dialogs_->opened[0], kMaker);
}

}  // namespace
}  // namespace apptest
