/*
 * Shows a walked table and lets the operator sort, filter, copy and export it. The model turns the
 * table's cells into text and compares rows; the proxy holds the current order and filter and asks
 * the model for both decisions. The window puts a view on the proxy, so row numbers taken from the
 * view are proxy rows, while the model's methods take the walk's rows. Copying reads through the
 * proxy and follows the view, whereas export reads the model's table directly.
 */
#include "table_window.h"

#include <algorithm>
#include <set>
#include <utility>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSaveFile>
#include <QTableView>
#include <QVBoxLayout>

#include "app_icon.h"
#include "dialogs.h"
#include "texts.h"

namespace app {

namespace {

QString qtext(const std::u16string& text) { return QString::fromStdU16String(text); }

// Rows a header measures for its column widths: enough to fit what is seen
// first, without reading a long table through.
constexpr int kMeasuredRows = 200;

// The file name offered for a table: its object name, ".csv".
QString suggested_name(const run::Table& table) {
  // Drops the module part: "IF-MIB::ifTable" has its last "::" at 6, so the name starts at 8 and
  // gives "ifTable.csv". A title without "::" is kept whole, and an empty name becomes
  // "table.csv".
  QString name = QString::fromStdString(table.title);
  const qsizetype colons = name.lastIndexOf(QStringLiteral("::"));
  if (colons >= 0) name = name.mid(colons + 2);
  if (name.isEmpty()) name = QStringLiteral("table");
  return name + QStringLiteral(".csv");
}

}  // namespace

// --- TableModel --------------------------------------------------------------

TableModel::TableModel(std::shared_ptr<const run::Table> table, QObject* parent)
    : QAbstractTableModel(parent), table_(std::move(table)) {}

int TableModel::rowCount(const QModelIndex& parent) const {
  // A valid parent is a cell, and cells have no children in a flat table.
  return parent.isValid() ? 0 : static_cast<int>(table_->rows.size());
}

int TableModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(table_->columns.size()) + 1;
}

// Does no range check, so callers pass a row and column within the counts. Column 0 is the index,
// which shifts the cells by one: column 2 reads cells[1]. A label wins over the cell's own text.
QString TableModel::text(int row, int column) const {
  const run::TableRow& r = table_->rows[static_cast<std::size_t>(row)];
  if (column == 0) return qtext(r.index_text);
  const run::TableCell& cell = r.cells[static_cast<std::size_t>(column - 1)];
  const std::u16string label = run::cell_label(table_->columns[static_cast<std::size_t>(column - 1)], cell);
  return qtext(label.empty() ? cell.text : label);
}

QVariant TableModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount()) return {};
  if (role == Qt::DisplayRole || role == Qt::ToolTipRole) return text(index.row(), index.column());
  if (role == Qt::TextAlignmentRole && index.column() > 0) {
    const run::TableCell& cell =
        table_->rows[static_cast<std::size_t>(index.row())].cells[static_cast<std::size_t>(index.column() - 1)];
    const run::TableColumn& column = table_->columns[static_cast<std::size_t>(index.column() - 1)];
    // Numbers line up on the right; a label reads as text.
    if (cell.kind == run::TableCell::Kind::number && run::cell_label(column, cell).empty()) {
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
    const run::TableColumn& column = table_->columns[static_cast<std::size_t>(section - 1)];
    // A column without a node gets no tooltip.
    if (column.node) return QString::fromStdString(column.node->module + "::" + column.node->name);
  }
  return {};
}

// Compares the stored values, not the shown text: 9 comes before 10, and a labelled number sorts
// by its number, so "up(1)" precedes "down(2)". Texts compare by code unit, which puts "Z" before
// "a".
bool TableModel::less(int left_row, int right_row, int column) const {
  const run::TableRow& a = table_->rows[static_cast<std::size_t>(left_row)];
  const run::TableRow& b = table_->rows[static_cast<std::size_t>(right_row)];
  if (column == 0) return a.index < b.index;
  const run::TableCell& x = a.cells[static_cast<std::size_t>(column - 1)];
  const run::TableCell& y = b.cells[static_cast<std::size_t>(column - 1)];
  if (x.kind != y.kind) return x.kind < y.kind;  // empty, then numbers, then texts
  if (x.kind == run::TableCell::Kind::number) return x.number < y.number;
  return x.text < y.text;
}

