// The find bar over the panes (Ctrl+F): a text, an object's name or an OID to
// find in the result lines, the number of matching lines, Next and Previous
// (Enter, F3, Shift+F3; Shift+Enter goes back), Escape or the close button to
// close it. It keeps counting while a walk adds lines. Many lines are
// counted on a thread of the bar's, a slice at a time, the count shown as it
// grows: typing stays immediate over millions of lines.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include <QString>
#include <QStringList>
#include <QWidget>

#include "find/line_matcher.h"
#include "panes/result_pane.h"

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
  FindBar(const ResultPane* lines, OidOf oid_of, QWidget* parent = nullptr);
  ~FindBar() override;

  // Shows the bar with its field focused and its text selected.
  void open();
  // Hides it; the highlight goes.
  void close_bar();

  // The pane's lines from first_row on are new / all gone.
  void lines_added(int first_row, int count);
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
  // True while lines are still being counted.
  bool counting() const { return counting_; }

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
  // Looks in rows [first, end): here when they are few, else on the thread.
  void look(int first, int end);
  void stop_counting();
  // On the thread: rows [from, target) until no more come.
  void count_on_thread(int generation, int from, LineMatcher matcher, PaneForm form);
  // A slice's matching rows (in order) from the thread.
  void take(int generation, std::vector<int> rows, int done, bool finished);

  const ResultPane* lines_;
  OidOf oid_of_;
  LineMatcher matcher_;
  std::vector<int> matches_;  // rows, ascending
  int current_ = -1;          // index into matches_
  std::thread counter_;
  std::atomic<int> generation_{0};  // a count of an older text stops
  std::mutex target_mutex_;
  int target_ = 0;  // the rows the thread counts up to
  bool counting_ = false;
  int counted_ = 0;  // rows counted so far
  QLineEdit* field_ = nullptr;
  QLabel* count_ = nullptr;
  QToolButton* previous_ = nullptr;
  QToolButton* next_ = nullptr;
  QToolButton* close_ = nullptr;
};

}  // namespace app
