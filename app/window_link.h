// The window operations run control drives, carried out on the main window.
//
// The link may outlive its window: a detached worker may still hold it after
// the window is closed. Once the window is gone every operation does nothing
// and on_window_thread answers false; run control deletes the link when no
// worker can reach it any more (retire).
#pragma once

#include <atomic>

#include <QPointer>

#include "run/window_ops.h"

namespace app {

class MainWindow;

class WindowLink final : public run::WindowOps {
 public:
  // On the GUI thread.
  explicit WindowLink(MainWindow* window);

  // On the GUI thread, when the window closes or is destroyed: from then on
  // nothing reaches it.
  void detach();
  bool attached() const { return !gone_.load(); }
  // On the GUI thread, when the window is destroyed: detaches the link and
  // hands it to run control, which deletes it once no worker holds it.
  static void retire(WindowLink* link);

  std::u16string read_text(int control) override;
  void warn(const std::u16string& text) override;
  void set_enabled(int control, bool on) override;
  void set_visible(int control, bool on) override;
  void repaint() override;
  void clear_panes() override;
  int pane_count(int pane) override;
  bool add_pane_line(int pane, const std::u16string& line) override;
  void select_pane_line(int pane, int index) override;
  void scroll_pane_to_bottom(int pane) override;
  void disable_inputs() override;
  void enable_inputs() override;
  bool on_window_thread(const std::function<void()>& f) override;

 private:
  MainWindow* window();

  QPointer<MainWindow> window_;
  std::atomic<bool> gone_{false};
};

}  // namespace app
