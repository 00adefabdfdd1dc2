// A main window that only records the state run control's window operations
// set: which controls are enabled and shown, both panes' lines and selection,
// the warnings in order, and an ordered log of every operation.
//
// Thread-safe: every operation and every accessor takes one recursive lock, and
// on_window_thread runs its function under that lock on the calling thread, so
// a worker's group of operations is atomic just as it is on the real window.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "run/run_control.h"
#include "run/window_ops.h"

namespace testsupport {

class RecordingWindow : public run::WindowOps {
 public:
  RecordingWindow();

  // --- What the test scripts ---------------------------------------------
  // The text read_text returns for a control (longer than 79 units is cut,
  // except in the OID field).
  void set_text(int control, std::u16string text);
  // A complete, valid SNMPv2c form: 127.0.0.1, port, "public", 1 s, Get of sysDescr.0.
  void set_v2c_form(const std::u16string& request_type = u"Get", const std::u16string& port = u"161");
  // When set, add_pane_line refuses every line (a pane that is full).
  void set_pane_additions_fail(bool fail);
  // When set, on_window_thread answers false without running anything (window closed).
  void set_gone(bool gone);
  // Called on the caller's thread at the start of every on_window_thread, under
  // the lock, before the group of operations runs (nullptr to remove).
  void set_hop_hook(std::function<void()> hook);

  // --- What the test reads -----------------------------------------------
  // A control never set is enabled and visible.
  bool enabled(int control) const;
  bool visible(int control) const;
  bool inputs_enabled() const;
  std::vector<std::u16string> pane(int pane) const;
  // -1 when nothing is selected.
  int selection(int pane) const;
  // True when the pane was scrolled to its end and no line was added since.
  bool scrolled_to_bottom(int pane) const;
  std::vector<std::u16string> warnings() const;
  // What show_failure_reason was given, in order.
  std::vector<std::u16string> failure_reasons() const;
  int repaint_count() const;
  int clear_count() const;
  int hop_count() const;
  // One entry per operation, e.g. "disable_inputs", "set_visible 1045 0",
  // "set_enabled 1060 1", "warn IP address is not valid!", "read_text 1001".
  std::vector<std::string> log() const;
  void clear_log();

  // --- Waiting -------------------------------------------------------------
  // Waits until pred() holds (checked after every hop and a few times a second).
  bool wait_until(const std::function<bool()>& pred, std::chrono::milliseconds timeout);
  // Waits until no run of control() is active.
  bool wait_idle(std::chrono::milliseconds timeout = std::chrono::seconds(60));

  // The run control that drives this window (made with it, ended before it).
  run::RunControl& control() const { return *control_; }
  // Ends the control (its run stopped, its thread waited for). A subclass
  // calls it first in its own destructor, so no run reaches a window that
  // is half gone.
  void end_control() { control_.reset(); }
  ~RecordingWindow() override { end_control(); }

  // --- run::WindowOps ---------------------------------------------------------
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
  void show_failure_reason(const std::u16string& sentence) override;
  bool on_window_thread(const std::function<void()>& f) override;

 private:
  void record(std::string entry);

  mutable std::recursive_mutex mutex_;
  std::condition_variable_any changed_;
  std::map<int, std::u16string> texts_;
  std::map<int, bool> enabled_;
  std::map<int, bool> visible_;
  std::map<int, std::vector<std::u16string>> panes_;
  std::map<int, int> selection_;
  std::map<int, bool> at_bottom_;
  std::vector<std::u16string> warnings_;
  std::vector<std::u16string> failure_reasons_;
  std::vector<std::string> log_;
  std::function<void()> hop_hook_;
  bool inputs_enabled_ = true;
  bool pane_additions_fail_ = false;
  bool gone_ = false;
  int repaints_ = 0;
  int clears_ = 0;
  int hops_ = 0;
  // Last: ends (and waits for its run's thread) before the rest of the window.
  std::unique_ptr<run::RunControl> control_ = std::make_unique<run::RunControl>(*this);
};

// Narrow (UTF-8/ASCII) text for test messages and comparisons.
std::string narrow(const std::u16string& text);
std::vector<std::string> narrow(const std::vector<std::u16string>& lines);
std::u16string widen(const std::string& ascii);

}  // namespace testsupport
