/*
 * Loads two snapshots, each from a file or from the callback that hands over the latest walk,
 * compares them and lists the differences in a tree under three fixed groups. compare() loads both
 * sides, then show_differences() fills differences_ and the rows. Each row carries its index into
 * differences_, which is how the rows left by the filter lead back to the data for the CSV export.
 * Changing a side drops its loaded snapshot, while the rows of the last comparison stay until the
 * next one. The filter only hides rows and needs no new comparison.
 */
#include "snapshots/compare_window.h"

#include <algorithm>

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QShortcut>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "mib/store.h"
#include "save_file.h"
#include "replay/bindings.h"
#include "replay/compare_view.h"
#include "snapshot/read.h"
#include "snapshots/snapshot_dialogs.h"

namespace app {

namespace {

using Kind = snapshot::Difference::Kind;

// Only a label for the path field: load() goes by the side's last_walk flag and does not compare
// this text.
constexpr const char* kLastWalk = "(the latest walk)";
constexpr int kDifferenceRole = Qt::UserRole + 1;  // a row's index into differences_

// The result indexes both groups_ and the titles in group_title(), so the three must keep the same
// order.
int group_of(Kind kind) {
  switch (kind) {
    case Kind::kOnlyFirst:
      return 0;
    case Kind::kOnlySecond:
      return 1;
    case Kind::kChanged:
      return 2;
  }
  // A kind the switch does not name lands under "Changed", which keeps the index within the three
  // groups.
  return 2;
}

// group must be 0 to 2; it is not checked here.
QString group_title(int group) {
  static const char* kTitles[] = {"Only in first", "Only in second", "Changed"};
  return QString::fromLatin1(kTitles[group]);
}

}  // namespace

// Qt::Window makes this a window of its own even when a parent is given. Both sides are built by
// one loop, so side 0 is the first and side 1 the second wherever sides_ is indexed.
CompareWindow::CompareWindow(std::shared_ptr<SnapshotDialogs> dialogs,
                             std::function<std::optional<snapshot::Snapshot>()> last_walk, QWidget* parent)
    : QWidget(parent, Qt::Window), dialogs_(std::move(dialogs)), last_walk_(std::move(last_walk)) {
  setObjectName(QStringLiteral("compareWindow"));
  setWindowTitle(QStringLiteral("Compare Snapshots"));
  auto* layout = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  static const char* kNames[] = {"first", "second"};
  for (int side = 0; side < 2; ++side) {
    const QString name = QString::fromLatin1(kNames[side]);
    auto* label = new QLabel(side == 0 ? QStringLiteral("First:") : QStringLiteral("Second:"), this);
    auto* path = new QLineEdit(this);
    path->setObjectName(name + QStringLiteral("FileEdit"));
    path->setPlaceholderText(QStringLiteral("a snapshot file"));
    auto* browse = new QPushButton(QStringLiteral("Browse..."), this);
    browse->setObjectName(name + QStringLiteral("BrowseButton"));
    auto* walk = new QPushButton(QStringLiteral("Latest Walk"), this);
    walk->setObjectName(name + QStringLiteral("LastWalkButton"));
    grid->addWidget(label, side, 0);
    grid->addWidget(path, side, 1);
    grid->addWidget(browse, side, 2);
    grid->addWidget(walk, side, 3);
    sides_[side].path = path;
    connect(path, &QLineEdit::returnPressed, this, [this] { compare(); });
    // textEdited comes from typing only, not from setText(), so use_last_walk() can write its
    // label without clearing its own flag. Typing turns the side back into a file and drops what
    // was loaded, so the check box below cannot compare a snapshot the field no longer names.
    connect(path, &QLineEdit::textEdited, this, [this, side] {
      sides_[side].last_walk = false;
      sides_[side].loaded.reset();
    });
    connect(browse, &QPushButton::clicked, this, [this, side] {
      if (const auto file = dialogs_->open_snapshot_name(this, QStringLiteral("Open Snapshot"))) set_file(side, *file);
    });
    connect(walk, &QPushButton::clicked, this, [this, side] { use_last_walk(side); });
  }
  layout->addLayout(grid);

  auto* row = new QHBoxLayout;
  moving_ = new QCheckBox(QStringLiteral("Show values that always move (uptime, counters, TimeTicks)"), this);
  moving_->setObjectName(QStringLiteral("movingCheckBox"));
  auto* compare_button = new QPushButton(QStringLiteral("Compare"), this);
  compare_button->setObjectName(QStringLiteral("compareButton"));
  row->addWidget(moving_);
  row->addStretch();
  row->addWidget(compare_button);
  layout->addLayout(row);
  connect(compare_button, &QPushButton::clicked, this, [this] { compare(); });
  // Compares again from the snapshots in memory, without reading the files. When a side was
  // changed since the last comparison its loaded is empty, and the new setting waits for the next
  // compare().
  connect(moving_, &QCheckBox::toggled, this, [this] {
    if (sides_[0].loaded && sides_[1].loaded) show_differences();
  });

  auto* filter_row = new QHBoxLayout;
  filter_ = new QLineEdit(this);
  filter_->setObjectName(QStringLiteral("filterEdit"));
  filter_->setPlaceholderText(QStringLiteral("Filter: part of a name, an OID or a value"));
  filter_->setClearButtonEnabled(true);
  summary_ = new QLabel(this);
  summary_->setObjectName(QStringLiteral("summaryLabel"));
  filter_row->addWidget(filter_, 1);
  filter_row->addWidget(summary_);
  layout->addLayout(filter_row);
  connect(filter_, &QLineEdit::textChanged, this, [this] { apply_filter(); });

  tree_ = new QTreeWidget(this);
  tree_->setObjectName(QStringLiteral("differencesTree"));
  tree_->setColumnCount(4);
  tree_->setHeaderLabels({QStringLiteral("Object"), QStringLiteral("OID"), QStringLiteral("First"),
                          QStringLiteral("Second")});
  tree_->setUniformRowHeights(true);
  tree_->header()->setSectionResizeMode(QHeaderView::Interactive);
  // The group rows are made once and stay for the life of the tree; later comparisons replace only
  // their children, so groups_ never has to be filled again.
  for (int group = 0; group < 3; ++group) {
    groups_[group] = new QTreeWidgetItem(tree_, {group_title(group)});
    // Lets a title with its counts run across all columns instead of being cut at the first.
    groups_[group]->setFirstColumnSpanned(true);
  }
  layout->addWidget(tree_, 1);

  auto* bottom = new QHBoxLayout;
  auto* export_button = new QPushButton(QStringLiteral("Export CSV..."), this);
  export_button->setObjectName(QStringLiteral("exportCsvButton"));
  bottom->addStretch();
  bottom->addWidget(export_button);
  layout->addLayout(bottom);
  connect(export_button, &QPushButton::clicked, this, &CompareWindow::export_clicked);
  // Escape closes the window, as it does a dialog.
  auto* close_key = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  // The key works whichever field or button of the window has the focus.
  close_key->setContext(Qt::WindowShortcut);
  connect(close_key, &QShortcut::activated, this, &QWidget::close);
  resize(900, 560);
}

// Only the sharing is done again: the texts have not changed, so the widths in wanted_ still hold.
void CompareWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  share_columns();
}

