// The main window's request fields as run control reads them, for a window
// that sends requests of its own (a watch, a table's refresh): the same
// record, checked by the same rules, without touching the main window.
#pragma once

#include <string>

#include <QStringList>

#include "run/window_ops.h"

namespace app {

class MainWindow;

class WindowFields final : public run::WindowOps {
 public:
  explicit WindowFields(const MainWindow* window) : window_(window) {}

  std::u16string read_text(int control) override;
  // A refusal's reasons are kept, not shown: the caller decides.
  void warn(const std::u16string& text) override { warnings.push_back(QString::fromStdU16String(text)); }
  void set_enabled(int, bool) override {}
  void set_visible(int, bool) override {}
  void repaint() override {}
  void clear_panes() override {}
  int pane_count(int) override { return 0; }
  bool add_pane_line(int, const std::u16string&) override { return false; }
  void select_pane_line(int, int) override {}
  void scroll_pane_to_bottom(int) override {}
  void disable_inputs() override {}
  void enable_inputs() override {}
  bool on_window_thread(const std::function<void()>&) override { return false; }

  QStringList warnings;

 private:
  const MainWindow* window_;
};

}  // namespace app
