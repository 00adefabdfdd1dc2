// "Watch": opens watch windows from the result lines' context menu, the MIB
// panel's context menu and the table window's cells, with the main window's
// current settings for the device.
#pragma once

#include <memory>
#include <vector>

#include <QObject>
#include <QStringList>

#include "mib/store.h"
#include "watch/poller.h"

class QMenu;

namespace app {

class Dialogs;
class MainWindow;
class MibPanel;
class TableWindow;
class WatchWindow;

class WatchOpener final : public QObject {
  Q_OBJECT

 public:
  // Adds the "Watch" items to the window's menus (a child of the window).
  WatchOpener(MainWindow* window, std::shared_ptr<Dialogs> dialogs);

  // Opens a watch window for the objects with the settings the main window
  // holds now, checked as for a Get; nullptr, after a warning box for each
  // problem, when they are refused or there is nothing to watch.
  WatchWindow* open(std::vector<watch::Watched> objects);

 signals:
  void watch_opened(app::WatchWindow* window);

 private:
  void add_to_pane_menu(QMenu* menu);
  void add_to_mib_menu(MibPanel* panel, QMenu* menu);
  void add_to_table_window(TableWindow* table);

  MainWindow* window_;
  std::shared_ptr<Dialogs> dialogs_;
};

// The OIDs of the binding lines among `lines` ("Oid = OID  Value = ..."),
// by number or by name (looked up in `store`), each once, in order.
std::vector<mib::Arcs> binding_oids(const QStringList& lines, const mib::Store& store);

// What "Watch" takes for a node of the MIB: a scalar's instance .0, or a
// column (every row); nothing for other nodes.
std::optional<watch::Watched> watched_node(const mib::Node* node);

}  // namespace app