// Hidden rows are measured too, so the columns do not depend on what the filter shows. The group
// titles must carry their counts by now, since the first column is measured with them.
void CompareWindow::measure_columns() {
  const QFontMetrics metrics(tree_->font());
  const int padding = 2 * tree_->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + metrics.averageCharWidth() * 2;
  // Starting from the header's own hints also discards the widths of an earlier comparison, so
  // columns can become narrower again.
  for (int column = 0; column < kColumns; ++column) wanted_[column] = tree_->header()->sectionSizeHint(column);
  // The rows lie one level down, under their group.
  wanted_[0] = std::max(wanted_[0], 2 * tree_->indentation() + metrics.horizontalAdvance(groups_[0]->text(0)) + padding);
  for (QTreeWidgetItem* group : groups_) {
    for (int i = 0; i < group->childCount(); ++i) {
      const QTreeWidgetItem* item = group->child(i);
      for (int column = 0; column < kColumns; ++column) {
        const int indent = column == 0 ? 2 * tree_->indentation() : 0;
        wanted_[column] = std::max(wanted_[column], indent + metrics.horizontalAdvance(item->text(column)) + padding);
      }
    }
  }
}

void CompareWindow::share_columns() {
  // Each column as wide as its widest text when the view has room for them
  // all (the last takes what is left). Otherwise the narrow columns keep
  // their width and the wide ones share the rest equally, so that a long
  // value never pushes the next one out of view.
  const int room = tree_->viewport()->width();
  // A view without a width has nothing to share out; resizeEvent() comes back here when it gets
  // one.
  if (room <= 0) return;
  if (differences_.empty()) {
    // Nothing compared yet: each column a quarter.
    for (int column = 0; column < kColumns; ++column) tree_->setColumnWidth(column, room / kColumns);
    return;
  }
  int order[kColumns];
  for (int column = 0; column < kColumns; ++column) order[column] = column;
  // Narrowest first, so that what a narrow column does not use of its equal share passes on to the
  // wider ones.
  std::sort(order, order + kColumns, [this](int a, int b) { return wanted_[a] < wanted_[b]; });
  int widths[kColumns];
  int left = room;
  // With a room of 800 and wanted widths 100, 300, 500 and 200, the order is 0, 3, 1, 2. Column 0
  // takes 100 of a share of 200, column 3 takes 200 of 700 / 3 = 233, column 1 is held to 500 / 2
  // = 250, and column 2 gets the last 250.
  for (int i = 0; i < kColumns; ++i) {
    const int column = order[i];
    widths[column] = std::min(wanted_[column], left / (kColumns - i));
    left -= widths[column];
  }
  // Something is left only when every column got its full width. Four columns wanting 100 each in
  // a room of 800 leave 400, and the last becomes 500 wide.
  widths[kColumns - 1] += std::max(0, left);
  // The floor of 20 pixels keeps a column from vanishing; in a very narrow view the columns may
  // then add up to more than the room.
  for (int column = 0; column < kColumns; ++column) tree_->setColumnWidth(column, std::max(widths[column], 20));
}

