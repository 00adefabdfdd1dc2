#include "table/table_model.h"

#include <utility>

#include "mib/store.h"

namespace app {

namespace {

QString qtext(const std::u16string& text) { return QString::fromStdU16String(text); }

}  // namespace

TableModel::TableModel(std::shared_ptr<const table::Table> table, QObject* parent)
    : QAbstractTableModel(parent), table_(std::move(table)) {}

void TableModel::set_table(std::shared_ptr<const table::Table> table) {
  beginResetModel();
  table_ = std::move(table);
  haystacks_.clear();
  endResetModel();
}

int TableModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(table_->rows.size());
}

int TableModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(table_->columns.size()) + 1;
}

QString TableModel::text(int row, int column) const {
  const table::TableRow& r = table_->rows[static_cast<std::size_t>(row)];
  if (column == 0) return qtext(r.index_text);
  const table::TableCell& cell = r.cells[static_cast<std::size_t>(column - 1)];
  const std::u16string label = table::cell_label(table_->columns[static_cast<std::size_t>(column - 1)], cell);
  return qtext(label.empty() ? cell.text : label);
}

QString TableModel::raw_text(int row, int column) const {
  const table::TableRow& r = table_->rows[static_cast<std::size_t>(row)];
  if (column == 0) return QString::fromStdString(mib::dotted(r.index));
  const table::TableCell& cell = r.cells[static_cast<std::size_t>(column - 1)];
  return cell.raw.empty() ? text(row, column) : qtext(cell.raw);
}

QVariant TableModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount()) return {};
  if (role == Qt::DisplayRole) return text(index.row(), index.column());
  if (role == Qt::ToolTipRole) return raw_text(index.row(), index.column());
  if (role == Qt::TextAlignmentRole && index.column() > 0) {
    const table::TableCell& cell =
        table_->rows[static_cast<std::size_t>(index.row())].cells[static_cast<std::size_t>(index.column() - 1)];
    const table::TableColumn& column = table_->columns[static_cast<std::size_t>(index.column() - 1)];
    // Numbers line up on the right; a label reads as text.
    if (cell.kind == table::TableCell::Kind::number && table::cell_label(column, cell).empty()) {
      return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
    }
  }
  return {};
}

QVariant TableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section >= columnCount()) return {};
  if (role == Qt::InitialSortOrderRole) return QVariant::fromValue(Qt::AscendingOrder);
  if (role == Qt::DisplayRole) {
    return section == 0 ? QStringLiteral("index")
                        : QString::fromStdString(table_->columns[static_cast<std::size_t>(section - 1)].name);
  }
  if (role == Qt::ToolTipRole && section > 0) {
    const table::TableColumn& column = table_->columns[static_cast<std::size_t>(section - 1)];
    if (column.node) return QString::fromStdString(column.node->module + "::" + column.node->name);
    mib::Arcs oid = table_->entry_oid;
    oid.push_back(column.arc);
    return QString::fromStdString(mib::dotted(oid));
  }
  return {};
}

bool TableModel::less(int left_row, int right_row, int column) const {
  const table::TableRow& a = table_->rows[static_cast<std::size_t>(left_row)];
  const table::TableRow& b = table_->rows[static_cast<std::size_t>(right_row)];
  if (column == 0) return a.index < b.index;
  const table::TableCell& x = a.cells[static_cast<std::size_t>(column - 1)];
  const table::TableCell& y = b.cells[static_cast<std::size_t>(column - 1)];
  if (x.kind != y.kind) return x.kind < y.kind;  // empty, then numbers, then texts
  if (x.kind == table::TableCell::Kind::number) return x.number < y.number;
  return table::natural_compare(x.text, y.text) < 0;
}

bool TableModel::row_contains(int row, const QString& needle, int column) const {
  if (column >= 0) return column < columnCount() && text(row, column).toCaseFolded().contains(needle);
  if (haystacks_.isEmpty() && rowCount() > 0) {
    haystacks_.reserve(rowCount());
    for (int r = 0; r < rowCount(); ++r) {
      QString all;
      for (int c = 0; c < columnCount(); ++c) {
        all += text(r, c);
        all += QChar(0x1F);  // no typed text spans two cells
      }
      haystacks_.append(all.toCaseFolded());
    }
  }
  return haystacks_[row].contains(needle);
}

TableProxy::TableProxy(TableModel* model, QObject* parent) : QSortFilterProxyModel(parent), model_(model) {
  setSourceModel(model);
}

void TableProxy::set_filter_text(const QString& text) {
  needle_ = text.toCaseFolded();
  invalidateRowsFilter();
}

// Qt passes source indexes here, so the rows go to the model unmapped.
bool TableProxy::lessThan(const QModelIndex& left, const QModelIndex& right) const {
  return model_->less(left.row(), right.row(), left.column());
}

void TableProxy::set_filter_column(int column) {
  column_ = column;
  if (!needle_.isEmpty()) invalidateRowsFilter();
}

bool TableProxy::filterAcceptsRow(int source_row, const QModelIndex&) const {
  return needle_.isEmpty() || model_->row_contains(source_row, needle_, column_);
}

}  // namespace app
