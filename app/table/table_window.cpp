#include "table/table_window.h"

#include <algorithm>
#include <set>
#include <thread>
#include <utility>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QClipboard>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTableView>
#include <QVBoxLayout>

#include "app_icon.h"
#include "dialogs.h"
#include "save_file.h"
#include "texts.h"
#include "file_dialogs.h"

namespace app {

namespace {

// Rows a header measures for its column widths: enough to fit what is seen
// first, without reading a long table through.
constexpr int kMeasuredRows = 200;

// Counts as operators read them: 1,390.
QString count_text(std::size_t n) {
  return QLocale(QLocale::English, QLocale::UnitedStates).toString(static_cast<qulonglong>(n));
}

QString time_text(const QDateTime& t) { return t.toString(QStringLiteral("HH:mm:ss")); }

}  // namespace

QString table_end_text(const table::Table& table) {
  switch (table.end) {
    case table::Table::End::complete:
      return {};
    case table::Table::End::stopped:
      return QStringLiteral("Stopped after %1 rows: incomplete").arg(count_text(table.rows.size()));
    case table::Table::End::failed:
      break;
  }
  const QString why = table.error_line.empty() ? QStringLiteral("the walk did not end normally")
                                               : QString::fromStdU16String(table.error_line);
  return QStringLiteral("Incomplete after %1 rows: %2").arg(count_text(table.rows.size()), why);
}

TableWindow::TableWindow(table::Table table, std::shared_ptr<Dialogs> dialogs, QWidget* parent)
    : QWidget(parent, Qt::Window),
      dialogs_(dialogs ? std::move(dialogs) : make_qt_dialogs()),
      mailbox_(std::make_shared<Mailbox>()) {
  setObjectName(QStringLiteral("tableWindow"));
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowIcon(app_icon());
  mailbox_->window = this;
  read_at_ = QDateTime::currentDateTime();
  choose_file_ = [](QWidget* owner, const QString& suggested) -> std::optional<QString> {
    return save_file_dialog(owner, QStringLiteral("Export CSV"), suggested, QStringLiteral("CSV (*.csv)"));
  };

  model_ = new TableModel(std::make_shared<const table::Table>(std::move(table)), this);
  proxy_ = new TableProxy(model_, this);

  filter_ = new QLineEdit(this);
  filter_->setObjectName(QStringLiteral("tableFilter"));
  filter_->setPlaceholderText(QStringLiteral("part of a cell"));
  filter_->setClearButtonEnabled(true);
  filter_->setMinimumWidth(filter_->fontMetrics().averageCharWidth() * 14);
  auto* filter_label = new QLabel(QStringLiteral("&Filter:"), this);
  filter_label->setObjectName(QStringLiteral("tableFilterLabel"));
  filter_label->setBuddy(filter_);
  filter_label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
  // Where the filter looks: any column, or one.
  filter_column_ = new QComboBox(this);
  filter_column_->setObjectName(QStringLiteral("tableFilterColumn"));
  filter_column_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  count_ = new QLabel(this);
  count_->setObjectName(QStringLiteral("tableCount"));
  refresh_ = new QPushButton(QStringLiteral("&Refresh"), this);
  refresh_->setObjectName(QStringLiteral("tableRefresh"));
  refresh_->setToolTip(QStringLiteral("Walk the table again (F5)"));
  refresh_->setAutoDefault(false);
  refresh_->setEnabled(false);
  auto_refresh_ = new QCheckBox(QStringLiteral("Refresh &every"), this);
  auto_refresh_->setObjectName(QStringLiteral("tableAutoRefresh"));
  auto_refresh_->setEnabled(false);
  seconds_ = new QSpinBox(this);
  seconds_->setObjectName(QStringLiteral("tableRefreshSeconds"));
  seconds_->setRange(1, 3600);
  seconds_->setValue(kDefaultRefreshSeconds);
  seconds_->setSuffix(QStringLiteral(" s"));
  seconds_->setEnabled(false);
  export_ = new QPushButton(QStringLiteral("Export CSV\u2026"), this);
  export_->setObjectName(QStringLiteral("exportCsv"));
  export_->setAutoDefault(false);
  end_note_ = new QLabel(this);
  end_note_->setObjectName(QStringLiteral("tableEndNote"));
  end_note_->setWordWrap(true);
  end_note_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  end_note_->setStyleSheet(QStringLiteral("QLabel { background: #fff3cd; color: #5c4400; padding: 3px; }"));
  end_note_->hide();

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
  view_->setSortingEnabled(true);
  view_->resizeColumnsToContents();
  for (int c = 0; c < model_->columnCount(); ++c) {
    if (view_->columnWidth(c) > 400) view_->setColumnWidth(c, 400);
  }

  auto* copy = new QAction(QStringLiteral("&Copy"), view_);
  copy->setObjectName(QStringLiteral("copyCells"));
  copy->setShortcut(QKeySequence::Copy);
  copy->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  view_->addAction(copy);
  connect(copy, &QAction::triggered, this, &TableWindow::copy_selection);
  view_->setContextMenuPolicy(Qt::ActionsContextMenu);

  auto* refresh_key = new QAction(this);
  refresh_key->setObjectName(QStringLiteral("refreshTable"));
  refresh_key->setShortcut(QKeySequence(Qt::Key_F5));
  addAction(refresh_key);
  connect(refresh_key, &QAction::triggered, this, &TableWindow::refresh);
  auto* close_keys = new QAction(this);
  close_keys->setObjectName(QStringLiteral("closeTable"));
  close_keys->setShortcuts({QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)});
  addAction(close_keys);
  connect(close_keys, &QAction::triggered, this, &QWidget::close);

