// The main window's two output panes and the line view over them. Both panes
// show the same lines in the same order: the selectable one while the window
// is idle, the running one while a request runs. They draw run control's kept
// lines (PaneModel), in numbers or in names form, and hold no copy of them;
// lines given to a pane directly are kept compactly by the pane. New lines
// reach the views in batches (flush); the find bar, when the operator looks at
// a match, keeps the view where it is. Copy of many lines is made on a thread
// with progress and Stop.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <QObject>
#include <QTimer>

#include "panes/pane_model.h"

class QLineEdit;
class QWidget;

namespace run {
class RunControl;
}

namespace app {

class FindBar;
class ResultPane;
class TemplatePlacer;

class OutputPanes final : public QObject {
  Q_OBJECT

 public:
  // Places the line view and both panes in `client`, as the template does.
  // The panes draw `control`'s kept lines in the form `form` says.
  OutputPanes(QWidget* client, TemplatePlacer& placer, const run::RunControl& control, std::function<PaneForm()> form);

  // The find bar over the panes (made after them).
  void set_find_bar(FindBar* find_bar) { find_bar_ = find_bar; }

  ResultPane* selectable() const { return selectable_; }
  ResultPane* running() const { return running_; }
  QLineEdit* line_editor() const { return line_editor_; }
  // A pane by its number (run/controls.h), or nullptr.
  ResultPane* pane(int number) const;

  // As run control asks for them: the lines a pane has (shown or not yet),
  // one more line, the kept lines up to `end` on both panes, a line
  // selected, the view at the end.
  int count(int pane) const;
  bool add_line(int pane, const std::u16string& line);
  void show_kept(std::size_t end);
  void select_line(int pane, int index);
  void scroll_to_bottom(int pane);
  // Lines added and selections made since the last flush, into the panes now.
  void flush();
  // Empties both panes and what they have not shown yet.
  void clear();
  // The selected lines to the clipboard.
  void copy_selection();
  void copy_lines(ResultPane* pane);
  // Shows the selectable pane's current line in the line view over it.
  void open_line_editor();
  // The form changed: both panes draw their lines anew, the operator's place kept.
  void form_changed();

 private:
  // What a pane has been given but not yet shown (see flush).
  struct Buffer {
    std::vector<std::u16string> pending;  // lines given to the pane itself
    std::size_t kept_end = 0;             // the kept lines to show up to
    int select = -1;
  };
  Buffer* buffer(int pane);
  void schedule_flush();

  QWidget* client_;
  const run::RunControl& control_;
  std::function<PaneForm()> form_;
  FindBar* find_bar_ = nullptr;
  QLineEdit* line_editor_ = nullptr;
  ResultPane* selectable_ = nullptr;
  ResultPane* running_ = nullptr;
  Buffer buffers_[2];  // selectable, running
  QTimer flush_timer_;
};

}  // namespace app
