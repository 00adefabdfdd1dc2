/*
 * Bounds a window's size by the screen's room less the frame, then centres and clamps its outer
 * rectangle, frame included. A window already visible keeps its size and place.
 */
#include "window_place.h"

#include <algorithm>

#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QWidget>
#include <QWindow>

namespace app {

QSize frame_allowance(const QWidget& window) {
  if (const QWindow* handle = window.windowHandle(); handle != nullptr && window.isVisible()) {
    const QMargins m = handle->frameMargins();
    // All-zero margins count as not known, so the style's estimate below is used.
    if (!m.isNull()) return {m.left() + m.right(), m.top() + m.bottom()};
  }
  const int edge = window.style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth);
  return {2 * edge, window.style()->pixelMetric(QStyle::PM_TitleBarHeight) + 2 * edge};
}

QRect screen_room(const QWidget& window) {
  const QScreen* where = QGuiApplication::screenAt(window.geometry().center());
  if (where == nullptr) where = window.screen();
  return where != nullptr ? where->availableGeometry() : QRect();
}

void show_over(QWidget* window, const QWidget* over) {
  if (!window->isVisible() && over != nullptr) {
    // A window never sized takes its layout's size when shown: centred at that size.
    if (!window->testAttribute(Qt::WA_Resized)) window->adjustSize();
    const QRect room = screen_room(*over);
    if (room.isValid()) {
      const QSize frame = frame_allowance(*window);
      // The minimum size wins, even where it exceeds the room.
      const QSize most = (room.size() - frame).expandedTo(window->minimumSize());
      if (window->width() > most.width() || window->height() > most.height()) window->resize(window->size().boundedTo(most));
      const QSize outer = window->size() + frame;
      const QPoint centred = over->frameGeometry().center() - QPoint(outer.width() / 2, outer.height() / 2);
      // QRect's right() is left + width - 1, hence the + 1: in a room 1920 wide from 0, an outer
      // width of 800 gives x at most 1120. For a window wider than the room, max keeps clamp's
      // upper bound from falling below its lower one, and x is the left edge.
      const int x = std::clamp(centred.x(), room.left(), std::max(room.left(), room.right() + 1 - outer.width()));
      const int y = std::clamp(centred.y(), room.top(), std::max(room.top(), room.bottom() + 1 - outer.height()));
      window->move(x, y);
    }
  }
  window->show();
  window->raise();
  window->activateWindow();
}

}  // namespace app