  filter_column_->addItem(QStringLiteral("in any column"), -1);
  for (int c = 0; c < model_->columnCount(); ++c)
    filter_column_->addItem(QStringLiteral("in ") + model_->headerData(c, Qt::Horizontal).toString(), c);

  // The filter on a row of its own: a narrow window keeps its label.
  auto* top = new QHBoxLayout;
  top->addWidget(filter_label);
  top->addWidget(filter_, 1);
  top->addWidget(filter_column_);
  top->addWidget(count_);
  auto* actions = new QHBoxLayout;
  actions->addWidget(refresh_);
  actions->addWidget(auto_refresh_);
  actions->addWidget(seconds_);
  actions->addStretch(1);
  actions->addWidget(export_);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addLayout(actions);
  layout->addWidget(end_note_);
  layout->addWidget(view_, 1);

  auto_timer_.setSingleShot(true);
  connect(&auto_timer_, &QTimer::timeout, this, &TableWindow::refresh);
  connect(filter_, &QLineEdit::textChanged, this, [this](const QString& text) {
    proxy_->set_filter_text(text);
    update_count();
  });
  connect(filter_column_, &QComboBox::currentIndexChanged, this, [this] {
    proxy_->set_filter_column(filter_column_->currentData().toInt());
    update_count();
  });
  connect(export_, &QPushButton::clicked, this, &TableWindow::export_csv);
  connect(refresh_, &QPushButton::clicked, this, &TableWindow::refresh);
  connect(auto_refresh_, &QCheckBox::toggled, this, [this](bool on) {
    if (on)
      schedule_refresh();
    else
      auto_timer_.stop();
  });
  connect(seconds_, &QSpinBox::valueChanged, this, [this] {
    if (auto_timer_.isActive()) schedule_refresh();
  });
  show_table(model_->table_ptr());

  int width = 0;
  for (int c = 0; c < model_->columnCount(); ++c) width += view_->columnWidth(c);
  resize(std::clamp(width + 60, 560, 1200), 520);
}

namespace {

// The fields a table's refresh reads: the settings kept from its first walk.
// Nothing of the run is shown (its table comes with its end), and what
// validation would warn of is kept as the refresh's failure. Each operation
// runs on the thread that calls it.
class SourceFields final : public run::WindowOps {
 public:
  explicit SourceFields(run::RequestSettings settings) : settings_(std::move(settings)) {}