// setText() does not emit textEdited, so the flag and the loaded snapshot are reset by hand. side
// must be 0 or 1.
void CompareWindow::set_file(int side, const QString& path) {
  sides_[side].path->setText(path);
  sides_[side].last_walk = false;
  sides_[side].loaded.reset();
}

// Only marks the side. The walk itself is fetched by load(), so it is the latest one at the time
// of the comparison, not at the time of this click.
void CompareWindow::use_last_walk(int side) {
  sides_[side].path->setText(QString::fromLatin1(kLastWalk));
  sides_[side].last_walk = true;
  sides_[side].loaded.reset();
}

// Returns nothing only after a warning box has told the reason, so callers need not report it
// again.
std::optional<snapshot::Snapshot> CompareWindow::load(Side& side) {
  if (side.last_walk) {
    // An empty callback counts the same as one that has no walk to give.
    auto walk = last_walk_ ? last_walk_() : std::nullopt;
    if (!walk) dialogs_->warn(this, QStringLiteral("No walk has run in this window yet."));
    return walk;
  }
  const QString path = side.path->text();
  if (path.isEmpty()) {
    dialogs_->warn(this, QStringLiteral("Choose a snapshot file for each side, or the latest walk."));
    return std::nullopt;
  }
  snapshot::ReadOptions options;
  const auto names = mib::current();
  // The lambda keeps its own copy of names, so every name in the file is resolved against the same
  // store.
  options.resolve_name = [names](std::string_view name) { return names->resolve(name); };
  snapshot::ReadResult read = snapshot::read_file(path.toUtf8().toStdString(), options);
  if (!read.snapshot) {
    dialogs_->warn(this, QStringLiteral("The snapshot cannot be read: %1").arg(QString::fromStdString(read.error.text())));
  }
  // Notes do not make the read fail: each gets its own box, and the snapshot is still returned if
  // there is one.
  for (const std::string& note : read.notes) {
    dialogs_->warn(this, QStringLiteral("%1: %2").arg(path, QString::fromStdString(note)));
  }
  // The move is needed because a member of a local object is not moved by a plain return; it would
  // be copied.
  return std::move(read.snapshot);
}

// Both sides are loaded anew each time, so a file changed on disk is picked up. The first failure
// ends it: the other side is not read after it, and the tree keeps its earlier rows, which still
// match differences_.
bool CompareWindow::compare() {
  for (Side& side : sides_) {
    side.loaded = load(side);
    if (!side.loaded) return false;
  }
  show_differences();
  return true;
}

