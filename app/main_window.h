// The program's only top-level window: the request inputs on the left, Start
// and Stop, the two output panes and "Save to File" / "Clear" on the right,
// a status line under the panes, the caption strip across the top and a menu
// bar with "MIB" and "About". The MIB panel, when shown, stands at the left
// edge and the window grows by its width.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <QHash>
#include <QMainWindow>
#include <QRect>
#include <QSize>
#include <QStringList>
#include <QTimer>

#include "dialogs.h"
#include "mib_loader.h"

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QMenuBar;
class QPushButton;

namespace app {

class CaptionStrip;
class TableOpener;
class MibPanel;
class UpDown;
class WindowLink;

class MainWindow : public QMainWindow {
  Q_OBJECT

 public:
  // Makes this window the one run control drives. dialogs answers the modal
  // boxes and opens web addresses; nullptr means the real Qt ones.
  explicit MainWindow(std::shared_ptr<Dialogs> dialogs = nullptr);
  ~MainWindow() override;

  // A control by its number (run/controls.h), or nullptr.
  QWidget* control(int number) const;
  QListWidget* pane(int number) const;
  CaptionStrip* caption_strip() const { return caption_; }
  QMenuBar* menu_bar() const { return menu_bar_; }
  QAction* about_action() const { return about_action_; }
  // "Open as Table" (app/table_opener.h).
  TableOpener* table_opener() const { return table_opener_; }
  QMenu* mib_menu() const { return mib_menu_; }
  QAction* mib_tree_action() const { return mib_tree_action_; }
  QAction* load_mib_file_action() const { return load_mib_file_action_; }
  QAction* load_mib_folder_action() const { return load_mib_folder_action_; }
  QAction* open_as_table_action() const { return open_as_table_action_; }
  // The MIB panel (made when first shown; nullptr before), the status line.
  MibPanel* mib_panel() const { return mib_panel_; }
  QLabel* status_line() const { return status_line_; }
  // The dialog's own area: every control of the request lies in it.
  QWidget* client_area() const { return client_; }
  // True while MIB modules are being loaded in the background.
  bool mib_loading() const { return mib_loader_->loading(); }
  // The tree the panel shows: the latest load's (an empty one until the first is in).
  const std::shared_ptr<const MibTree>& mib_tree() const { return mib_tree_; }
  // Shows this store's objects in the panel and the status line and makes it
  // the one typed names are resolved in, as a finished load does.
  void set_mib_store(std::shared_ptr<const mib::Store> store);
  // The template's size in pixels for the window's font, the client size at start-up.
  QSize initial_client_size() const { return initial_client_size_; }

  // Window operations (GUI thread only).
  std::u16string read_text(int control) const;
  void warn(const QString& text);
  void set_control_enabled(int control, bool on);
  void set_control_visible(int control, bool on);
  int pane_count(int pane) const;
  bool add_pane_line(int pane, const std::u16string& line);
  void select_pane_line(int pane, int index);
  void scroll_pane_to_bottom(int pane);
  // Lines added and selections made since the last flush, into the panes now.
  void flush_panes();
  void apply_version();
  void disable_inputs();
  void enable_inputs();

  // The operator's commands.
  void clear_panes();
  void select_all_lines();
  void copy_selection();
  void open_line_editor();
  void save_output();
  void show_about();
  // Shows or hides the MIB panel, widening or narrowing the window by its width.
  void set_mib_panel_visible(bool on);
  void load_mib_file();
  void load_mib_folder();
  // Emits open_as_table_requested for the object the OID field names, when
  // that is a table, a row or a column.
  void open_oid_field_as_table();

 signals:
  // The operator asked to see a table, a row or a column as a table: from the
  // MIB panel's context menu or the MIB menu's "Open as Table" (the object the
  // OID field names). `oid` is the object's own OID (no instance arcs), on the
  // GUI thread. Both "Open as Table" items stay disabled while nothing is
  // connected to this signal.
  void open_as_table_requested(std::vector<std::uint32_t> oid);
  // The result lines' context menu is about to show: others add their items.
  void pane_menu_opening(QMenu* menu);
  // The MIB panel has been made (when it is first shown).
  void mib_panel_made(app::MibPanel* panel);

 protected:
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void build_controls();
  void init_controls();
  void guard_number(QLineEdit* field, UpDown* up_down, int highest);
  void relayout_panes();
  void open_link(const QUrl& url);
  void schedule_flush();
  void build_mib_menu();
  MibPanel* ensure_mib_panel();
  void start_mib_load();
  void mibs_loaded(std::shared_ptr<const MibTree> tree);
  void update_status_line();
  void update_table_action();
  bool table_hook_connected() const;
  int dialog_width() const;

  // What a pane has been given but not yet shown (see flush_panes).
  struct PaneBuffer {
    QStringList pending;
    int select = -1;
  };
  PaneBuffer* buffer(int pane);
  PaneBuffer buffers_[2];  // selectable, running
  QTimer flush_timer_;

  std::shared_ptr<Dialogs> dialogs_;
  WindowLink* link_ = nullptr;  // retired with the window: workers may outlive it
  QHash<int, QWidget*> controls_;
  QSize initial_client_size_;
  QRect initial_pane_rect_;  // both panes' place and size at start-up
  int start_width_ = 0;      // the window's width at start-up
  int minimum_width_ = 0;    // the window's least width without the MIB panel
  int mib_panel_width_ = 0;
  bool mib_panel_shown_ = false;

  CaptionStrip* caption_ = nullptr;
  TableOpener* table_opener_ = nullptr;
  QWidget* client_ = nullptr;
  QMenuBar* menu_bar_ = nullptr;
  QAction* about_action_ = nullptr;
  QMenu* mib_menu_ = nullptr;
  QAction* mib_tree_action_ = nullptr;
  QAction* load_mib_file_action_ = nullptr;
  QAction* load_mib_folder_action_ = nullptr;
  QAction* open_as_table_action_ = nullptr;
  QWidget* body_ = nullptr;
  MibPanel* mib_panel_ = nullptr;
  QLabel* status_line_ = nullptr;
  MibLoader* mib_loader_ = nullptr;
  MibSources mib_sources_;
  std::shared_ptr<const MibTree> mib_tree_;
  QLineEdit* port_ = nullptr;
  QLineEdit* timeout_ = nullptr;
  UpDown* port_up_down_ = nullptr;
  UpDown* timeout_up_down_ = nullptr;
  QComboBox* version_ = nullptr;
  QComboBox* auth_protocol_ = nullptr;
  QComboBox* priv_protocol_ = nullptr;
  QComboBox* request_type_ = nullptr;
  QListWidget* selectable_pane_ = nullptr;
  QListWidget* running_pane_ = nullptr;
  QLineEdit* line_editor_ = nullptr;
  QPushButton* start_ = nullptr;
  QPushButton* stop_ = nullptr;
  QPushButton* clear_ = nullptr;
};

}  // namespace app
