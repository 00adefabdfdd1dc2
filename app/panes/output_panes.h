// The main window's two output panes and the line view over them. Both panes
// hold the same lines in the same order: the selectable one while the window
// is idle, the running one while a request runs. Lines reach them in batches
// (flush), so a walk's many blocks do not lay the views out again each time;
// the find bar, when the operator looks at a match, keeps the view where it is.
#pragma once

#include <string>

#include <QObject>
#include <QStringList>
#include <QTimer>

class QLineEdit;
class QListWidget;
class QWidget;

namespace app {

class FindBar;
class ResultPane;
class TemplatePlacer;

class OutputPanes final : public QObject {
  Q_OBJECT

 public:
  // Places the line view and both panes in `client`, as the template does.
  OutputPanes(QWidget* client, TemplatePlacer& placer);

  // The find bar over the panes (made after them).
  void set_find_bar(FindBar* find_bar) { find_bar_ = find_bar; }

  ResultPane* selectable() const { return selectable_; }
  ResultPane* running() const { return running_; }
  QLineEdit* line_editor() const { return line_editor_; }
  // A pane by its number (run/controls.h), or nullptr.
  QListWidget* pane(int number) const;

  // As run control asks for them: the lines a pane has (shown or not yet),
  // one more line, a line selected, the view at the end.
  int count(int pane) const;
  bool add_line(int pane, const std::u16string& line);
  void select_line(int pane, int index);
  void scroll_to_bottom(int pane);
  // Lines added and selections made since the last flush, into the panes now.
  void flush();
  // Empties both panes and what they have not shown yet.
  void clear();
  // The selected lines to the clipboard.
  void copy_selection();
  // Shows the selectable pane's current line in the line view over it.
  void open_line_editor();

 private:
  // What a pane has been given but not yet shown (see flush).
  struct Buffer {
    QStringList pending;
    int select = -1;
  };
  Buffer* buffer(int pane);
  void schedule_flush();

  QWidget* client_;
  FindBar* find_bar_ = nullptr;
  QLineEdit* line_editor_ = nullptr;
  ResultPane* selectable_ = nullptr;
  ResultPane* running_ = nullptr;
  Buffer buffers_[2];  // selectable, running
  QTimer flush_timer_;
};

}  // namespace app
