// The Tools menu of the main window and its items: Notifications (Ctrl+L)
// opens the notification receiver's window.
#pragma once

#include <memory>

class QMainWindow;
class QMenuBar;

namespace app {

class Dialogs;

// Adds "Tools" at the end of the menu bar with "Notifications" (Ctrl+L, the
// shortcut working wherever the focus is in `window`). The notifications
// window is made on first use, a child of `window`.
void add_tools_menu(QMainWindow* window, QMenuBar* menu_bar, std::shared_ptr<Dialogs> dialogs);

}  // namespace app
