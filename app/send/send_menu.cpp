/*
 * Puts an entry in the Tools menu and one in the MIB panel's context menu; both end in open_send,
 * which keeps one window at a time. The window is given a function instead of an engine, so
 * local_engine starts the engine only when it is first asked for. The engine is held here and so
 * outlasts the windows that use it.
 */
#include "send_menu.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include "main_window.h"
#include "notify/tools_menu.h"
#include "mib/mib_panel.h"
#include "mib/mib_tree.h"
#include "send_notification_window.h"
#include "trapsend/engine.h"
#include "window_place.h"

namespace app {

namespace {

const QString kSendItem = QStringLiteral("Send Notification...");

QString qt(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

}  // namespace

SendMenu::SendMenu(MainWindow* window) : QObject(window), window_(window) {
  send_action_ = tools_menu(window->menu_bar())->addAction(kSendItem);
  send_action_->setObjectName(QStringLiteral("sendNotificationAction"));
  connect(send_action_, &QAction::triggered, this, [this] { open_send(QString()); });
  // A panel made before this connection gets no entry, so this object has to exist first.
  connect(window, &MainWindow::mib_panel_made, this, [this](MibPanel* panel) {
    connect(panel, &MibPanel::menu_opening, this, [this, panel](QMenu* menu) { add_to_mib_menu(panel, menu); });
  });
}

SendNotificationWindow* SendMenu::open_send(const QString& notification) {
  // The QPointer turns null once the window is destroyed, and the next call makes a new one.
  if (open_ == nullptr) {
    open_ = new SendNotificationWindow(window_, [this](QString& warning) -> const ops::LocalEngine& { return local_engine(warning); });
    show_over(open_, window_);
  } else {
    open_->show();
    open_->raise();
    open_->activateWindow();
  }
  if (!notification.isEmpty()) open_->set_notification(notification);
  return open_;
}

const ops::LocalEngine& SendMenu::local_engine(QString& warning) {
  // Set once and then kept, so the reference stays good; later calls leave warning untouched.
  if (!engine_) {
    std::string why;
    engine_ = trapsend::start_local_engine(why);
    warning = qt(why);
  }
  return *engine_;
}

void SendMenu::add_to_mib_menu(const MibPanel* panel, QMenu* menu) {
  const mib::Node* node = panel->current_node();
  if (node == nullptr || node->kind != mib::Kind::notification) return;
  QAction* send = menu->addAction(kSendItem);
  send->setObjectName(QStringLiteral("sendNotificationMibAction"));
  // Copied out as text, so the action does not hold on to the node.
  const QString name = qt(node->module + "::" + node->name);
  connect(send, &QAction::triggered, this, [this, name] { open_send(name); });
}

}  // namespace app
