#include "panes/result_pane.h"

#include <algorithm>

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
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

ResultPane::ResultPane(bool keep_selection_on_right_click, QWidget* parent)
    : QListWidget(parent), keep_selection_on_right_click_(keep_selection_on_right_click) {
  setUniformItemSizes(true);
  setTextElideMode(Qt::ElideNone);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setItemDelegate(new PaneDelegate(this));
  widest_char_ = std::max(1, fontMetrics().maxWidth());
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
  // Rows share one size: a wider line makes the view work the rows out again.
  if (measure(line)) scheduleDelayedItemsLayout();
}

void ResultPane::append_lines(const QStringList& lines) {
  const QString* longest = nullptr;
  for (const QString& line : lines)
    if (!longest || line.size() > longest->size()) longest = &line;
  const bool wider = longest && measure(*longest);
  addItems(lines);
  if (wider) scheduleDelayedItemsLayout();
}

void ResultPane::clear_lines() {
  clear();
  widest_ = 0;
  scheduleDelayedItemsLayout();
}

void ResultPane::set_highlight(HighlightFn highlight) {
  highlight_ = std::move(highlight);
  viewport()->update();
}

QString ResultPane::selected_text() const {
  QList<int> rows;
  for (const QModelIndex& index : selectionModel()->selectedIndexes()) rows.append(index.row());
  std::sort(rows.begin(), rows.end());
  QString text;
  for (int row : rows) {
    text += item(row)->text();
    text += QLatin1Char('\n');
  }
  return text;
}

void ResultPane::keyPressEvent(QKeyEvent* event) {
  if (event->matches(QKeySequence::Copy)) {
    emit copy_requested();
    event->accept();
    return;
  }
  QListWidget::keyPressEvent(event);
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
  QListWidget::mousePressEvent(event);
}

void ResultPane::changeEvent(QEvent* event) {
  QListWidget::changeEvent(event);
  if (event->type() == QEvent::FontChange) {
    widest_char_ = std::max(1, fontMetrics().maxWidth());
    widest_ = 0;
    for (int row = 0; row < count(); ++row) measure(item(row)->text());
    scheduleDelayedItemsLayout();
  }
}

}  // namespace app