  std::u16string read_text(int control) override { return run::field_text(settings_, control); }
  void warn(const std::u16string& text) override { warnings_ += (warnings_.empty() ? u"" : u" ") + text; }
  void set_enabled(int, bool) override {}
  void set_visible(int, bool) override {}
  void repaint() override {}
  void clear_panes() override {}
  int pane_count(int) override { return 0; }
  bool add_pane_line(int, const std::u16string&) override { return true; }
  void select_pane_line(int, int) override {}
  void scroll_pane_to_bottom(int) override {}
  void disable_inputs() override {}
  void enable_inputs() override {}
  bool on_window_thread(const std::function<void()>& f) override {
    f();
    return true;
  }

  // What validation warned of at the latest Start, emptied by the call.
  std::u16string take_warnings() { return std::exchange(warnings_, std::u16string()); }

 private:
  const run::RequestSettings settings_;
  std::u16string warnings_;
};

}  // namespace

TableWindow::~TableWindow() {
  mailbox_->window = nullptr;
  // Stops a refresh on its way and waits for its thread.
  refresher_.reset();
}

void TableWindow::set_source(TableSource source) {
  refresher_.reset();
  source_fields_ = std::make_unique<SourceFields>(source.settings);
  refresher_ = std::make_unique<run::RunControl>(*source_fields_);
  source_ = std::move(source);
  refresh_->setEnabled(!refreshing_);
  auto_refresh_->setEnabled(true);
  seconds_->setEnabled(true);
  update_title();
  update_count();  // says when the rows were read
}

void TableWindow::update_title() {
  const QString title = QString::fromStdString(model_->table().title);
  setWindowTitle(title + QStringLiteral(" - ") + (source_ ? source_->device : kProductTitle));
}

void TableWindow::show_table(std::shared_ptr<const table::Table> table) {
  if (table != model_->table_ptr()) model_->set_table(std::move(table));
  const QString end = table_end_text(model_->table());
  end_note_->setText(refresh_failure_.isEmpty() ? end
                                                : (end.isEmpty() ? refresh_failure_ : end + QLatin1Char('\n') + refresh_failure_));
  end_note_->setVisible(!end_note_->text().isEmpty());
  update_title();
  update_count();
}

void TableWindow::update_count() {
  const int all = model_->rowCount();
  const int shown = proxy_->rowCount();
  QString count =
      shown == all ? QStringLiteral("%1 rows").arg(all) : QStringLiteral("%1 of %2 rows").arg(shown).arg(all);
  if (source_) count += QStringLiteral(", read ") + time_text(read_at_);
  if (refreshing_) count += QStringLiteral(", refreshing\u2026");
  count_->setText(count);
}

void TableWindow::refresh() {
  if (!source_ || refreshing_) return;
  auto_timer_.stop();
  refreshing_ = true;
  refresh_->setEnabled(false);
  update_count();
  // The walk every table's first open makes, through run control: the same
  // stop rules, the same error line when it fails.
  run::RunOptions options;
  options.pause_before_worker = false;
  options.keep_lines = false;
  refresher_->start_table_run(
      source_->shape,
      [mailbox = mailbox_](table::Table walked) {
        // On the refresh's thread: the table reaches the window on its own.
        auto table = std::make_shared<table::Table>(std::move(walked));
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [mailbox, table] {
              if (mailbox->window) mailbox->window->take_refresh(std::move(*table));
            },
            Qt::QueuedConnection);
      },
      options);
  if (!refresher_->run_active()) {
    // Refused before anything was sent.
    table::Table refused;
    table::set_table_end(refused, table::Table::End::failed,
                         static_cast<SourceFields&>(*source_fields_).take_warnings());
    take_refresh(std::move(refused));
  }
}

