// The program's only top-level window: the request inputs on the left, Start
// and Stop, the two output panes and "Save to File" / "Clear" on the right,
// the caption strip across the top and a menu bar with "About".
#pragma once

#include <memory>
#include <string>

#include <QHash>
#include <QMainWindow>
#include <QRect>
#include <QSize>
#include <QStringList>
#include <QTimer>

#include "dialogs.h"

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenuBar;
class QPushButton;

namespace app {

class CaptionStrip;
class TableOpener;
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

  // What a pane has been given but not yet shown (see flush_panes).
  struct PaneBuffer {
    QStringList pending;
    int select = -1;
  };
  PaneBuffer* buffer(int pane);
  PaneBuffer buffers_[2];  // selectable, running
  QTimer flush_timer_;

  std::shared_ptr<Dialogs> dialogs_;
  WindowLink* link_ = nullptr;  // never deleted: workers may outlive the window
  QHash<int, QWidget*> controls_;
  QSize initial_client_size_;
  QRect initial_pane_rect_;  // both panes' place and size at start-up
  int start_width_ = 0;      // the window's width at start-up

  CaptionStrip* caption_ = nullptr;
  TableOpener* table_opener_ = nullptr;
  QWidget* client_ = nullptr;
  QMenuBar* menu_bar_ = nullptr;
  QAction* about_action_ = nullptr;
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
