// Tools > "Set..." and "Set..." in the context menus of the result lines and
// of the MIB panel: each opens the Set window for an object.
#pragma once

#include <QObject>
#include <QString>

class QAction;
class QMenu;

namespace app {

class MainWindow;
class MibPanel;
class SetDialog;

class SetMenu final : public QObject {
  Q_OBJECT

 public:
  // Adds "Set..." to the window's Tools menu (made when there is none yet)
  // and to its context menus.
  explicit SetMenu(MainWindow* window);

  // Opens the Set window (modal to the main window) for an object typed as a
  // name or dotted OID; empty leaves the object to the operator.
  SetDialog* open_set(const QString& object);

 private:
  void add_to_pane_menu(QMenu* menu);
  void add_to_mib_menu(const MibPanel* panel, QMenu* menu);

  MainWindow* window_;
  QAction* set_action_ = nullptr;
};

}  // namespace app
