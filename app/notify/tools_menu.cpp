/*
 * Builds the Tools menu, whose one item opens the notifications window and brings it to the front.
 */
#include "tools_menu.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

#include "notifications_window.h"

namespace app {

void add_tools_menu(QMainWindow* window, QMenuBar* menu_bar, std::shared_ptr<Dialogs> dialogs) {
  auto* tools = new QMenu(QStringLiteral("Tools"), menu_bar);
  tools->setObjectName(QStringLiteral("toolsMenu"));
  menu_bar->addMenu(tools);
  QAction* notifications = tools->addAction(QStringLiteral("Notifications"));
  notifications->setObjectName(QStringLiteral("notificationsAction"));
  notifications->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
  window->addAction(notifications);
  QObject::connect(notifications, &QAction::triggered, window, [window, dialogs] {
    // The window's constructor sets this object name, so the two must match. A closed window is
    // only hidden and is found again here with its list; otherwise each trigger would make
    // another.
    auto* shown = window->findChild<NotificationsWindow*>(QStringLiteral("notificationsWindow"));
    if (shown == nullptr) shown = new NotificationsWindow(dialogs, window);
    shown->show();
    shown->raise();
    shown->activateWindow();
  });
}

}  // namespace app
