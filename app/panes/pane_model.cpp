#include "panes/pane_model.h"

#include <algorithm>
#include <climits>

#include "run/run_control.h"

namespace app {

PaneModel::PaneModel(const run::RunControl& control, std::function<PaneForm()> form, QObject* parent)
    : QAbstractListModel(parent), control_(control), form_(std::move(form)) {}

int PaneModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }

QVariant PaneModel::data(const QModelIndex& index, int role) const {
  if (role != Qt::DisplayRole || !index.isValid() || index.row() >= rows_) return {};
  return line(index.row());
}

int PaneModel::count_rows() const {
  std::size_t n = 0;
  if (!kept_)
    n = own_.size();
  else if (form_().names)
    n = control_.kept_rows(kept_end_);
  else
    n = kept_end_;
  // A view counts rows in an int.
  return static_cast<int>(std::min<std::size_t>(n, INT_MAX));
}

void PaneModel::show_kept(std::size_t end) {
  if (!kept_) {
    // Lines of a run after lines of the pane's own: the pane keeps them all as its own.
    const PaneForm form = form_();
    const std::size_t first = form.names ? control_.kept_rows(kept_end_) : kept_end_;
    const std::size_t count = (form.names ? control_.kept_rows(end) : end) - first;
    read_kept_into_own(first, count, form);
    kept_end_ = end;
    return;
  }
  kept_end_ = std::max(kept_end_, end);
  const int rows = count_rows();
  if (rows <= rows_) return;
  beginInsertRows(QModelIndex(), rows_, rows - 1);
  rows_ = rows;
  endInsertRows();
}

void PaneModel::read_kept_into_own(std::size_t first, std::size_t count, const PaneForm& form) {
  if (count == 0) return;
  const int before = rows_;
  beginInsertRows(QModelIndex(), before, before + static_cast<int>(count) - 1);
  control_.read_kept(first, count, form.names != nullptr, form.names.get(), form.form,
                     [this](std::size_t, std::u16string_view text) { own_.append(text); });
  rows_ = static_cast<int>(own_.size());
  endInsertRows();
}

void PaneModel::add_own(std::u16string_view line) {
  if (kept_) {
    // The kept lines shown so far become the pane's own, in the form shown.
    const PaneForm form = form_();
    const std::size_t shown = static_cast<std::size_t>(rows_);
    kept_ = false;
    own_.clear();
    if (shown > 0) {
      control_.read_kept(0, shown, form.names != nullptr, form.names.get(), form.form,
                         [this](std::size_t, std::u16string_view text) { own_.append(text); });
    }
  }
  beginInsertRows(QModelIndex(), rows_, rows_);
  own_.append(line);
  rows_ = static_cast<int>(own_.size());
  endInsertRows();
}

void PaneModel::clear() {
  beginResetModel();
  kept_ = true;
  kept_end_ = 0;
  own_.clear();
  rows_ = 0;
  endResetModel();
}

void PaneModel::form_changed() {
  if (!kept_) return;  // a pane's own lines are drawn as they were given
  // Rows that go or come at the end, and every row drawn anew: a view's
  // rows stay as they are, where a reset would have it count them all again.
  const int rows = count_rows();
  if (rows < rows_) {
    beginRemoveRows(QModelIndex(), rows, rows_ - 1);
    rows_ = rows;
    endRemoveRows();
  } else if (rows > rows_) {
    beginInsertRows(QModelIndex(), rows_, rows - 1);
    rows_ = rows;
    endInsertRows();
  }
  if (rows_ > 0) emit dataChanged(index(0), index(rows_ - 1), {Qt::DisplayRole});
}

QString PaneModel::line(int row) const {
  if (row < 0 || row >= rows_) return {};
  if (!kept_) return QString::fromStdU16String(own_.text(static_cast<std::size_t>(row)));
  const PaneForm form = form_();
  if (form.names) return QString::fromStdU16String(control_.kept_row_named(static_cast<std::size_t>(row), *form.names, form.form));
  return QString::fromStdU16String(control_.kept_line(static_cast<std::size_t>(row)));
}

std::optional<std::size_t> PaneModel::kept_line_of(int row) const {
  if (!kept_ || row < 0 || row >= rows_) return std::nullopt;
  if (form_().names) return control_.kept_row_line(static_cast<std::size_t>(row));
  return static_cast<std::size_t>(row);
}

int PaneModel::row_of_kept(std::size_t line) const {
  if (!kept_) return -1;
  if (!form_().names) return line < static_cast<std::size_t>(rows_) ? static_cast<int>(line) : -1;
  // The row whose first line is at or before `line`.
  const std::size_t before = control_.kept_rows(line + 1);
  return before == 0 ? -1 : std::min(static_cast<int>(before) - 1, rows_ - 1);
}

void PaneModel::read(std::size_t first, std::size_t count, const PaneForm& form,
                     const std::function<void(std::size_t row, std::u16string_view text)>& each) const {
  if (!kept_) {
    for (std::size_t row = first; row < first + count && row < own_.size(); ++row) each(row, own_.text(row));
    return;
  }
  control_.read_kept(first, count, form.names != nullptr, form.names.get(), form.form, each);
}

}  // namespace app
