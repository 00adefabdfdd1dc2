// The window's menu bar, all of it in one place: File, Edit, View, MIB and About,
// each with its Alt mnemonic. A new item is one line in menus.cpp (an item()
// call in its menu's function); a new menu is a function there, called in
// the order of the bar.
#pragma once

class QAction;
class QMenu;
class QMenuBar;

namespace app {

class MainWindow;
class RecentMenu;

struct Menus {
  QMenu* file = nullptr;
  QAction* save_to_file = nullptr;
  RecentMenu* recent = nullptr;
  QAction* quit = nullptr;

  QMenu* edit = nullptr;
  QAction* find = nullptr;
  QAction* find_next = nullptr;
  QAction* find_previous = nullptr;
  QAction* go_to_oid = nullptr;  // F6: the OID field, its text selected

  QMenu* view = nullptr;
  QAction* names_in_lines = nullptr;
  QAction* units_in_values = nullptr;

  QMenu* mib = nullptr;
  QAction* mib_tree = nullptr;
  QAction* load_mib_file = nullptr;
  QAction* load_mib_folder = nullptr;
  QAction* open_as_table = nullptr;

  QAction* about = nullptr;  // a command of the bar itself, not a drop-down
};

// Fills the bar and connects every item to the window.
Menus build_menus(MainWindow& window, QMenuBar& bar);

}  // namespace app