void TableWindow::take_refresh(table::Table table) {
  refreshing_ = false;
  refresh_->setEnabled(true);
  const QDateTime now = QDateTime::currentDateTime();
  if (table.end != table::Table::End::complete) {
    // The rows shown stay: a table cut short is no better a picture of the device.
    const QString why = table.error_line.empty() ? QStringLiteral("the walk did not end normally")
                                                 : QString::fromStdU16String(table.error_line);
    refresh_failure_ = QStringLiteral("Refresh at %1 failed after %2 rows (%3); the rows shown were read at %4.")
                           .arg(time_text(now), count_text(table.rows.size()), why, time_text(read_at_));
    show_table(model_->table_ptr());
  } else {
    // What the operator looks at stays where it is.
    const int vertical = view_->verticalScrollBar()->value();
    const int horizontal = view_->horizontalScrollBar()->value();
    std::vector<int> widths;
    const bool same_columns = table.columns.size() == model_->table().columns.size();
    for (int c = 0; same_columns && c < model_->columnCount(); ++c) widths.push_back(view_->columnWidth(c));
    std::optional<mib::Arcs> current_row;
    const QModelIndex current = proxy_->mapToSource(view_->currentIndex());
    if (current.isValid()) current_row = model_->table().rows[static_cast<std::size_t>(current.row())].index;
    const int current_column = current.column();

    refresh_failure_.clear();
    read_at_ = now;
    show_table(std::make_shared<const table::Table>(std::move(table)));

    for (int c = 0; c < static_cast<int>(widths.size()); ++c) view_->setColumnWidth(c, widths[static_cast<std::size_t>(c)]);
    if (current_row) {
      const auto& rows = model_->table().rows;
      const auto found = std::find_if(rows.begin(), rows.end(), [&](const table::TableRow& r) { return r.index == *current_row; });
      if (found != rows.end() && current_column < model_->columnCount()) {
        const QModelIndex again = proxy_->mapFromSource(model_->index(static_cast<int>(found - rows.begin()), current_column));
        view_->selectionModel()->setCurrentIndex(again, QItemSelectionModel::NoUpdate);
      }
    }
    view_->verticalScrollBar()->setValue(vertical);
    view_->horizontalScrollBar()->setValue(horizontal);
  }
  if (auto_refresh_->isChecked()) schedule_refresh();
  emit refreshed();
}

void TableWindow::schedule_refresh() {
  if (!source_ || refreshing_) return;
  auto_timer_.start(seconds_->value() * 1000);
}

QString TableWindow::selected_text() const {
  const QModelIndexList selected = view_->selectionModel()->selectedIndexes();
  if (selected.isEmpty()) return {};
  std::set<int> rows;
  std::set<int> columns;
  std::set<std::pair<int, int>> cells;
  for (const QModelIndex& index : selected) {
    rows.insert(index.row());
    columns.insert(index.column());
    cells.insert({index.row(), index.column()});
  }
  QStringList headers;
  for (const int column : columns) headers << proxy_->headerData(column, Qt::Horizontal).toString();
  QString out = headers.join(QLatin1Char('\t')) + QLatin1Char('\n');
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
  if (!text.isEmpty()) QApplication::clipboard()->setText(text);
}

void TableWindow::set_file_chooser(FileChooser chooser) { choose_file_ = std::move(chooser); }

QString TableWindow::suggested_file_name() const {
  QString name = QString::fromStdString(model_->table().title);
  const qsizetype colons = name.lastIndexOf(QStringLiteral("::"));
  if (colons >= 0) name = name.mid(colons + 2);
  if (name.isEmpty()) name = QStringLiteral("table");
  if (model_->table().end != table::Table::End::complete) name += QStringLiteral("-incomplete");
  return name + QStringLiteral(".csv");
}

void TableWindow::export_csv() {
  const std::optional<QString> path = choose_file_(this, suggested_file_name());
  if (path) (void)export_csv_to(*path);
}

bool TableWindow::export_csv_to(const QString& path) {
  std::vector<std::size_t> rows;
  rows.reserve(static_cast<std::size_t>(proxy_->rowCount()));
  for (int r = 0; r < proxy_->rowCount(); ++r) {
    rows.push_back(static_cast<std::size_t>(proxy_->mapToSource(proxy_->index(r, 0)).row()));
  }
  const std::string csv = table::table_csv(model_->table(), rows);
  QString why;
  if (save_bytes(path, csv, &why)) return true;
  dialogs_->warn(this, QStringLiteral("The table could not be saved to %1: %2").arg(path, why));
  return false;
}

}  // namespace app
