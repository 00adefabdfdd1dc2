// The table window: a walked table as rows and columns, sortable, filtered as
// the operator types, its cells copied as tab-separated text and the whole
// table exported as CSV.
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QAbstractTableModel>
#include <QSortFilterProxyModel>
#include <QStringList>
#include <QWidget>

#include "run/table.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace app {

class Dialogs;

// The table as Qt sees it: column 0 is the index, then the table's columns.
// Cells show their printable value, or a named number's label ("up(1)").
class TableModel final : public QAbstractTableModel {
  Q_OBJECT

 public:
  explicit TableModel(std::shared_ptr<const run::Table> table, QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

  // What a cell shows.
  QString text(int row, int column) const;
  // Order of two rows by one column: the index by its arcs, numbers as
  // numbers, texts as texts; an empty cell first.
  bool less(int left_row, int right_row, int column) const;
  // Whether any cell of the row shows `needle` (case-insensitive).
  bool row_contains(int row, const QString& needle) const;

  const run::Table& table() const { return *table_; }

 private:
  std::shared_ptr<const run::Table> table_;
  // Every row's shown texts, lower-cased and joined, made on the first filter.
  mutable QStringList haystacks_;
};

class TableProxy final : public QSortFilterProxyModel {
  Q_OBJECT

 public:
  explicit TableProxy(TableModel* model, QObject* parent = nullptr);
  void set_filter_text(const QString& text);

 protected:
  bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;
  bool filterAcceptsRow(int source_row, const QModelIndex& source_parent) const override;

 private:
  TableModel* model_;
  QString needle_;
};

class TableWindow final : public QWidget {
  Q_OBJECT

 public:
  // A top-level window of its own; deleted when closed. dialogs answers the
  // warning boxes; nullptr means the real ones.
  explicit TableWindow(run::Table table, std::shared_ptr<Dialogs> dialogs = nullptr, QWidget* parent = nullptr);

  QTableView* view() const { return view_; }
  QLineEdit* filter_field() const { return filter_; }
  QPushButton* export_button() const { return export_; }
  TableProxy* proxy() const { return proxy_; }
  TableModel* model() const { return model_; }

  // The selected cells, rows and columns as the view shows them, cells joined
  // by tabs and rows ended by line feeds; an unselected cell inside the
  // selection's rows and columns is empty.
  QString selected_text() const;
  // Puts selected_text() on the clipboard.
  void copy_selection();
  // Asks for a file and writes the whole table there as CSV (the bytes of
  // snmp-browser-cli --table --csv), replacing the file only when complete.
  void export_csv();
  // Writes the CSV to path; false (after a warning box) when it cannot.
  bool export_csv_to(const QString& path);

  // Replaces the file dialog of Export CSV (tests); it returns the chosen
  // path or nothing when cancelled.
  using FileChooser = std::function<std::optional<QString>(QWidget* owner, const QString& suggested)>;
  void set_file_chooser(FileChooser chooser);

 private:
  void update_count();

  std::shared_ptr<Dialogs> dialogs_;
  FileChooser choose_file_;
  TableModel* model_ = nullptr;
  TableProxy* proxy_ = nullptr;
  QTableView* view_ = nullptr;
  QLineEdit* filter_ = nullptr;
  QPushButton* export_ = nullptr;
  QLabel* count_ = nullptr;
};

}  // namespace app
