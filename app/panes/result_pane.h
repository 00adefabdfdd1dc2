// One of the two output panes: the lines of a run in the order they came,
// scrollable sideways as far as its widest line reaches, Ctrl+C copying its
// selected lines, and the find bar's matches highlighted.
#pragma once

#include <functional>
#include <optional>

#include <QListWidget>
#include <QStringList>

namespace app {

// Where, in a line, the find bar's match lies (for the highlight).
struct MatchSpan {
  int start = 0;
  int length = 0;
};
using HighlightFn = std::function<std::optional<MatchSpan>(const QString& line)>;

class ResultPane : public QListWidget {
  Q_OBJECT

 public:
  // keep_selection_on_right_click: a right-click leaves the selection as it
  // was, so the context menu copies what the operator selected.
  explicit ResultPane(bool keep_selection_on_right_click, QWidget* parent = nullptr);

  // Appends lines at the end (one batch of a flush). The batch's longest line
  // widens the scrollable width when it is wider than every line before; a
  // line drawn later that is wider still widens it then (see note_width), so
  // no line in view is ever cut, and a walk's many lines are not measured.
  void append_lines(const QStringList& lines);
  // Empties the pane.
  void clear_lines();
  // The width in pixels the rows have: the widest line measured so far and an eighth of it.
  int widest_line() const { return widest_; }
  // A line about to be drawn: the scrollable width grows to it when it is wider.
  void note_width(const QString& line);

  // What to highlight in a line (nothing set: no highlight). Repaints.
  void set_highlight(HighlightFn highlight);
  const HighlightFn& highlight() const { return highlight_; }

  // The selected lines' texts in line order, each followed by a line feed.
  QString selected_text() const;

 signals:
  // Ctrl+C (or Ctrl+Insert) with the focus in the pane.
  void copy_requested();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  // Widens to the line; true when it was wider than any before.
  bool measure(const QString& line);

  bool keep_selection_on_right_click_;
  HighlightFn highlight_;
  int widest_ = 0;
  int widest_char_ = 1;  // no character of the font is wider
};

}  // namespace app
