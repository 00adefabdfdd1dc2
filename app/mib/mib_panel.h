// The MIB panel at the window's left edge: a search field, the tree of every
// known object (or, while a search is typed, its matches: first the object a
// pasted name, name with index or instance OID names, then the names holding
// the text, in OID order), the details of the selected object, what failed
// to load, and at its foot how many modules are loaded with a button for the
// list of them.
#pragma once

#include <memory>

#include <QWidget>

#include "mib/mib_tree.h"

class QLabel;
class QMenu;
class QLineEdit;
class QListView;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QTreeView;

namespace app {

class MibMatchModel;
class MibTreeModel;

class MibPanel : public QWidget {
  Q_OBJECT

 public:
  // At most this many matches are listed for one search.
  static constexpr std::size_t kMaxMatches = 2000;

  explicit MibPanel(QWidget* parent = nullptr);

  // Shows another tree (a store loaded later); the search is run again.
  void set_tree(std::shared_ptr<const MibTree> tree);
  const std::shared_ptr<const MibTree>& tree() const { return tree_; }
  // Whether modules are being loaded (a note above the tree says so).
  void set_loading(bool loading);
  // Selects and shows the object with this OID in the tree (the search is
  // cleared). An instance's OID shows its object (its longest known prefix).
  bool reveal(const mib::Arcs& oid);
  // The node whose details are shown (nullptr when none or an unnamed arc).
  const mib::Node* current_node() const { return current_node_; }
  // The OID whose details are shown: the node's, an unnamed arc's, or the
  // instance a search named ("ifDescr.3"); empty when none.
  const mib::Arcs& current_oid() const { return current_oid_; }
  // What a request for the current object asks for, as the OID field takes
  // it: an instance as it is, a scalar's instance (OID.0), any other node's
  // OID; empty when none.
  QString current_request_oid() const;

  QLineEdit* search_field() const { return search_; }
  QTreeView* tree_view() const { return tree_view_; }
  QListView* match_view() const { return match_view_; }
  QPlainTextEdit* details() const { return details_; }
  // What failed: modules and files not loaded, modules read in part, sources
  // that are none (modules loaded with warnings are not in it).
  QListWidget* problems() const { return problems_; }
  // "N modules loaded", with the warnings and failures counted.
  QLabel* modules_summary() const { return modules_summary_; }
  QPushButton* modules_button() const { return modules_button_; }

 signals:
  // Double-click or Enter on a node: the text for the OID field.
  void picked(const QString& oid_text);
  // "Open as Table" on a table, row or column node.
  void open_as_table(const mib::Arcs& oid);
  // The context menu of current_node() is about to show: others add their items.
  void menu_opening(QMenu* menu);
  // "Modules…" at the panel's foot.
  void modules_requested();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void run_search();
  void show_tree_entry(const QModelIndex& index);
  void show_match(const QModelIndex& index);
  void show_details(const mib::Node* node, const mib::Arcs& oid);
  void clear_details();
  void pick_current();
  void show_menu(QWidget* view, const QPoint& where);

  std::shared_ptr<const MibTree> tree_;
  // The instance the search text names ("ifDescr.3", an instance OID): shown
  // when its object is the current match. Empty when the text names none.
  mib::Arcs searched_instance_;
  const mib::Node* current_node_ = nullptr;
  mib::Arcs current_oid_;

  QLineEdit* search_ = nullptr;
  QLabel* loading_ = nullptr;
  QLabel* match_note_ = nullptr;
  QStackedWidget* views_ = nullptr;
  QTreeView* tree_view_ = nullptr;
  QListView* match_view_ = nullptr;
  MibTreeModel* tree_model_ = nullptr;
  MibMatchModel* match_model_ = nullptr;
  QPlainTextEdit* details_ = nullptr;
  QLabel* problems_label_ = nullptr;
  QListWidget* problems_ = nullptr;
  QLabel* modules_summary_ = nullptr;
  QPushButton* modules_button_ = nullptr;
};

// "N modules loaded, M warnings, K failures" (the parts that are not 0 after
// the first).
QString modules_summary(const mib::ModuleList& list);

// True for the kinds "Open as Table" takes: table, row and column.
bool opens_as_table(const mib::Node* node);

}  // namespace app
