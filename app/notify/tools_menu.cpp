/*
 * Gives the main window a Notifications action in a shared Tools menu; triggering it looks for an
 * existing notifications window, creates one owned by the main window if none is found, and shows
 * it.
 */
#include "tools_menu.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

#include "notifications_window.h"
#include "window_place.h"

namespace app {

QMenu* tools_menu(QMenuBar* menu_bar) {
  // Found by object name, so repeated calls share one menu.
  if (auto* menu = menu_bar->findChild<QMenu*>(QStringLiteral("toolsMenu"), Qt::FindDirectChildrenOnly)) return menu;
  auto* tools = new QMenu(QStringLiteral("&Tools"), menu_bar);
  tools->setObjectName(QStringLiteral("toolsMenu"));
  // Before About, the bar's last item, when it has one.
  QAction* about = menu_bar->findChild<QAction*>(QStringLiteral("aboutAction"));
  // findChild also reaches actions nested in menus, but only one on the bar itself can mark the
  // insertion point.
  if (about != nullptr && menu_bar->actions().contains(about)) {
    menu_bar->insertMenu(about, tools);
  } else {
    menu_bar->addMenu(tools);
  }
  return tools;
}

void add_tools_menu(QMainWindow* window, QMenuBar* menu_bar, std::shared_ptr<Dialogs> dialogs) {
  QMenu* tools = tools_menu(menu_bar);
  QAction* notifications = tools->addAction(QStringLiteral("&Notifications"));
  notifications->setObjectName(QStringLiteral("notificationsAction"));
  notifications->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
  // Keeps Ctrl+L working while the menu bar is hidden.
  window->addAction(notifications);
  QObject::connect(notifications, &QAction::triggered, window, [window, dialogs] {
    // Reuse depends on the window carrying exactly this object name.
    auto* shown = window->findChild<NotificationsWindow*>(QStringLiteral("notificationsWindow"));
    if (shown == nullptr) shown = new NotificationsWindow(dialogs, window);
    show_over(shown, window);
  });
}

}  // namespace app
