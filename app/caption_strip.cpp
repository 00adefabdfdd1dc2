/*
 * Paints a title and a link on one strip and turns mouse presses on it into opening the link or
 * moving the window. Painting, the hand cursor and the press test share link_zone(), so what is
 * drawn and what reacts stay in step. A press off the link first asks the window system to move
 * the window; if it declines, dragging_ and the two start points carry the move through
 * mouseMoveEvent until the button is released.
 */
#include "caption_strip.h"

#include <algorithm>

#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

namespace app {

namespace {
constexpr int kTitleX = 30;
constexpr int kLinkX = 220;
constexpr int kTopMargin = 8;
constexpr int kGap = 24;
const QColor kLinkBlue(0, 0, 255);
}  // namespace

CaptionStrip::CaptionStrip(const QString& title, const QUrl& link, std::function<void(const QUrl&)> open_link,
                           QWidget* parent)
    : QWidget(parent),
      title_(title),
      link_(link),
      link_text_(QStringLiteral("( ") + link.toString() + QStringLiteral(" )")),
      open_link_(std::move(open_link)) {
  setObjectName(QStringLiteral("captionStrip"));
  // Without tracking, move events come only while a button is held, and the hand cursor would not
  // appear on hovering.
  setMouseTracking(true);
  // Qt does not clear the background under this attribute, so paintEvent has to fill the whole
  // rectangle first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QRect CaptionStrip::link_zone() const {
  const QFontMetrics metrics(font());
  // A short title leaves the link at 220; a title 200 pixels wide pushes it to 30 + 200 + 24 =
  // 254.
  const int x = std::max(kLinkX, kTitleX + metrics.horizontalAdvance(title_) + kGap);
  return {x, kTopMargin, metrics.horizontalAdvance(link_text_), metrics.height()};
}

int CaptionStrip::underline_y() const {
  const QFontMetrics metrics(font());
  // Half the descent below the baseline, at least one pixel: a descent of 4 gives 2, a descent of
  // 1 gives 1.
  return kTopMargin + metrics.ascent() + std::max(1, metrics.descent() / 2);
}

QSize CaptionStrip::sizeHint() const {
  const QFontMetrics metrics(font());
  return {link_zone().right() + kTitleX, metrics.height() + 2 * kTopMargin};
}

// A minimum width of 0 lets the window become narrower than the text; the height stays fixed.
QSize CaptionStrip::minimumSizeHint() const { return {0, sizeHint().height()}; }

void CaptionStrip::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), palette().window());
  painter.setPen(palette().color(QPalette::Dark));
  painter.drawLine(0, height() - 1, width(), height() - 1);

  const QFontMetrics metrics(font());
  painter.setPen(palette().color(QPalette::WindowText));
  painter.drawText(kTitleX, kTopMargin + metrics.ascent(), title_);

  const QRect zone = link_zone();
  painter.setPen(kLinkBlue);
  painter.drawText(zone.left(), kTopMargin + metrics.ascent(), link_text_);
  // A one-pixel line, not the font's underline, so the blue stays exact.
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setPen(QPen(kLinkBlue, 1, Qt::SolidLine));
  painter.drawLine(zone.left(), underline_y(), zone.right(), underline_y());
}

void CaptionStrip::mouseMoveEvent(QMouseEvent* event) {
  if (dragging_) {
    // Worked out from the start points, not from the last event, so rounding does not add up.
    window()->move(drag_start_window_ + (event->globalPosition().toPoint() - drag_start_global_));
    event->accept();
    return;
  }
  if (link_zone().contains(event->position().toPoint()))
    setCursor(Qt::PointingHandCursor);
  else
    unsetCursor();
  event->accept();
}

void CaptionStrip::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    event->ignore();
    return;
  }
  event->accept();
  if (link_zone().contains(event->position().toPoint())) {
    if (open_link_) open_link_(link_);
    return;
  }
  QWindow* handle = window()->windowHandle();
  if (handle && handle->startSystemMove()) return;
  dragging_ = true;
  drag_start_global_ = event->globalPosition().toPoint();
  drag_start_window_ = window()->pos();
}

void CaptionStrip::mouseReleaseEvent(QMouseEvent* event) {
  dragging_ = false;
  event->accept();
}

void CaptionStrip::leaveEvent(QEvent* event) {
  unsetCursor();
  QWidget::leaveEvent(event);
}

}  // namespace app
