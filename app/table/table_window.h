// The table window: a walked table as rows and columns, titled with the table
// and the device, sortable, filtered as the operator types, walked again on
// Refresh (F5) or every N seconds, its cells copied with their headers and
// its rows exported as CSV as they are shown. A walk that ended early says so
// in the window.
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QDateTime>
#include <QTimer>
#include <QWidget>

#include "run/run_control.h"
#include "run/settings.h"
#include "table/table.h"
#include "table/table_model.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTableView;

namespace app {

class Dialogs;

// Where a table window's rows come from, to walk them again: the device as
// the title names it, the settings to reach it (kept from the first walk,
// whatever the main window holds later) and the table's shape.
struct TableSource {
  QString device;  // "127.0.0.1:161"
  run::RequestSettings settings;
  table::TableShape shape;
};

class TableWindow final : public QWidget {
  Q_OBJECT

 public:
  // Seconds "Refresh every" starts with.
  static constexpr int kDefaultRefreshSeconds = 10;

  // A top-level window of its own; deleted when closed. dialogs answers the
  // warning boxes; nullptr means the real ones.
  explicit TableWindow(table::Table table, std::shared_ptr<Dialogs> dialogs = nullptr, QWidget* parent = nullptr);
  // A refresh on its way is stopped, and its thread waited for (it ends at once).
  ~TableWindow() override;

  // Names the device in the title and lets Refresh walk the table there again.
  void set_source(TableSource source);

  QTableView* view() const { return view_; }
  QLineEdit* filter_field() const { return filter_; }
  // Where the filter looks: "in any column" (data -1) or one (its model column).
  QComboBox* filter_column() const { return filter_column_; }
  QPushButton* export_button() const { return export_; }
  QPushButton* refresh_button() const { return refresh_; }
  QCheckBox* auto_refresh_box() const { return auto_refresh_; }
  QSpinBox* refresh_seconds() const { return seconds_; }
  // How the walk ended, when not with the whole table; hidden otherwise.
  QLabel* end_note() const { return end_note_; }
  TableProxy* proxy() const { return proxy_; }
  TableModel* model() const { return model_; }

  // The selected cells, rows and columns as the view shows them: a first line
  // of the columns' headers, then the rows; cells joined by tabs and lines
  // ended by line feeds; an unselected cell inside the selection's rows and
  // columns is empty.
  QString selected_text() const;
  // Puts selected_text() on the clipboard.
  void copy_selection();
  // The name Export CSV offers: the table's object name, "-incomplete" when
  // its walk ended early, ".csv".
  QString suggested_file_name() const;
  // Asks for a file and writes the rows there as CSV (the bytes of
  // snmp-browser-cli --table --csv for the same rows), as the view shows them:
  // those the filter lets through, in the view's order.
  void export_csv();
  // Writes that CSV to path, replacing the file only when complete; false
  // (after a warning box) when it cannot.
  bool export_csv_to(const QString& path);

  // Walks the table again with the source's settings (F5, the Refresh
  // button). Sort, filter, column widths, scroll position and the current cell
  // stay. A walk that does not read the whole table leaves the rows as they
  // were and says why. Nothing without a source or while one is on its way.
  void refresh();
  bool refreshing() const { return refreshing_; }

  // Replaces the file dialog of Export CSV (tests); it returns the chosen
  // path or nothing when cancelled.
  using FileChooser = std::function<std::optional<QString>(QWidget* owner, const QString& suggested)>;
  void set_file_chooser(FileChooser chooser);

 signals:
  // A refresh has ended (its rows taken or refused), on the window's thread.
  void refreshed();

 private:
  // The refresh thread's result reaches the window through this while it lives.
  struct Mailbox {
    TableWindow* window = nullptr;  // read and cleared on the window's thread only
  };

  void take_refresh(table::Table table);
  void show_table(std::shared_ptr<const table::Table> table);
  void schedule_refresh();
  void update_count();
  void update_title();

  std::shared_ptr<Dialogs> dialogs_;
  FileChooser choose_file_;
  std::optional<TableSource> source_;
  std::shared_ptr<Mailbox> mailbox_;
  // The refresh's own run control, over the source's kept settings: a table
  // walk as the first open made it, with its lines shown nowhere.
  std::unique_ptr<run::WindowOps> source_fields_;
  std::unique_ptr<run::RunControl> refresher_;
  bool refreshing_ = false;
  QDateTime read_at_;   // when the rows shown were read
  QString refresh_failure_;  // why the latest refresh kept the rows; empty when it did not
  QTimer auto_timer_;

  TableModel* model_ = nullptr;
  TableProxy* proxy_ = nullptr;
  QTableView* view_ = nullptr;
  QLineEdit* filter_ = nullptr;
  QComboBox* filter_column_ = nullptr;
  QPushButton* export_ = nullptr;
  QPushButton* refresh_ = nullptr;
  QCheckBox* auto_refresh_ = nullptr;
  QSpinBox* seconds_ = nullptr;
  QLabel* count_ = nullptr;
  QLabel* end_note_ = nullptr;
};

// What the window says about a table whose walk ended early: "Stopped after
// 1,390 rows: incomplete", or "Incomplete after 12 rows: " and the walk's
// error line; empty for a whole table.
QString table_end_text(const table::Table& table);

}  // namespace app
