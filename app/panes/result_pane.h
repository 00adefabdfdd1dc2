// One of the two output panes: the lines of a run in the order they came,
// scrollable sideways as far as its widest line reaches, Ctrl+C copying its
// selected lines, and the find bar's matches highlighted. A view over a
// PaneModel: nothing is made per line, a row's text only when it is drawn.
// A table of one column under hidden headers, whose rows all have the height
// of a line: its header keeps rows of one height as one span, so a million
// rows cost the view no more than ten.
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include <QTableView>
#include <QStringList>

#include "panes/pane_model.h"

namespace app {

// Where, in a line, the find bar's match lies (for the highlight).
struct MatchSpan {
  int start = 0;
  int length = 0;
};
using HighlightFn = std::function<std::optional<MatchSpan>(const QString& line)>;

class ResultPane : public QTableView {
  Q_OBJECT

 public:
  // keep_selection_on_right_click: a right-click leaves the selection as it
  // was, so the context menu copies what the operator selected.
  ResultPane(bool keep_selection_on_right_click, PaneModel* model, QWidget* parent = nullptr);

  PaneModel* lines() const { return model_; }
  // Rows are measured as they are drawn: a line wider than every line before
  // widens the scrollable width then (see note_width), so no line in view is
  // ever cut, and a walk's many lines are not measured.
  // Empties the pane.
  void clear_lines();
  int count() const { return model_->rows(); }
  QString line(int row) const { return model_->line(row); }
  QModelIndex index_of(int row) const { return model_->index(row, 0); }
  int currentRow() const;
  void setCurrentRow(int row, QItemSelectionModel::SelectionFlags flags = QItemSelectionModel::ClearAndSelect);
  // The selected rows, ascending.
  std::vector<int> selected_rows() const;
  // The selection as ranges of rows [top, bottom], in order, not overlapping.
  std::vector<std::pair<std::size_t, std::size_t>> selected_ranges() const;
  // How many rows are selected (without listing them).
  qint64 selected_count() const;
  bool is_selected(int row) const { return selectionModel()->isRowSelected(row, QModelIndex()); }
  // Adds the row to the selection.
  void select_row(int row) { selectionModel()->select(index_of(row), QItemSelectionModel::Select); }
  void scroll_to_row(int row, ScrollHint hint = EnsureVisible);
  // The width in pixels the rows have: the widest line measured so far and an eighth of it.
  int widest_line() const { return widest_; }
  // A line about to be drawn: the scrollable width grows to it when it is wider.
  void note_width(const QString& line);

  // What to highlight in a line (nothing set: no highlight). Repaints.
  void set_highlight(HighlightFn highlight);
  const HighlightFn& highlight() const { return highlight_; }

  // The selected lines' texts in line order, each followed by a line feed.
  QString selected_text() const;
  // The same a slice at a time: each selected row's text, in order; stops
  // when `each` answers false.
  void read_selected(const std::function<bool(std::size_t row, std::u16string_view text)>& each) const;

 signals:
  // Ctrl+C (or Ctrl+Insert) with the focus in the pane.
  void copy_requested();
  // A double click on a row.
  void row_activated(int row);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void changeEvent(QEvent* event) override;
  void updateGeometries() override;

 private:
  // Widens to the line; true when it was wider than any before.
  bool measure(const QString& line);

  PaneModel* model_;
  bool keep_selection_on_right_click_;
  HighlightFn highlight_;
  int widest_ = 0;
  int widest_char_ = 1;  // no character of the font is wider
  // Sets the rows' height and the column's width from the font and the widest line.
  void size_rows();
};

}  // namespace app
