// From the MIB tree to the device and back: Get, GetNext and Walk in the MIB
// panel's context menu (with the main window's settings, the object's OID put
// into the OID field), and "Show in MIB Tree" in a result line's context menu.
#pragma once

#include <QObject>
#include <QString>

class QMenu;

namespace app {

class MainWindow;
class MibPanel;

class MibActions final : public QObject {
  Q_OBJECT

 public:
  // Adds the items to the window's context menus (a child of the window).
  explicit MibActions(MainWindow* window);

  // Puts `oid` into the OID field, chooses the request type ("Get",
  // "GetNext", "Walk") and starts the request as Start does; nothing while a
  // request runs.
  void request(const QString& request_type, const QString& oid);
  // Opens the MIB panel and selects the object of the result line's OID
  // (its longest known prefix); false when the line names no known object.
  bool show_in_tree(const QString& line);

 private:
  void add_to_mib_menu(MibPanel* panel, QMenu* menu);
  void add_to_pane_menu(QMenu* menu);

  MainWindow* window_;
};

}  // namespace app
