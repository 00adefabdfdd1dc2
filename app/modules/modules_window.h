// MIB > Modules… (and "Modules…" at the MIB panel's foot): every module the
// window knows, where it came from (built in, or its file), how many objects
// it defines and its warnings; apart from them, what failed (modules not
// loaded or read only in part, files and folders that are no MIB source);
// and the MIB files and folders the operator loaded, each of which can be
// removed (the modules are then loaded again without it, and it is no longer
// remembered).
#pragma once

#include <QDialog>
#include <QObject>

class QAction;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTreeWidget;

namespace app {

class MainWindow;

class ModulesWindow final : public QDialog {
  Q_OBJECT

 public:
  // Not modal; it follows the window's loads while open.
  explicit ModulesWindow(MainWindow* window);

  QLabel* summary() const { return summary_; }
  QLineEdit* filter() const { return filter_; }
  // One item per module (name, from, objects, state), below it why it was
  // read only in part and its warnings.
  QTreeWidget* modules() const { return modules_; }
  // What failed to load.
  QListWidget* failures() const { return failures_; }
  // The remembered files and folders, each item's data (Qt::UserRole) its path.
  QListWidget* sources() const { return sources_; }
  QPushButton* remove_button() const { return remove_; }

  // Shows the window's modules and sources as they are now.
  void refresh();
  // Forgets the selected file or folder and loads the modules again.
  void remove_selected_source();

 private:
  void apply_filter();

  MainWindow* window_;
  QLabel* summary_ = nullptr;
  QLineEdit* filter_ = nullptr;
  QTreeWidget* modules_ = nullptr;
  QLabel* failures_label_ = nullptr;
  QListWidget* failures_ = nullptr;
  QListWidget* sources_ = nullptr;
  QPushButton* remove_ = nullptr;
};

// Adds "Modules…" to the MIB menu and answers the MIB panel's button: both
// show the one modules window.
class ModulesMenu final : public QObject {
  Q_OBJECT

 public:
  explicit ModulesMenu(MainWindow* window);

  QAction* action() const { return action_; }
  // Shows the modules window (made when first asked for) and raises it.
  ModulesWindow* show_modules();

 private:
  MainWindow* window_;
  QAction* action_ = nullptr;
  ModulesWindow* modules_window_ = nullptr;
};

}  // namespace app
