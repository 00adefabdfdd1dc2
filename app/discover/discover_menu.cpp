/*
 * Adds the two actions to the tools menu and opens their windows, making a window on first use and
 * bringing the same one forward afterwards. Both work on the profiles of the DevicesMenu found
 * under the main window; without one the actions are disabled and the show functions return null.
 */
#include "discover_menu.h"

#include <QAction>
#include <QMenu>

#include "ask_window.h"
#include "devices/devices_menu.h"
#include "discover_window.h"
#include "main_window.h"
#include "notify/tools_menu.h"
#include "window_place.h"

namespace app {

DiscoverMenu::DiscoverMenu(MainWindow* window)
    : QObject(window), window_(window), devices_(window->findChild<DevicesMenu*>()) {
  QMenu* tools = tools_menu(window->menu_bar());
  discover_ = tools->addAction(QStringLiteral("&Discover..."));
  discover_->setObjectName(QStringLiteral("discoverAction"));
  ask_ = tools->addAction(QStringLiteral("Ask &Many Devices..."));
  ask_->setObjectName(QStringLiteral("askAction"));
  discover_->setEnabled(devices_ != nullptr);
  ask_->setEnabled(devices_ != nullptr);
  connect(discover_, &QAction::triggered, this, [this] { (void)show_discover(); });
  connect(ask_, &QAction::triggered, this, [this] { (void)show_ask(); });
}

DiscoverWindow* DiscoverMenu::show_discover() {
  if (devices_ == nullptr) return nullptr;
  // The window deletes itself when closed, which sets this QPointer to null; the next call then
  // makes a new one.
  if (!discover_window_) {
    discover_window_ = new DiscoverWindow(window_, devices_->profiles());
    discover_window_->setAttribute(Qt::WA_DeleteOnClose);
    // A run going on in the ask window makes show_found() leave its list as it is.
    connect(discover_window_, &DiscoverWindow::ask_requested, this,
            [this](const std::vector<discover::Device>& found) {
              if (AskWindow* w = show_ask()) w->show_found(found);
            });
    show_over(discover_window_, window_);
  } else {
    // The credential sets may have changed while the window stood open.
    discover_window_->reload_sets();
  }
  discover_window_->show();
  discover_window_->raise();
  discover_window_->activateWindow();
  return discover_window_;
}

AskWindow* DiscoverMenu::show_ask() {
  if (devices_ == nullptr) return nullptr;
  if (!ask_window_) {
    ask_window_ = new AskWindow(window_, devices_->profiles());
    ask_window_->setAttribute(Qt::WA_DeleteOnClose);
    ask_window_->show_group(QString());
    show_over(ask_window_, window_);
  }
  ask_window_->show();
  ask_window_->raise();
  ask_window_->activateWindow();
  return ask_window_;
}

}  // namespace app
