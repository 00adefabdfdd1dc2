// The program's only top-level window: the request inputs on the left, Start
// and Stop, the two output panes and "Save to File" / "Clear" on the right,
// a status line under the panes, the caption strip across the top and the
// menu bar (menus.h). At its start-up size every control stands where the
// dialog template puts it; larger, the panes take the extra width and height.
// The MIB panel, when shown, stands at the left edge beside a splitter, and
// the window grows by its width.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QHash>
#include <QPointer>
#include <QMainWindow>
#include <QRect>
#include <QSize>
#include <QStringList>
#include <QTimer>

#include "dialogs.h"
#include "menus.h"
#include "mib_loader.h"
#include "panes/pane_model.h"
#include "run/run_control.h"
#include "settings.h"

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QMenuBar;
class QPushButton;
class QScrollArea;
class QSplitter;

namespace app {

class CaptionStrip;
class FastWalkBox;
class FindBar;
class TableOpener;
class MibPanel;
class ResultPane;
class StatusLine;
class UpDown;
class WindowKeys;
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
  ResultPane* pane(int number) const;
  CaptionStrip* caption_strip() const { return caption_; }
  QMenuBar* menu_bar() const { return menu_bar_; }
  const Menus& menus() const { return menus_; }
  QAction* about_action() const { return menus_.about; }
  // "Open as Table" (app/table_opener.h).
  TableOpener* table_opener() const { return table_opener_; }
  QMenu* mib_menu() const { return menus_.mib; }
  QAction* mib_tree_action() const { return menus_.mib_tree; }
  QAction* load_mib_file_action() const { return menus_.load_mib_file; }
  QAction* load_mib_folder_action() const { return menus_.load_mib_folder; }
  QAction* open_as_table_action() const { return menus_.open_as_table; }
  // The MIB panel (made when first shown; nullptr before), the splitter
  // beside it, the status line and the find bar.
  MibPanel* mib_panel() const { return mib_panel_; }
  QSplitter* splitter() const { return body_; }
  StatusLine* status_line() const { return status_line_; }
  FindBar* find_bar() const { return find_bar_; }
  // The dialog's own area: every control of the request lies in it.
  QWidget* client_area() const { return client_; }
  // The request's fields (the form, in its scroll area at the client area's
  // left): it scrolls when the window is smaller than its start-up size.
  QScrollArea* form_area() const { return form_area_; }
  QWidget* form() const { return form_; }
  // Scrolls the form so that this control of it is in view.
  void reveal_control(QWidget* control);
  // True while MIB modules are being loaded in the background.
  bool mib_loading() const { return mib_loader_->loading(); }
  // The tree the panel shows: the latest load's (an empty one until the first is in).
  const std::shared_ptr<const MibTree>& mib_tree() const { return mib_tree_; }
  // Shows this store's objects in the panel and the status line and makes it
  // the one typed names are resolved in, as a finished load does.
  void set_mib_store(std::shared_ptr<const mib::Store> store);
  // The MIB files and folders the operator loaded (remembered in the settings).
  const MibSources& mib_sources() const { return mib_sources_; }
  // Remembers these instead and loads the modules again with them.
  void set_mib_sources(MibSources sources);
  // The template's size in pixels for the window's font, the client size at start-up.
  QSize initial_client_size() const { return initial_client_size_; }

  // Window operations (GUI thread only).
  std::u16string read_text(int control) const;
  // The other way: a text field takes the text, a drop-down list selects the
  // item of that text (and stays as it is when it has none).
  void set_text(int control, const QString& text);
  void warn(const QString& text);
  void set_control_enabled(int control, bool on);
  void set_control_visible(int control, bool on);
  int pane_count(int pane) const;
  bool add_pane_line(int pane, const std::u16string& line);
  // Both panes show run control's kept lines up to `end` (at the next flush).
  void show_kept_lines(std::size_t end);
  // The form the panes draw the kept lines in (names form while View > Names in Lines is on).
  PaneForm pane_form() const;
  void select_pane_line(int pane, int index);
  void scroll_pane_to_bottom(int pane);
  // Lines added and selections made since the last flush, into the panes now.
  void flush_panes();
  void apply_version();
  void disable_inputs();
  void enable_inputs();

  // Says in the status line why the run that ended failed (run control).
  void show_failure_reason(const QString& sentence);

