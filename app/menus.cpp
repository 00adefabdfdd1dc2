/*
 * Fills the menu bar one menu at a time and returns pointers to what it made. Plain commands go
 * through one helper that names them, sets their key and connects them; items with a check mark
 * are built by hand, because their slot needs the new state. What can change while the window
 * lives, such as whether saving is possible or the OID field names a table, is read again as the
 * menu that shows it opens.
 */
#include "menus.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>

#include "find/find_bar.h"
#include "main_window.h"
#include "recent/recent_devices.h"
#include "run/controls.h"
#include "run/run_control.h"
#include "settings.h"
#include "texts.h"

namespace app {

namespace {

// One menu item: its text (with & before the mnemonic), object name, key
// (empty: none) and what it does. A key works wherever the focus is in the window.
template <typename Slot>
QAction* item(MainWindow& window, QMenu* menu, const QString& text, const char* name, const QKeySequence& keys,
              Slot slot) {
  QAction* action = menu->addAction(text);
  action->setObjectName(QString::fromLatin1(name));
  if (!keys.isEmpty()) {
    action->setShortcut(keys);
    window.addAction(action);
  }
  // The window is the connection's context, so a slot holding a reference to it is disconnected
  // when the window goes.
  QObject::connect(action, &QAction::triggered, &window, slot);
  return action;
}

QMenu* menu(QMenuBar& bar, const QString& title, const char* name) {
  QMenu* m = bar.addMenu(title);
  m->setObjectName(QString::fromLatin1(name));
  return m;
}

void file_menu(MainWindow& w, QMenuBar& bar, Menus& m) {
  m.file = menu(bar, QStringLiteral("&File"), "fileMenu");
  m.save_to_file = item(w, m.file, QStringLiteral("&Save to File…"), "saveToFileAction", {}, [&w] {
    // The item's state is only as fresh as the menu's last opening, so the button is asked again
    // at the click: if it was disabled meanwhile, nothing is saved.
    if (w.control(run::kSaveToFile)->isEnabled()) w.save_output();
  });
  // addMenu() does not take ownership of a menu passed to it; the File menu as parent is what
  // deletes this one.
  m.recent = new RecentMenu(m.file);
  m.file->addMenu(m.recent);
  m.file->addSeparator();
  // Closes the window instead of quitting the application directly, so that its closeEvent runs.
  m.quit = item(w, m.file, QStringLiteral("&Quit"), "quitAction", QKeySequence(Qt::CTRL | Qt::Key_Q), [&w] { w.close(); });
  // Save to File is there while the window is idle, as its button is.
  QObject::connect(m.file, &QMenu::aboutToShow, &w, [&w, save = m.save_to_file] {
    // The lambda holds the action's pointer itself: m refers to a local of build_menus, which is
    // gone when the menu opens.
    save->setEnabled(w.control(run::kSaveToFile)->isEnabled());
  });
}

void edit_menu(MainWindow& w, QMenuBar& bar, Menus& m) {
  m.edit = menu(bar, QStringLiteral("&Edit"), "editMenu");
  m.find = item(w, m.edit, QStringLiteral("&Find…"), "findAction", QKeySequence(Qt::CTRL | Qt::Key_F),
                [&w] { w.find_bar()->open(); });
  m.find_next = item(w, m.edit, QStringLiteral("Find &Next"), "findNextAction", QKeySequence(Qt::Key_F3), [&w] {
    // With the find bar closed, F3 opens it and does not step; once it is visible, the next press
    // steps.
    w.find_bar()->isVisible() ? w.find_bar()->next() : w.find_bar()->open();
  });
  m.find_previous = item(w, m.edit, QStringLiteral("Find &Previous"), "findPreviousAction",
                         QKeySequence(Qt::SHIFT | Qt::Key_F3), [&w] {
                           w.find_bar()->isVisible() ? w.find_bar()->previous() : w.find_bar()->open();
                         });
  m.edit->addSeparator();
  // As a web browser's address bar: straight to the OID, ready to type over.
  m.go_to_oid = item(w, m.edit, QStringLiteral("Go to &OID Field"), "goToOidAction", QKeySequence(Qt::Key_F6), [&w] {
    // The cast is unchecked: the control registered as kOid has to be a QLineEdit.
    auto* oid = static_cast<QLineEdit*>(w.control(run::kOid));
    // Leaves before the form is scrolled, since a disabled field cannot take the focus.
    if (!oid->isEnabled()) return;
    w.reveal_control(oid);
    oid->setFocus(Qt::ShortcutFocusReason);
    oid->selectAll();
  });
}

void view_menu(MainWindow& w, QMenuBar& bar, Menus& m) {
  m.view = menu(bar, QStringLiteral("&View"), "viewMenu");
  m.names_in_lines = m.view->addAction(QStringLiteral("Names in &Lines"));
  m.names_in_lines->setObjectName(QStringLiteral("namesInLinesAction"));
  m.names_in_lines->setCheckable(true);
  // Set before the connection below, so that restoring the saved state does not call into a window
  // still being built.
  m.names_in_lines->setChecked(Settings::names_in_lines());
  QObject::connect(m.names_in_lines, &QAction::toggled, &w, &MainWindow::set_names_in_lines);
  m.units_in_values = m.view->addAction(QStringLiteral("&Units in Values"));
  m.units_in_values->setObjectName(QStringLiteral("unitsInValuesAction"));
  m.units_in_values->setCheckable(true);
  m.units_in_values->setChecked(Settings::units_in_values());
  QObject::connect(m.units_in_values, &QAction::toggled, &w, &MainWindow::set_units_in_values);
  // The panes draw their lines in the form chosen, also while a run adds them.
  QObject::connect(m.view, &QMenu::aboutToShow, &w, [names = m.names_in_lines, units = m.units_in_values] {
    names->setEnabled(true);
    // Units are added in the names form only, so the item is greyed while names are off. Its check
    // mark stays as it was.
    units->setEnabled(names->isChecked());
  });
}

void mib_menu(MainWindow& w, QMenuBar& bar, Menus& m) {
  m.mib = menu(bar, QStringLiteral("&MIB"), "mibMenu");
  m.mib_tree = m.mib->addAction(QStringLiteral("MIB &Tree"));
  m.mib_tree->setObjectName(QStringLiteral("mibTreeAction"));
  m.mib_tree->setCheckable(true);
  m.mib_tree->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_T));
  w.addAction(m.mib_tree);
  // toggled comes only when the check mark changes, whether by the operator or by code; setting
  // the state it already has calls nothing.
  QObject::connect(m.mib_tree, &QAction::toggled, &w, &MainWindow::set_mib_panel_visible);
  m.mib->addSeparator();
  m.load_mib_file = item(w, m.mib, QStringLiteral("Load MIB &File…"), "loadMibFileAction", {}, [&w] { w.mibs().load_file(); });
  m.load_mib_folder =
      item(w, m.mib, QStringLiteral("Load MIB F&older…"), "loadMibFolderAction", {}, [&w] { w.mibs().load_folder(); });
  m.mib->addSeparator();
  m.open_as_table =
      item(w, m.mib, QStringLiteral("Open as T&able"), "openAsTableAction", {}, &MainWindow::open_oid_field_as_table);
  // Disabled until the menu first opens and the window looks at the OID field. The item has no
  // key, so the operator reaches it only through the menu.
  m.open_as_table->setEnabled(false);
  QObject::connect(m.mib, &QMenu::aboutToShow, &w, &MainWindow::update_table_action);
}

}  // namespace

// While building, only the settings and the window's action list are used. The find bar, the
// controls and the MIB modules are fetched when a slot runs, so they may be made after the bar,
// but before the operator can use it.
Menus build_menus(MainWindow& w, QMenuBar& bar) {
  Menus m;
  file_menu(w, bar, m);
  edit_menu(w, bar, m);
  view_menu(w, bar, m);
  mib_menu(w, bar, m);
  m.about = bar.addAction(kAboutItem);
  m.about->setObjectName(QStringLiteral("aboutAction"));
  QObject::connect(m.about, &QAction::triggered, &w, &MainWindow::show_about);
  return m;
}

}  // namespace app
