#include "panes/output_panes.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>

#include "find/find_bar.h"
#include "form/template_placer.h"
#include "panes/result_pane.h"
#include "run/controls.h"

namespace app {

namespace {

constexpr int kFlushMs = 100;

}  // namespace

OutputPanes::OutputPanes(QWidget* client, TemplatePlacer& p) : QObject(client), client_(client) {
  // Lines reach the panes in batches, at most every kFlushMs: a view that
  // re-laid out its 100 000 entries for every block would fall behind a walk.
  flush_timer_.setSingleShot(true);
  flush_timer_.setInterval(kFlushMs);
  connect(&flush_timer_, &QTimer::timeout, this, &OutputPanes::flush);

  line_editor_ = p.edit(client, run::kLineEditor, 365, 221, 160, 14);
  selectable_ = new ResultPane(true, client);
  selectable_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  running_ = new ResultPane(false, client);
  running_->setSelectionMode(QAbstractItemView::SingleSelection);
  p.place(selectable_, run::kSelectablePane, 301, 37, 266, 269);
  p.place(running_, run::kRunningPane, 301, 37, 266, 269);
  // As the template leaves them: the running pane is shown only while a
  // request runs, the line view only when asked for, over the panes.
  running_->hide();
  line_editor_->hide();
  line_editor_->raise();

  connect(selectable_, &QListWidget::itemDoubleClicked, this, [this] { open_line_editor(); });
  connect(selectable_, &QListWidget::itemSelectionChanged, line_editor_, &QWidget::hide);
  for (ResultPane* pane : {selectable_, running_})
    connect(pane, &ResultPane::copy_requested, this, [pane] { QApplication::clipboard()->setText(pane->selected_text()); });
}

QListWidget* OutputPanes::pane(int number) const {
  if (number == run::kSelectablePane) return selectable_;
  if (number == run::kRunningPane) return running_;
  return nullptr;
}

OutputPanes::Buffer* OutputPanes::buffer(int number) {
  if (number == run::kSelectablePane) return &buffers_[0];
  if (number == run::kRunningPane) return &buffers_[1];
  return nullptr;
}

int OutputPanes::count(int number) const {
  QListWidget* p = pane(number);
  if (!p) return 0;
  const Buffer& b = buffers_[number == run::kSelectablePane ? 0 : 1];
  return p->count() + static_cast<int>(b.pending.size());
}

bool OutputPanes::add_line(int number, const std::u16string& line) {
  Buffer* b = buffer(number);
  if (!b) return false;
  // Both panes hold the same lines in the same order: the running pane shares
  // the selectable pane's copy of the text when it is still pending there.
  if (number == run::kRunningPane) {
    const qsizetype other = count(run::kRunningPane) - selectable_->count();
    const QStringList& selectable = buffers_[0].pending;
    if (other >= 0 && other < selectable.size() &&
        QStringView(selectable[other]) == QStringView(line.data(), static_cast<qsizetype>(line.size()))) {
      b->pending.append(selectable[other]);
      schedule_flush();
      return true;
    }
  }
  b->pending.append(QString::fromStdU16String(line));
  schedule_flush();
  return true;
}

void OutputPanes::select_line(int number, int index) {
  Buffer* b = buffer(number);
  if (!b || index < 0 || index >= count(number)) return;
  b->select = index;
  schedule_flush();
}

void OutputPanes::scroll_to_bottom(int number) {
  flush();
  QListWidget* p = pane(number);
  if (!p) return;
  // The operator is looking at a match: the end of the run leaves it in view.
  if (p == selectable_ && find_bar_->holding_view()) {
    p->setCurrentRow(find_bar_->current_row(), QItemSelectionModel::ClearAndSelect);
    p->scrollToItem(p->currentItem(), QAbstractItemView::PositionAtCenter);
    return;
  }
  p->scrollToBottom();
}

void OutputPanes::schedule_flush() {
  if (!flush_timer_.isActive()) flush_timer_.start();
}

void OutputPanes::flush() {
  flush_timer_.stop();
  for (ResultPane* p : {selectable_, running_}) {
    Buffer* b = &buffers_[p == selectable_ ? 0 : 1];
    if (!b->pending.isEmpty()) {
      const int first = p->count();
      p->append_lines(b->pending);
      if (p == selectable_) find_bar_->lines_added(first, b->pending);
      b->pending.clear();
    }
    // While the operator looks at a match, new lines leave the view where it is.
    if (b->select >= 0 && !(p == running_ && find_bar_->holding_view())) {
      p->setCurrentRow(b->select, QItemSelectionModel::ClearAndSelect);
      p->scrollToItem(p->item(b->select));
    }
    b->select = -1;
  }
}

void OutputPanes::clear() {
  flush_timer_.stop();
  for (Buffer& b : buffers_) {
    b.pending.clear();
    b.select = -1;
  }
  selectable_->clear_lines();
  running_->clear_lines();
  find_bar_->lines_cleared();
}

void OutputPanes::copy_selection() {
  flush();
  QApplication::clipboard()->setText(selectable_->selected_text());
}

void OutputPanes::open_line_editor() {
  flush();
  const int row = selectable_->currentRow();
  QListWidgetItem* item = selectable_->item(row);
  if (!item) return;
  const QRect item_rect = selectable_->visualItemRect(item);
  const QPoint item_top = selectable_->viewport()->mapTo(client_, item_rect.topLeft());
  const QRect pane_rect = selectable_->geometry();
  line_editor_->setGeometry(pane_rect.left(), item_top.y(), pane_rect.width(), item_rect.height() + 3);
  line_editor_->setText(item->text());
  line_editor_->setCursorPosition(0);
  line_editor_->show();
  line_editor_->raise();
  line_editor_->setFocus();
}

}  // namespace app
