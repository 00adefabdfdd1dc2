#include "panes/result_pane.h"

#include <algorithm>

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>

namespace app {

namespace {

// Every line is one row of the pane's font: rows as wide as the widest line
// (so the view scrolls sideways that far), the find bar's match drawn behind
// the text.
class PaneDelegate : public QStyledItemDelegate {
 public:
  explicit PaneDelegate(ResultPane* pane) : QStyledItemDelegate(pane), pane_(pane) {}

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const QSize base = QStyledItemDelegate::sizeHint(option, index);
    return {std::max(base.width(), pane_->widest_line() + 2 * margin()), base.height()};
  }

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const QString text = index.data(Qt::DisplayRole).toString();
    pane_->note_width(text);
    if (pane_->highlight() && !(option.state & QStyle::State_Selected)) {
      if (const std::optional<MatchSpan> span = pane_->highlight()(text)) {
        const QFontMetrics& metrics = option.fontMetrics;
        const int left = option.rect.left() + margin() + metrics.horizontalAdvance(text.left(span->start));
        const int width = metrics.horizontalAdvance(text.mid(span->start, span->length));
        painter->fillRect(QRect(left, option.rect.top(), width, option.rect.height()), QColor(255, 226, 110));
      }
    }
    QStyledItemDelegate::paint(painter, option, index);
  }

 private:
  // The space the style leaves before a row's text.
  int margin() const { return pane_->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, pane_) + 1; }

  ResultPane* pane_;
};

}  // namespace

ResultPane::ResultPane(bool keep_selection_on_right_click, PaneModel* model, QWidget* parent)
    : QTableView(parent), model_(model), keep_selection_on_right_click_(keep_selection_on_right_click) {
  setModel(model_);
  horizontalHeader()->hide();
  verticalHeader()->hide();
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  setShowGrid(false);
  setWordWrap(false);
  setCornerButtonEnabled(false);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setTabKeyNavigation(false);
  setTextElideMode(Qt::ElideNone);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setItemDelegate(new PaneDelegate(this));
  widest_char_ = std::max(1, fontMetrics().maxWidth());
  size_rows();
}

void ResultPane::size_rows() {
  const int margin = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
  verticalHeader()->setMinimumSectionSize(1);
  verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 1);
  // As wide as the widest line, and at least as the view.
  const int width = std::max(widest_ + 2 * margin, viewport()->width());
  if (horizontalHeader()->count() > 0 && horizontalHeader()->sectionSize(0) != width) horizontalHeader()->resizeSection(0, width);
  horizontalHeader()->setDefaultSectionSize(width);
}

void ResultPane::updateGeometries() {
  // A view that shows the last line keeps showing it when the room changes
  // (the horizontal scroll bar coming with a wider line takes a row's height).
  QScrollBar* bar = verticalScrollBar();
  const bool at_end = bar->maximum() > 0 && bar->value() == bar->maximum();
  size_rows();
  QTableView::updateGeometries();
  if (at_end) bar->setValue(bar->maximum());
}

bool ResultPane::measure(const QString& line) {
  // Only a line that could be wider than the widest so far is measured.
  if (static_cast<qint64>(line.size()) * widest_char_ <= widest_) return false;
  const int width = fontMetrics().horizontalAdvance(line);
  if (width <= widest_) return false;
  // A little room to spare, so that lines growing a character at a time do
  // not make the view lay out all its rows again each time.
  widest_ = width + width / 8;
  return true;
}

void ResultPane::note_width(const QString& line) {
  // The column widens to a wider line.
  if (measure(line)) size_rows();
}

void ResultPane::clear_lines() {
  model_->clear();
  widest_ = 0;
  size_rows();
}

int ResultPane::currentRow() const { return currentIndex().isValid() ? currentIndex().row() : -1; }

void ResultPane::setCurrentRow(int row, QItemSelectionModel::SelectionFlags flags) {
  selectionModel()->setCurrentIndex(index_of(row), flags);
}

std::vector<int> ResultPane::selected_rows() const {
  std::vector<int> rows;
  for (const QItemSelectionRange& range : selectionModel()->selection())
    for (int row = range.top(); row <= range.bottom(); ++row) rows.push_back(row);
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  return rows;
}

qint64 ResultPane::selected_count() const {
  qint64 n = 0;
  for (const QItemSelectionRange& range : selectionModel()->selection()) n += range.height();
  return n;
}

void ResultPane::scroll_to_row(int row, ScrollHint hint) {
  if (row >= 0 && row < count()) scrollTo(index_of(row), hint);
}

void ResultPane::set_highlight(HighlightFn highlight) {
  highlight_ = std::move(highlight);
  viewport()->update();
}

QString ResultPane::selected_text() const {
  QString text;
  read_selected([&text](std::size_t, std::u16string_view line) {
    text += QStringView(line.data(), static_cast<qsizetype>(line.size()));
    text += QLatin1Char('\n');
    return true;
  });
  return text;
}

std::vector<std::pair<std::size_t, std::size_t>> ResultPane::selected_ranges() const {
  std::vector<std::pair<int, int>> ranges;
  for (const QItemSelectionRange& range : selectionModel()->selection()) ranges.emplace_back(range.top(), range.bottom());
  std::sort(ranges.begin(), ranges.end());
  std::vector<std::pair<std::size_t, std::size_t>> out;
  for (const auto& [top, bottom] : ranges) {
    if (!out.empty() && static_cast<std::size_t>(top) <= out.back().second + 1) {
      out.back().second = std::max(out.back().second, static_cast<std::size_t>(bottom));
    } else {
      out.emplace_back(top, bottom);
    }
  }
  return out;
}

void ResultPane::read_selected(const std::function<bool(std::size_t row, std::u16string_view text)>& each) const {
  const PaneForm form = model_->form();
  for (const auto& [top, bottom] : selected_ranges()) {
    bool go_on = true;
    model_->read(top, bottom - top + 1, form, [&](std::size_t row, std::u16string_view text) {
      if (go_on) go_on = each(row, text);
    });
    if (!go_on) return;
  }
}

void ResultPane::keyPressEvent(QKeyEvent* event) {
  if (event->matches(QKeySequence::Copy)) {
    emit copy_requested();
    event->accept();
    return;
  }
  QTableView::keyPressEvent(event);
}

void ResultPane::mousePressEvent(QMouseEvent* event) {
  if (keep_selection_on_right_click_ && event->button() == Qt::RightButton) {
    // The menu is about the line under the mouse: a line outside the
    // selection becomes the selection; within it the selection stays and
    // the line becomes the current one.
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid()) {
      if (selectionModel()->isSelected(index))
        selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
      else
        setCurrentRow(index.row(), QItemSelectionModel::ClearAndSelect);
    }
    event->accept();
    return;
  }
  QTableView::mousePressEvent(event);
}

void ResultPane::mouseDoubleClickEvent(QMouseEvent* event) {
  QTableView::mouseDoubleClickEvent(event);
  const QModelIndex index = indexAt(event->position().toPoint());
  if (index.isValid() && event->button() == Qt::LeftButton) emit row_activated(index.row());
}

void ResultPane::changeEvent(QEvent* event) {
  QTableView::changeEvent(event);
  if (event->type() == QEvent::FontChange) {
    // The rows are measured again as they are drawn.
    widest_char_ = std::max(1, fontMetrics().maxWidth());
    widest_ = 0;
    size_rows();
  }
}

}  // namespace app
