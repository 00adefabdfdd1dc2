// The find bar over the panes (Ctrl+F): a text, an object's name or an OID to
// find in the result lines, the number of matching lines, Next and Previous
// (Enter, F3, Shift+F3; Shift+Enter goes back), Escape or the close button to
// close it. It keeps counting while a walk adds lines.
#pragma once

#include <functional>
#include <vector>

#include <QString>
#include <QStringList>
#include <QWidget>

#include "find/line_matcher.h"

class QLabel;
class QLineEdit;
class QToolButton;

namespace app {

class FindBar : public QWidget {
  Q_OBJECT

 public:
  // OidOf: the dotted OID an object's name or an OID stands for, or empty.
  using OidOf = std::function<QString(const QString& text)>;
  // lines: the pane that holds every line of the run.
  FindBar(const QListWidget* lines, OidOf oid_of, QWidget* parent = nullptr);

  // Shows the bar with its field focused and its text selected.
  void open();
  // Hides it; the highlight goes.
  void close_bar();

  // The pane's lines from first_row on are new / all gone.
  void lines_added(int first_row, const QStringList& lines);
  void lines_cleared();
  // Looks again in every line (after the names changed, say).
  void refresh();

  void next();
  void previous();

  int match_count() const { return static_cast<int>(matches_.size()); }
  // The row of the current match, or -1 when none has been gone to.
  int current_row() const;
  // True once a match has been gone to, until the text changes or the bar
  // closes: a walk's new lines then leave the view where it is.
  bool holding_view() const { return current_ >= 0 && isVisible(); }
  const LineMatcher& matcher() const { return matcher_; }

  QLineEdit* field() const { return field_; }
  QLabel* count_label() const { return count_; }

 signals:
  // Select and show this row in the pane in view.
  void go_to(int row);
  // The matcher changed (or the bar closed): the panes' highlight with it.
  void highlight_changed();
  void closed();

 private:
  void search();
  void step(int by);
  void show_count();

  const QListWidget* lines_;
  OidOf oid_of_;
  LineMatcher matcher_;
  std::vector<int> matches_;  // rows, ascending
  int current_ = -1;          // index into matches_
  QLineEdit* field_ = nullptr;
  QLabel* count_ = nullptr;
  QToolButton* previous_ = nullptr;
  QToolButton* next_ = nullptr;
  QToolButton* close_ = nullptr;
};

}  // namespace app
