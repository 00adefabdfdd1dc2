// The window operations run control drives, carried out on the main window.
//
// The window detaches the link as it goes: from then on every operation does
// nothing and on_window_thread answers false, and a worker waiting in
// on_window_thread for the window's thread stops waiting at once, so the
// window's run control can wait for its run's thread. The window deletes the
// link after its run control.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include <QPointer>
#include <QTimer>

#include "run/window_ops.h"

namespace app {

class MainWindow;

class WindowLink final : public run::WindowOps {
 public:
  // On the GUI thread.
  explicit WindowLink(MainWindow* window);
  // On the GUI thread: calls and timer ticks still owed find the link gone
  // and do nothing.
  ~WindowLink() override;

  // On the GUI thread, when the window closes or is destroyed: from then on
  // nothing reaches it, and a worker waiting for the window goes on.
  void detach();
  bool attached() const { return !posted_->gone.load(); }

  std::u16string read_text(int control) override;
  void warn(const std::u16string& text) override;
  void set_enabled(int control, bool on) override;
  void set_visible(int control, bool on) override;
  void repaint() override;
  void clear_panes() override;
  int pane_count(int pane) override;
  bool add_pane_line(int pane, const std::u16string& line) override;
  bool draws_kept_lines() const override { return true; }
  void show_kept_lines(std::size_t first, std::size_t count) override;
  void select_pane_line(int pane, int index) override;
  void scroll_pane_to_bottom(int pane) override;
  void disable_inputs() override;
  void enable_inputs() override;
  void show_failure_reason(const std::u16string& sentence) override;
  bool on_window_thread(const std::function<void()>& f) override;
  // Queued for the GUI thread without a wait, unless many calls are still
  // queued: then it waits for them all, so a window that falls behind a
  // walk never has more than a few hundred blocks of lines owing. The GUI
  // thread is woken by the first call after a quiet spell and then takes the
  // calls at short intervals until they stop; on_window_thread runs every
  // call queued before its own first.
  bool post_to_window_thread(std::function<void()> f) override;

 private:
  // What the link shares with the calls it posts and with its drain timer,
  // which the GUI thread may still run after the link itself is deleted.
  struct Posted {
    QPointer<MainWindow> window;
    std::atomic<bool> gone{false};
    std::mutex mutex;
    std::vector<std::function<void()>> calls;  // posted calls not yet carried out
    // Woken when a call a worker waits for has run, and when the link is detached.
    std::condition_variable ran;
    bool draining = false;  // the GUI thread is woken or takes the calls at intervals
    QTimer* timer = nullptr;  // GUI thread only
    // The window while the link is attached, else nullptr.
    MainWindow* attached_window() const { return gone.load() ? nullptr : window.data(); }
    // On the GUI thread: runs every queued call, in order.
    void run_queued();
    // On the GUI thread, while calls come: takes them, or stops when none came.
    void drain_tick();
  };

  MainWindow* window() { return posted_->attached_window(); }

  std::shared_ptr<Posted> posted_ = std::make_shared<Posted>();
};

}  // namespace app
