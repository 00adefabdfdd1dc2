// What run control needs of the main window, and nothing more.
//
// The window belongs to its own (GUI) thread. Run control calls these
// operations on that thread directly (start_run, request_stop), and from a
// worker thread only inside on_window_thread(), which carries the whole group
// of operations over to the window's thread and waits until they are done.
#pragma once

#include <functional>
#include <span>
#include <string>

#include "ops/result_lines.h"
#include "run/controls.h"

namespace run {

class WindowOps {
 public:
  virtual ~WindowOps() = default;

  // The current text of a control: the OID and address fields' whole, any
  // other control's at most 79 UTF-16 units (its field takes no more).
  // A drop-down list gives its selected item's text, or "" when none is selected.
  virtual std::u16string read_text(int control) = 0;
  // A modal "Warning" box with the text and one OK button; returns when closed.
  virtual void warn(const std::u16string& text) = 0;

  virtual void set_enabled(int control, bool on) = 0;
  virtual void set_visible(int control, bool on) = 0;
  // Repaints the main window at once.
  virtual void repaint() = 0;
  // Empties both panes and repaints.
  virtual void clear_panes() = 0;
  virtual int pane_count(int pane) = 0;
  // Appends the line as the pane's last entry. False when the pane could not take it.
  virtual bool add_pane_line(int pane, const std::u16string& line) = 0;
  // Appends a block's lines to the pane, in their order; each says what it
  // tells (a binding, an error, ...), which a window that shows problems
  // apart (the command line's --table) looks at. The default adds them one
  // at a time with add_pane_line.
  virtual void add_pane_lines(int pane, std::span<const ops::Line> lines) {
    for (const ops::Line& line : lines) (void)add_pane_line(pane, std::u16string(line.text));
  }
  // A window that shows run control's kept lines by drawing them itself
  // (RunControl::kept_line ...) answers true: the lines of a block that was
  // kept then reach it as kept lines [first, first + count), on both panes,
  // instead of through add_pane_lines, whatever form (names) the run shows.
  virtual bool draws_kept_lines() const { return false; }
  virtual void show_kept_lines(std::size_t first, std::size_t count) {
    (void)first;
    (void)count;
  }
  // Makes the entry the single selected one and scrolls it into view; an
  // index that names no entry changes nothing.
  virtual void select_pane_line(int pane, int index) = 0;
  virtual void scroll_pane_to_bottom(int pane) = 0;
  // Disables the input controls for the running state / enables them again
  // and re-applies the version-dependent enabling.
  virtual void disable_inputs() = 0;
  virtual void enable_inputs() = 0;
  // Says, in plain words, why the run that is ending failed (an SNMPv3
  // report, no answer with privacy: ops/v3/failure.h). Called at the end of
  // such a run only, just before the window returns to idle; a window that
  // has nowhere to say it may ignore it.
  virtual void show_failure_reason(const std::u16string& sentence) { (void)sentence; }

  // Called on a run's thread when one of its requests has waited a while
  // for its answer: a window that holds lines back shows them now.
  virtual void idle() {}

  // Runs f on the window's thread and returns when it has run. Answers false,
  // without running f, when the window is gone (closed while a worker runs).
  // Called from worker threads only; never waits for a worker.
  virtual bool on_window_thread(const std::function<void()>& f) = 0;
  // Runs f on the window's thread in order with every other call of this and
  // of on_window_thread, but need not wait for it: a worker goes on with its
  // next request while the window shows the lines. Answers false, without
  // running f, when the window is gone. A window that cannot do that runs f
  // as on_window_thread does.
  virtual bool post_to_window_thread(std::function<void()> f) { return on_window_thread(f); }
};

}  // namespace run
