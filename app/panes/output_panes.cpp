#include "panes/output_panes.h"

#include <algorithm>
#include <optional>
#include <utility>

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>

#include "find/find_bar.h"
#include "form/template_placer.h"
#include "panes/long_task.h"
#include "panes/result_pane.h"
#include "run/controls.h"
#include "run/run_control.h"

namespace app {

namespace {

constexpr int kFlushMs = 100;

}  // namespace

OutputPanes::OutputPanes(QWidget* client, TemplatePlacer& p, const run::RunControl& control, std::function<PaneForm()> form)
    : QObject(client), client_(client), control_(control), form_(std::move(form)) {
  // New lines reach the views in batches, at most every kFlushMs.
  flush_timer_.setSingleShot(true);
  flush_timer_.setInterval(kFlushMs);
  connect(&flush_timer_, &QTimer::timeout, this, &OutputPanes::flush);

  line_editor_ = p.edit(client, run::kLineEditor, 365, 221, 160, 14);
  selectable_ = new ResultPane(true, new PaneModel(control_, form_, this), client);
  selectable_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  running_ = new ResultPane(false, new PaneModel(control_, form_, this), client);
  running_->setSelectionMode(QAbstractItemView::SingleSelection);
  p.place(selectable_, run::kSelectablePane, 301, 37, 266, 269);
  p.place(running_, run::kRunningPane, 301, 37, 266, 269);
  // As the template leaves them: the running pane is shown only while a
  // request runs, the line view only when asked for, over the panes.
  running_->hide();
  line_editor_->hide();
  line_editor_->raise();

  connect(selectable_, &ResultPane::row_activated, this, [this] { open_line_editor(); });
  connect(selectable_->selectionModel(), &QItemSelectionModel::selectionChanged, line_editor_, &QWidget::hide);
  for (ResultPane* pane : {selectable_, running_})
    connect(pane, &ResultPane::copy_requested, this, [this, pane] { copy_lines(pane); });
}

ResultPane* OutputPanes::pane(int number) const {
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
  ResultPane* p = pane(number);
  if (!p) return 0;
  const Buffer& b = buffers_[number == run::kSelectablePane ? 0 : 1];
  int rows = p->count();
  if (b.kept_end > 0 && p->lines()->shows_kept()) {
    rows = static_cast<int>(form_().names ? control_.kept_rows(b.kept_end) : b.kept_end);
  }
  return rows + static_cast<int>(b.pending.size());
}

bool OutputPanes::add_line(int number, const std::u16string& line) {
  Buffer* b = buffer(number);
  if (!b) return false;
  if (b->kept_end > 0) flush();  // the lines stay in their order
  b->pending.push_back(line);
  schedule_flush();
  return true;
}

void OutputPanes::show_kept(std::size_t end) {
  for (Buffer& b : buffers_) {
    if (!b.pending.empty()) flush();
    b.kept_end = std::max(b.kept_end, end);
  }
  schedule_flush();
}

void OutputPanes::select_line(int number, int index) {
  Buffer* b = buffer(number);
  if (!b || index < 0 || index >= count(number)) return;
  b->select = index;
  schedule_flush();
}

void OutputPanes::scroll_to_bottom(int number) {
  flush();
  ResultPane* p = pane(number);
  if (!p) return;
  // The operator is looking at a match: the end of the run leaves it in view.
  if (p == selectable_ && find_bar_->holding_view()) {
    p->setCurrentRow(find_bar_->current_row(), QItemSelectionModel::ClearAndSelect);
    p->scroll_to_row(find_bar_->current_row(), QAbstractItemView::PositionAtCenter);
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
    const int first = p->count();
    if (b->kept_end > 0) {
      p->lines()->show_kept(b->kept_end);
      b->kept_end = 0;
    }
    for (const std::u16string& line : b->pending) p->lines()->add_own(line);
    b->pending.clear();
    if (p == selectable_ && p->count() > first) find_bar_->lines_added(first, p->count() - first);
    // While the operator looks at a match, new lines leave the view where it is.
    if (b->select >= 0 && !(p == running_ && find_bar_->holding_view())) {
      p->setCurrentRow(b->select, QItemSelectionModel::ClearAndSelect);
      p->scroll_to_row(b->select);
    }
    b->select = -1;
  }
}

void OutputPanes::clear() {
  flush_timer_.stop();
  for (Buffer& b : buffers_) {
    b.pending.clear();
    b.kept_end = 0;
    b.select = -1;
  }
  selectable_->clear_lines();
  running_->clear_lines();
  find_bar_->lines_cleared();
}

void OutputPanes::copy_selection() {
  flush();
  copy_lines(selectable_);
}

void OutputPanes::copy_lines(ResultPane* pane) {
  const auto rows = static_cast<std::size_t>(pane->selected_count());
  if (rows < 20000 || !pane->lines()->shows_kept()) {
    QApplication::clipboard()->setText(pane->selected_text());
    return;
  }
  // Many lines: made on a thread, a slice at a time, with Stop.
  QString text;
  const auto ranges = pane->selected_ranges();
  const PaneForm form = pane->lines()->form();
  const bool finished =
      run_long_task(client_->window(), QStringLiteral("Copying the lines..."), rows, [&](TaskProgress& progress) {
        std::size_t done = 0;
        for (const auto& [top, bottom] : ranges) {
          for (std::size_t at = top; at <= bottom && !progress.stop.load(); at += 16384) {
            const std::size_t count = std::min<std::size_t>(16384, bottom - at + 1);
            pane->lines()->read(at, count, form, [&text](std::size_t, std::u16string_view line) {
              text += QStringView(line.data(), static_cast<qsizetype>(line.size()));
              text += QLatin1Char('\n');
            });
            done += count;
            progress.done.store(done);
          }
        }
      });
  if (finished) QApplication::clipboard()->setText(text);
}

void OutputPanes::open_line_editor() {
  flush();
  const int row = selectable_->currentRow();
  if (row < 0 || row >= selectable_->count()) return;
  const QRect item_rect = selectable_->visualRect(selectable_->index_of(row));
  const QPoint item_top = selectable_->viewport()->mapTo(client_, item_rect.topLeft());
  const QRect pane_rect = selectable_->geometry();
  line_editor_->setGeometry(pane_rect.left(), item_top.y(), pane_rect.width(), item_rect.height() + 3);
  line_editor_->setText(selectable_->line(row));
  line_editor_->setCursorPosition(0);
  line_editor_->show();
  line_editor_->raise();
  line_editor_->setFocus();
}

void OutputPanes::form_changed() {
  // Nothing is rewritten: the panes draw their rows in the new form from now
  // on. The operator's place stays on the same line.
  flush();
  const std::optional<std::size_t> current = selectable_->lines()->kept_line_of(selectable_->currentRow());
  const std::optional<std::size_t> top = selectable_->lines()->kept_line_of(selectable_->indexAt(QPoint(0, 0)).row());
  const std::optional<std::size_t> running = running_->lines()->kept_line_of(running_->currentRow());
  for (ResultPane* pane : {selectable_, running_}) pane->lines()->form_changed();
  if (current) {
    const int row = selectable_->lines()->row_of_kept(*current);
    if (row >= 0) selectable_->setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
  }
  if (top) {
    const int row = selectable_->lines()->row_of_kept(*top);
    if (row >= 0) selectable_->scroll_to_row(row, QAbstractItemView::PositionAtTop);
  }
  if (running) {
    const int row = running_->lines()->row_of_kept(*running);
    if (row >= 0) {
      running_->setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
      running_->scroll_to_row(row);
    }
  }
}

}  // namespace app