// The needle must already be case-folded, since only the row texts are folded here. The first call
// builds the texts for the whole table and later calls reuse them; they stay valid because the
// model keeps the same constant table. If rows could ever change, this cache would have to be
// cleared with them.
bool TableModel::row_contains(int row, const QString& needle) const {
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

// --- TableProxy --------------------------------------------------------------

TableProxy::TableProxy(TableModel* model, QObject* parent) : QSortFilterProxyModel(parent), model_(model) {
  setSourceModel(model);
}

void TableProxy::set_filter_text(const QString& text) {
  // Folded once here, in the same way as the model's row texts, so that a plain substring search
  // ignores case.
  needle_ = text.toCaseFolded();
  invalidateRowsFilter();
}

bool TableProxy::lessThan(const QModelIndex& left, const QModelIndex& right) const {
  // Qt passes source indexes here, so their rows go to the model without mapping.
  return model_->less(left.row(), right.row(), left.column());
}

bool TableProxy::filterAcceptsRow(int source_row, const QModelIndex&) const {
  // The empty check comes first, so the model does not build its search texts until something is
  // typed.
  return needle_.isEmpty() || model_->row_contains(source_row, needle_);
}

// --- TableWindow -------------------------------------------------------------

TableWindow::TableWindow(run::Table table, std::shared_ptr<Dialogs> dialogs, QWidget* parent)
    : QWidget(parent, Qt::Window), dialogs_(dialogs ? std::move(dialogs) : make_qt_dialogs()) {
  setObjectName(QStringLiteral("tableWindow"));
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowIcon(app_icon());
  // The title is read here because the table is moved into the model further down.
  setWindowTitle(QString::fromStdString(table.title) + QStringLiteral(" - ") + kProductTitle);
  choose_file_ = [](QWidget* owner, const QString& suggested) -> std::optional<QString> {
    const QString path =
        QFileDialog::getSaveFileName(owner, QStringLiteral("Export CSV"), suggested, QStringLiteral("CSV (*.csv)"));
    // The dialog returns an empty path when cancelled; export_csv expects no value in that case.
    if (path.isEmpty()) return std::nullopt;
    return path;
  };

  model_ = new TableModel(std::make_shared<const run::Table>(std::move(table)), this);
  proxy_ = new TableProxy(model_, this);

  filter_ = new QLineEdit(this);
  filter_->setObjectName(QStringLiteral("tableFilter"));
  filter_->setPlaceholderText(QStringLiteral("Filter"));
  filter_->setClearButtonEnabled(true);
  count_ = new QLabel(this);
  count_->setObjectName(QStringLiteral("tableCount"));
  export_ = new QPushButton(QStringLiteral("Export CSV\u2026"), this);
  export_->setObjectName(QStringLiteral("exportCsv"));
  export_->setAutoDefault(false);

  view_ = new QTableView(this);
  view_->setObjectName(QStringLiteral("tableView"));
  view_->setModel(proxy_);
  view_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  view_->setSelectionBehavior(QAbstractItemView::SelectItems);
  view_->setWordWrap(false);
  view_->setAlternatingRowColors(true);
  view_->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  // Rows of one height: the view then never measures rows it does not show.
  QHeaderView* rows = view_->verticalHeader();
  rows->setSectionResizeMode(QHeaderView::Fixed);
  rows->setDefaultSectionSize(view_->fontMetrics().height() + 6);
  rows->hide();
  QHeaderView* columns = view_->horizontalHeader();
  columns->setResizeContentsPrecision(kMeasuredRows);
  columns->setSectionsClickable(true);
  columns->setHighlightSections(false);
  // The walk's order until the operator clicks a column.
  columns->setSortIndicator(-1, Qt::AscendingOrder);
  // Enabling sorting sorts at once by the header's current indicator, so the indicator must be
  // cleared before this call for the walk's order to survive.
  view_->setSortingEnabled(true);
  view_->resizeColumnsToContents();
  for (int c = 0; c < model_->columnCount(); ++c) {
    // One long text must not push the other columns out of sight: a column measured at 900 pixels
    // starts at 400, and the operator can still widen it.
    if (view_->columnWidth(c) > 400) view_->setColumnWidth(c, 400);
  }

  auto* copy = new QAction(QStringLiteral("&Copy"), view_);
  copy->setObjectName(QStringLiteral("copyCells"));
  copy->setShortcut(QKeySequence::Copy);
  // Limits the shortcut to when the view or a child has the focus, so the copy key in the filter
  // field still copies the typed text.
  copy->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  view_->addAction(copy);
  connect(copy, &QAction::triggered, this, &TableWindow::copy_selection);
  view_->setContextMenuPolicy(Qt::ActionsContextMenu);

  auto* top = new QHBoxLayout;
  top->addWidget(filter_, 1);
  top->addWidget(count_);
  top->addWidget(export_);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(view_, 1);

  connect(filter_, &QLineEdit::textChanged, this, [this](const QString& text) {
    // The filter is applied before the count is refreshed, because update_count reads the proxy's
    // row count.
    proxy_->set_filter_text(text);
    update_count();
  });
  connect(export_, &QPushButton::clicked, this, &TableWindow::export_csv);
  update_count();

  int width = 0;
  for (int c = 0; c < model_->columnCount(); ++c) width += view_->columnWidth(c);
  // The extra 60 pixels leave room beyond the columns. Columns totalling 300 give 360, raised to
  // 480; columns totalling 1600 are held at 1200.
  resize(std::clamp(width + 60, 480, 1200), 520);
}

void TableWindow::update_count() {
  const int all = model_->rowCount();
  const int shown = proxy_->rowCount();
  QString count =
      shown == all ? QStringLiteral("%1 rows").arg(all) : QStringLiteral("%1 of %2 rows").arg(shown).arg(all);
  // A table whose walk did not end normally says so beside its count.
  const std::string& unfinished = model_->table().unfinished;
  if (!unfinished.empty()) count += QStringLiteral(" \u2014 ") + QString::fromStdString(unfinished);
  count_->setText(count);
}

QString TableWindow::selected_text() const {
  const QModelIndexList selected = view_->selectionModel()->selectedIndexes();
  if (selected.isEmpty()) return {};
  // Ordered sets put the cells in view order whatever order they were selected in. Selecting "a"
  // at row 0, column 0 and "b" at row 1, column 2 gives rows {0, 1} and columns {0, 2}, hence "a",
  // tab, line feed, tab, "b", line feed. Column 1 has no selected cell and is left out entirely.
  std::set<int> rows;
  std::set<int> columns;
  std::set<std::pair<int, int>> cells;
  for (const QModelIndex& index : selected) {
    rows.insert(index.row());
    columns.insert(index.column());
    cells.insert({index.row(), index.column()});
  }
  QString out;
  for (const int row : rows) {
    bool first = true;
    for (const int column : columns) {
      if (!first) out += QLatin1Char('\t');
      first = false;
      if (cells.count({row, column}) != 0) {
        out += proxy_->data(proxy_->index(row, column)).toString();
      }
    }
    out += QLatin1Char('\n');
  }
  return out;
}

void TableWindow::copy_selection() {
  const QString text = selected_text();
  // With nothing selected the clipboard keeps what it had.
  if (!text.isEmpty()) QApplication::clipboard()->setText(text);
}

void TableWindow::set_file_chooser(FileChooser chooser) { choose_file_ = std::move(chooser); }

void TableWindow::export_csv() {
  const std::optional<QString> path = choose_file_(this, suggested_name(model_->table()));
  if (path) (void)export_csv_to(*path);
}

bool TableWindow::export_csv_to(const QString& path) {
  // Taken from the model rather than the proxy, so neither filter nor sort order affects the file.
  const std::string csv = run::table_csv(model_->table());
  QSaveFile file(path);
  // QSaveFile writes to a temporary file and puts it in place on commit. If opening or writing
  // fails, commit is not reached and an existing file at the path stays as it was.
  if (file.open(QIODevice::WriteOnly) &&
      file.write(csv.data(), static_cast<qint64>(csv.size())) == static_cast<qint64>(csv.size()) && file.commit()) {
    return true;
  }
  dialogs_->warn(this, QStringLiteral("The table could not be saved to %1: %2").arg(path, file.errorString()));
  return false;
}

}  // namespace app
