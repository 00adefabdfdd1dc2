// The Tools menu of the main window and its items: Notifications (Ctrl+L)
// opens the notification receiver's window.
#pragma once

#include <memory>

class QMainWindow;
class QMenu;
class QMenuBar;

namespace app {

class Dialogs;

// Adds "Tools" before the bar's About (else at its end) with "Notifications" (Ctrl+L, the
// shortcut working wherever the focus is in `window`). The notifications
// window is made on first use, a child of `window`.
void add_tools_menu(QMainWindow* window, QMenuBar* menu_bar, std::shared_ptr<Dialogs> dialogs);

// The bar's Tools menu ("toolsMenu"), made before About (else at the end)
// when there is none yet: the menu the other tools add their items to.
QMenu* tools_menu(QMenuBar* menu_bar);

}  // namespace app
