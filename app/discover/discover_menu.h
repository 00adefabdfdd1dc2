// Tools > "Discover..." and "Ask Many Devices...": the two windows, made when
// first asked for, over the devices menu's saved devices.
#pragma once

#include <QObject>
#include <QPointer>

class QAction;

namespace app {

class AskWindow;
class DevicesMenu;
class DiscoverWindow;
class MainWindow;

class DiscoverMenu final : public QObject {
  Q_OBJECT

 public:
  // After the devices menu (whose saved devices and credential sets it uses).
  explicit DiscoverMenu(MainWindow* window);

  DiscoverWindow* show_discover();
  AskWindow* show_ask();
  QAction* discover_action() const { return discover_; }
  QAction* ask_action() const { return ask_; }

 private:
  MainWindow* window_;
  DevicesMenu* devices_;
  QAction* discover_;
  QAction* ask_;
  QPointer<DiscoverWindow> discover_window_;
  QPointer<AskWindow> ask_window_;
};

}  // namespace app
