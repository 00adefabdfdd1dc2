// Tools > "Send Notification...", and "Send Notification..." in the MIB
// panel's context menu on a notification: each opens the Send Notification
// window. It also keeps the engine our SNMPv3 traps come from for as long as
// the main window lives (one boots for every trap it sends).
#pragma once

#include <optional>

#include <QObject>
#include <QPointer>
#include <QString>

#include "ops/session.h"

class QAction;
class QMenu;

namespace app {

class MainWindow;
class MibPanel;
class SendNotificationWindow;

class SendMenu final : public QObject {
  Q_OBJECT

 public:
  explicit SendMenu(MainWindow* window);

  QAction* send_action() const { return send_action_; }
  // Opens the window (or raises the one open) for a notification named as
  // in the MIB or by its OID; empty leaves the one it shows.
  SendNotificationWindow* open_send(const QString& notification);

  // The engine our SNMPv3 traps come from, started (its boots taken) on first
  // use; `warning` says once why its state could not be kept.
  const ops::LocalEngine& local_engine(QString& warning);

 private:
  void add_to_mib_menu(const MibPanel* panel, QMenu* menu);

  MainWindow* window_;
  QAction* send_action_ = nullptr;
  QPointer<SendNotificationWindow> open_;
  std::optional<ops::LocalEngine> engine_;
};

}  // namespace app
