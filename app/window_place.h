// Where the browser's windows stand: on their screen, never larger than its
// room, and the windows the main one opens (tables, watches, Compare,
// Notifications, Modules) over it.
#pragma once

#include <QRect>
#include <QSize>

class QWidget;

namespace app {

// What a window manager's frame adds around a window: the real margins once
// the window is shown, a title bar and thin edges before.
QSize frame_allowance(const QWidget& window);

// The room (available geometry) of the screen the window is on, or would be
// on at its geometry; an invalid rectangle when there is no screen.
QRect screen_room(const QWidget& window);

// Shows a window opened from `over` (the main window): a window not yet
// shown is made no larger than the room of over's screen and centred over
// it, inside that room; then it is shown, raised and activated.
void show_over(QWidget* window, const QWidget* over);

}  // namespace app
