// The program's only top-level window: the request's fields on the left
// (app/form/), Start and Stop, the two output panes and "Save to File" /
// "Clear" on the right, a status line under the panes, the caption strip
// across the top and the menu bar (menus.h). At its start-up size every
// control stands where the dialog template puts it; larger, the panes take
// the extra width and height (window_layout.cpp). The MIB panel, when shown,
// stands at the left edge beside a splitter, and the window grows by its
// width. The window makes its features (each in a folder of its own) and
// connects them; run control drives it through its link (window_link.h).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QMainWindow>
#include <QPointer>
#include <QRect>
#include <QSize>

#include "dialogs.h"
#include "form/template_placer.h"
#include "menus.h"
#include "mib/mib_modules.h"
#include "panes/pane_model.h"
#include "run/run_control.h"

class QLineEdit;
class QMenu;
class QMenuBar;
class QPushButton;
class QScrollArea;
class QSplitter;

namespace app {

class FastWalkBox;
class FindBar;
class MibPanel;
class OutputPanes;
class RecentList;
class RequestForm;
class ResultPane;
class StatusLine;
class TableOpener;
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
  QWidget* control(int number) const { return controls_.value(number, nullptr); }
  // The output panes and the line view over them.
  OutputPanes& panes() const { return *panes_; }
  QMenuBar* menu_bar() const { return menu_bar_; }
  const Menus& menus() const { return menus_; }
  // "Open as Table" (app/table/table_opener.h).
  TableOpener* table_opener() const { return table_opener_; }
  // The MIB panel (made when first shown; nullptr before) and the find bar.
  MibPanel* mib_panel() const { return mib_panel_; }
  FindBar* find_bar() const { return find_bar_; }
  // The request's fields, in their scroll area at the client area's left.
  QScrollArea* form_area() const { return form_area_; }
  RequestForm* form() const { return form_; }
  // Scrolls the form so that this control of it is in view.
  void reveal_control(QWidget* control);
  // The MIB modules loaded, and their tree (the store typed names resolve in).
  MibModules& mibs() const { return *mibs_; }
  bool mib_loading() const { return mibs_->loading(); }
  const std::shared_ptr<const MibTree>& mib_tree() const { return mibs_->tree(); }

  // Window operations (GUI thread only), as run control asks for them.
  std::u16string read_text(int control) const;
  // The other way: a text field takes the text, a drop-down list selects the
  // item of that text (and stays as it is when it has none).
  void set_text(int control, const QString& text);
  void warn(const QString& text);
  void set_control_enabled(int control, bool on);
  void set_control_visible(int control, bool on);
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
  // View > Names in Lines: the panes draw their lines in the form chosen
  // from then on (also while a run goes on); remembered in the settings.
  void set_names_in_lines(bool on);
  bool names_in_lines() const;
  // View > Units in Values: the names form adds each object's UNITS.
  void set_units_in_values(bool on);
  bool units_in_values() const;
  // The latest run's lines drawn again in the form the View menu asks for.
  void show_lines_again();
  // The form the panes draw run control's kept lines in (names form while
  // View > Names in Lines is on): what Save to File writes too.
  PaneForm pane_form() const;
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
  // Opens the Recent list under the address field.
  void show_recent_list();
  void clear_panes();
  void save_output();
  void show_about();
  // Shows or hides the MIB panel, widening or narrowing the window by its width.
  void set_mib_panel_visible(bool on);
  // Emits open_as_table_requested for the object the OID field names, when
  // that is a table, a row or a column.
  void open_oid_field_as_table();
  // Enables "Open as Table" when the OID field names a table, a row or a column.
  void update_table_action();

 signals:
  // The operator asked to see a table, a row or a column as a table: from the
  // MIB panel's context menu or the MIB menu's "Open as Table" (the object the
  // OID field names). `oid` is the object's own OID (no instance arcs), on the
  // GUI thread; the table opener takes it.
  void open_as_table_requested(std::vector<std::uint32_t> oid);
  // The result lines' context menu is about to show: others add their items.
  void pane_menu_opening(QMenu* menu);
  // The MIB panel has been made (when it is first shown).
  void mib_panel_made(app::MibPanel* panel);

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  void build_controls();
  void build_find_bar();
  void set_start_size();
  // The least size: what keeps every control reachable, and the window's
  // 650 x 585 where the screen has room for it (plus the MIB panel's least).
  void update_minimum_size();
  // A window larger than its screen's room, or off it, is brought onto it.
  void fit_on_screen();
  void fit_once_framed();
  // Opens the MIB panel at start-up when it was open at the last close.
  void restore_mib_panel();
  void relayout_panes();
  // At the end of a run started by start_request (and after a refused Start):
  // the Recent list hears of it, and the focus goes back where it was before Start.
  void request_ended();
  void open_link(const QUrl& url);
  MibPanel* ensure_mib_panel();
  void apply_panel_width();
  void mibs_loaded();
  void update_status_line();
  void update_highlight();
  void go_to_line(int row);

  std::shared_ptr<Dialogs> dialogs_;
  WindowLink* link_ = nullptr;  // detached, then deleted, with the window
  // The window's run control; it ends (and waits for its run's thread) before the link goes.
  std::unique_ptr<run::RunControl> control_;
  ControlMap controls_;
  MibModules* mibs_ = nullptr;
  QSize initial_client_size_;  // the template's size in pixels for the window's font
  QSize start_client_size_;    // the dialog area's size at the start-up size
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
  QSize least_size_;  // the least that keeps every control reachable
  QString run_failure_;  // why the last run failed, in words; empty when it did not
  QPointer<QWidget> focus_before_run_;  // where the focus was when Start was given
  bool temporary_target_ = false;
  QString run_heading_;
  std::optional<int> run_retries_;

  TableOpener* table_opener_ = nullptr;
  RecentList* recent_ = nullptr;
  QWidget* client_ = nullptr;
  QScrollArea* form_area_ = nullptr;
  RequestForm* form_ = nullptr;
  int form_full_width_ = 0;  // the form's width at the start-up size: up to Start's left edge
  int right_margin_ = 0;     // between the panes and the window's right edge
  QMenuBar* menu_bar_ = nullptr;
  Menus menus_;
  WindowKeys* keys_ = nullptr;
  QSplitter* body_ = nullptr;
  MibPanel* mib_panel_ = nullptr;
  StatusLine* status_line_ = nullptr;
  FindBar* find_bar_ = nullptr;
  FastWalkBox* fast_walk_ = nullptr;
  OutputPanes* panes_ = nullptr;
  ResultPane* selectable_pane_ = nullptr;  // the panes', as the window lays them out
  ResultPane* running_pane_ = nullptr;
  QLineEdit* line_editor_ = nullptr;
  QPushButton* start_ = nullptr;
  QPushButton* stop_ = nullptr;
  QPushButton* clear_ = nullptr;
};

}  // namespace app
