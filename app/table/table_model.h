// A walked table as Qt's views see it: the model over table/table.h's rows and
// columns, and the proxy that sorts and filters it for the table window.
#pragma once

#include <memory>

#include <QAbstractTableModel>
#include <QSortFilterProxyModel>
#include <QStringList>

#include "table/table.h"

namespace app {

// Column 0 is the index, then the table's columns. Cells show their value as
// the MIB describes the column (a named number's label, "up(1)"; a hint's
// form); the tool tip gives the value as a numeric line prints it.
class TableModel final : public QAbstractTableModel {
  Q_OBJECT

 public:
  explicit TableModel(std::shared_ptr<const table::Table> table, QObject* parent = nullptr);

  // Shows another walk of the table (a refresh); views keep their sort and filter.
  void set_table(std::shared_ptr<const table::Table> table);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

  // What a cell shows.
  QString text(int row, int column) const;
  // What a numeric line prints for it: the index's dotted numbers, a value's
  // printable form (text() when they are the same).
  QString raw_text(int row, int column) const;
  // Order of two rows by one column: the index by its arcs, numbers and
  // addresses by value, texts naturally in any case (table::natural_compare);
  // an empty cell first.
  bool less(int left_row, int right_row, int column) const;
  // Whether any cell of the row shows `needle` (case-folded); with a column
  // (0 the index, as in the model), whether that cell does.
  bool row_contains(int row, const QString& needle, int column = -1) const;

  const table::Table& table() const { return *table_; }
  const std::shared_ptr<const table::Table>& table_ptr() const { return table_; }

 private:
  std::shared_ptr<const table::Table> table_;
  // Every row's shown texts, case-folded and joined, made on the first filter.
  mutable QStringList haystacks_;
};

class TableProxy final : public QSortFilterProxyModel {
  Q_OBJECT

 public:
  explicit TableProxy(TableModel* model, QObject* parent = nullptr);
  void set_filter_text(const QString& text);
  // The column the filter looks in (as in the model); -1, the default, for any.
  void set_filter_column(int column);
  int filter_column() const { return column_; }

 protected:
  bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;
  bool filterAcceptsRow(int source_row, const QModelIndex& source_parent) const override;

 private:
  TableModel* model_;
  QString needle_;
  int column_ = -1;
};

}  // namespace app