// Both sides must be loaded: they are dereferenced without a check. It can be called again on the
// same snapshots, as the check box does.
void CompareWindow::show_differences() {
  snapshot::CompareOptions options;
  options.include_moving = moving_->isChecked();
  const auto names = mib::current();
  options.moving_syntax = replay::moving_syntax(names);
  differences_ = snapshot::compare(*sides_[0].loaded, *sides_[1].loaded, options);
  // takeChildren() only detaches the rows, so they have to be deleted here.
  for (QTreeWidgetItem* group : groups_) qDeleteAll(group->takeChildren());
  for (std::size_t i = 0; i < differences_.size(); ++i) {
    const auto& d = differences_[i];
    const QStringList columns = {
        QString::fromStdString(replay::display_name(*names, d.oid)),
        QString::fromStdString(snapshot::dotted(d.oid)),
        d.kind == Kind::kOnlySecond ? QString() : QString::fromStdString(replay::display_value(d.first)),
        d.kind == Kind::kOnlyFirst ? QString() : QString::fromStdString(replay::display_value(d.second)),
    };
    auto* item = new QTreeWidgetItem(groups_[group_of(d.kind)], columns);
    // A row's place in its group is not its place in differences_. If the kinds come as changed,
    // only first, changed, the second row under "Changed" carries index 2.
    item->setData(0, kDifferenceRole, static_cast<qulonglong>(i));
  }
  for (QTreeWidgetItem* group : groups_) group->setExpanded(true);
  // The order matters: apply_filter() writes the counts into the group titles, measure_columns()
  // measures those titles, and share_columns() works from the measured widths.
  apply_filter();
  measure_columns();
  share_columns();
}

// Matches the text as displayed, in any of the four columns and without regard to case. Group rows
// are not hidden, even when none of their children match.
void CompareWindow::apply_filter() {
  const QString text = filter_->text().trimmed();
  int shown_total = 0;
  for (int group = 0; group < 3; ++group) {
    QTreeWidgetItem* parent = groups_[group];
    int shown = 0;
    for (int i = 0; i < parent->childCount(); ++i) {
      QTreeWidgetItem* item = parent->child(i);
      bool match = text.isEmpty();
      // Stops at the first column that matches, and is skipped altogether for an empty filter,
      // which lets every row through.
      for (int column = 0; column < 4 && !match; ++column) match = item->text(column).contains(text, Qt::CaseInsensitive);
      item->setHidden(!match);
      if (match) ++shown;
    }
    shown_total += shown;
    // Five changed objects read "Changed (5)" without a filter and "Changed (2 of 5)" when it
    // leaves two.
    parent->setText(0, text.isEmpty() ? QStringLiteral("%1 (%2)").arg(group_title(group)).arg(parent->childCount())
                                      : QStringLiteral("%1 (%2 of %3)")
                                            .arg(group_title(group))
                                            .arg(shown)
                                            .arg(parent->childCount()));
  }
  // The list is also empty before the first comparison, so "No differences" needs both sides
  // loaded as well; otherwise the label says "0 shown".
  summary_->setText(differences_.empty() && sides_[0].loaded && sides_[1].loaded
                        ? QStringLiteral("No differences")
                        : QStringLiteral("%1 shown").arg(shown_total));
}

// Reads the hidden flags that apply_filter() set. A collapsed group does not hide its children in
// this sense, so its rows are still included.
std::vector<snapshot::Difference> CompareWindow::shown_differences() const {
  std::vector<snapshot::Difference> shown;
  for (QTreeWidgetItem* group : groups_) {
    for (int i = 0; i < group->childCount(); ++i) {
      const QTreeWidgetItem* item = group->child(i);
      if (item->isHidden()) continue;
      shown.push_back(differences_[item->data(0, kDifferenceRole).toULongLong()]);
    }
  }
  // The rows were gathered group by group; sorting by OID merges the three kinds into one
  // sequence.
  std::sort(shown.begin(), shown.end(), [](const auto& a, const auto& b) { return a.oid < b.oid; });
  return shown;
}

// The rows are looked up at the moment of writing, so the file follows the filter as it stands
// then.
bool CompareWindow::export_csv(const QString& path) {
  const std::string csv = replay::differences_csv(*mib::current(), shown_differences());
  QString why;
  if (!save_bytes(path, csv, &why)) {
    dialogs_->warn(this, QStringLiteral("The CSV file was not written: %1").arg(why));
    return false;
  }
  return true;
}

void CompareWindow::export_clicked() {
  // The result can be ignored because export_csv() has already shown its warning.
  if (const auto path = dialogs_->csv_file_name(this)) export_csv(*path);
}

}  // namespace app