  // The operator's commands.
  // Start: run control's start_run with the window's run options; a request
  // that starts puts its device first in the Recent list.
  void start_request();
  // The same with these options (a request from the MIB panel's menu).
  void start_request(const run::RunOptions& options);
  // The window's run control: Start, Stop, the lines of its runs.
  run::RunControl& run_control() const { return *control_; }
  // What every run of the window asks of run control: Subtree only, and the
  // names store while View > Names in Lines is on (app/view/names_in_lines.cpp).
  run::RunOptions run_options() const;
  // View > Names in Lines: the lines shown are rewritten in the form chosen
  // (not while a run is active); remembered in the settings.
  void set_names_in_lines(bool on);
  bool names_in_lines() const;
  // View > Units in Values: the names form adds each object's UNITS.
  void set_units_in_values(bool on);
  bool units_in_values() const;
  // The latest run's lines shown again in the form the View menu asks for.
  void show_lines_again();
  // The fields name a target that is no device (a snapshot served on the
  // loopback): runs against it are not listed in Recent devices.
  void set_temporary_target(bool on) { temporary_target_ = on; }
  // While the fields stand for a saved device: the line before each run's
  // own lines ("Device core-1 (core/site-a)") and the device's retries;
  // an empty heading and nothing: none.
  void set_saved_device(const QString& heading, std::optional<int> retries) {
    run_heading_ = heading;
    run_retries_ = retries;
  }
  // Fills the fields with a device of the Recent list (while idle).
  void use_recent_device(const RecentDevice& device);
  // Opens the Recent list under the address field.
  void show_recent_list();
  void clear_panes();
  void select_all_lines();
  void copy_selection();
  // The pane's selected lines to the clipboard (many of them with progress and Stop).
  void copy_lines(ResultPane* pane);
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
  // Enables "Open as Table" when the OID field names a table and something opens it.
  void update_table_action();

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
  // mib_tree() is another (a load has delivered), or a load has started.
  void mib_tree_changed();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  void build_controls();
  void build_find_bar();
  void build_recent_button();
  void init_controls();
  void set_start_size();
  // The least size: what keeps every control reachable, and the Part's
  // 650 x 585 where the screen has room for it (plus the MIB panel's least).
  void update_minimum_size();
  // A window larger than its screen's room, or off it, is brought onto it.
  void fit_on_screen();
  // Opens the MIB panel at start-up when it was open at the last close.
  void restore_mib_panel();
  void guard_number(QLineEdit* field, UpDown* up_down, int highest);
  void relayout_panes();
  // At the end of a run started by start_request (and after a refused Start):
  // its device goes first in the Recent list if it answered, and the focus
  // goes back where it was before Start.
  void request_ended();
  void open_link(const QUrl& url);
  void schedule_flush();
  MibPanel* ensure_mib_panel();
  void apply_panel_width();
  void start_mib_load();
  void mibs_loaded(std::shared_ptr<const MibTree> tree);
  void update_status_line();
  void update_highlight();
  void go_to_line(int row);
  bool table_hook_connected() const;

  // What a pane has been given but not yet shown (see flush_panes).
  struct PaneBuffer {
    std::vector<std::u16string> pending;  // lines given to the pane itself
    std::size_t kept_end = 0;             // the kept lines to show up to
    int select = -1;
  };
  PaneBuffer* buffer(int pane);
  PaneBuffer buffers_[2];  // selectable, running
  QTimer flush_timer_;

  std::shared_ptr<Dialogs> dialogs_;
  WindowLink* link_ = nullptr;  // detached, then deleted, with the window
  // The window's run control; it ends (and waits for its run's thread) before the link goes.
  std::unique_ptr<run::RunControl> control_;
  QHash<int, QWidget*> controls_;
  QSize initial_client_size_;
  QSize start_client_size_;  // the dialog area's size at the start-up size
  // As the template places them: both panes, and what stands under them.
  QRect initial_pane_rect_;
  QRect initial_start_rect_;
  QRect initial_stop_rect_;
  QRect initial_save_rect_;
  QRect initial_clear_rect_;
  QRect initial_status_rect_;
  int minimum_width_ = 0;  // the window's least width without the MIB panel
  int pending_panel_width_ = 0;  // the panel's width, once the window has grown for it
  bool mib_panel_shown_ = false;
  bool panel_in_geometry_ = false;  // the panel opens in the width the window has
  bool screen_watched_ = false;
  bool framed_fit_done_ = false;  // fitted again once the frame was known
  QRect last_room_;  // the room of the screen the window was last on
  void fit_once_framed();
  QSize least_size_;  // the least that keeps every control reachable
  QString run_failure_;  // why the last run failed, in words; empty when it did not
  // The device of the run start_request started, until that run ends.
  std::optional<RecentDevice> run_device_;
  QPointer<QWidget> focus_before_run_;  // where the focus was when Start was given
  bool temporary_target_ = false;
  QString run_heading_;
  std::optional<int> run_retries_;

  CaptionStrip* caption_ = nullptr;
  TableOpener* table_opener_ = nullptr;
  QWidget* client_ = nullptr;
  QScrollArea* form_area_ = nullptr;
  QWidget* form_ = nullptr;
  int form_full_width_ = 0;  // the form's width at the start-up size: up to Start's left edge
  int right_margin_ = 0;     // between the panes and the window's right edge
  QMenuBar* menu_bar_ = nullptr;
  Menus menus_;
  WindowKeys* keys_ = nullptr;
  QSplitter* body_ = nullptr;
  MibPanel* mib_panel_ = nullptr;
  StatusLine* status_line_ = nullptr;
  FindBar* find_bar_ = nullptr;
  QCheckBox* subtree_only_ = nullptr;
  FastWalkBox* fast_walk_ = nullptr;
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
  ResultPane* selectable_pane_ = nullptr;
  ResultPane* running_pane_ = nullptr;
  QLineEdit* line_editor_ = nullptr;
  QPushButton* start_ = nullptr;
  QPushButton* stop_ = nullptr;
  QPushButton* clear_ = nullptr;
};

}  // namespace app
