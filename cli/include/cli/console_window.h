// The window operations of run control, for a terminal: the fields come from
// the command line, warnings go to standard error and the selectable pane's
// lines to standard output: each group of operations a worker carries over
// (one block of output) is written whole; blocks that follow each other
// closely are written together, at most a few milliseconds late.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "mib/store.h"
#include "run/settings.h"
#include "run/window_ops.h"

namespace cli {

class ConsoleWindow final : public run::WindowOps {
 public:
  // on_finished runs when the inputs are enabled again after a run that was
  // not refused, that is inside finish_run; it must not block.
  // on_write_failed runs, on the thread that writes the blocks, after every
  // block that could not be written (a closed pipe, a full disk), and after
  // every block once keep_stopping was called; it may raise the stop flag.
  ConsoleWindow(run::RequestSettings fields, std::FILE* out, std::FILE* err, std::function<void()> on_finished,
                std::function<void()> on_write_failed = nullptr);
  // Writes out the blocks still waiting.
  ~ConsoleWindow() override;
  ConsoleWindow(const ConsoleWindow&) = delete;
  ConsoleWindow& operator=(const ConsoleWindow&) = delete;

  std::u16string read_text(int control) override;
  void warn(const std::u16string& text) override;
  void set_enabled(int control, bool on) override;
  void set_visible(int control, bool on) override;
  void repaint() override;
  void clear_panes() override;
  int pane_count(int pane) override;
  bool add_pane_line(int pane, const std::u16string& line) override;
  void add_pane_lines(int pane, std::span<const ops::Line> lines) override;
  void select_pane_line(int pane, int index) override;
  void scroll_pane_to_bottom(int pane) override;
  void disable_inputs() override;
  void enable_inputs() override;
  // On standard error, after the run's lines: "snmp-browser-cli: " and the sentence.
  void show_failure_reason(const std::u16string& sentence) override;
  bool on_window_thread(const std::function<void()>& f) override;
  // With write_apart, the blocks go to a thread of their own, which makes and
  // writes their lines while the worker waits for its next answer; a few
  // blocks at most wait there, so a slow reader of standard output slows the
  // worker down. Without, the worker writes each block itself.
  bool post_to_window_thread(std::function<void()> f) override;
  // Writes out the blocks held back (a run that waits for an answer).
  void idle() override;
  // On: a block that comes soon after the last write is held back to go out
  // with the next ones, at most a few milliseconds (one write for many
  // blocks of a fast walk). Off (the default): each block is written as its
  // group ends. Set before the run.
  void hold_quick_blocks(bool on);
  // Blocks written apart from the worker: worth the hand-over where making the
  // lines costs more than writing them (lines in names form). Set before the run.
  void write_apart(bool on);

  // For --table: the lines no longer go to standard output (the table does,
  // at the end); those that tell of a problem (an error, a report, a warning
  // about the address, a table's limit) go to standard error instead; the
  // rest of a value that spans lines does not. A line's kind tells; a line of
  // unknown kind is judged by how it begins. Set before the run.
  void set_table_mode(bool on);
  // Writes text to standard output as the lines go (a failed write is kept
  // for output_ok, and nothing is written after one).
  void print_text(const std::string& text);

  // From now on every block asks for a stop again (on_write_failed), so that
  // a stop consumed by a hand-over whose answer a worker ignores still ends
  // the run: the first Ctrl+C always does.
  void keep_stopping();

  // Warnings shown so far. Validation warns only when it refuses a run.
  int warnings() const;
  // False once a write to standard output has failed. Nothing more is
  // written after that.
  bool output_ok() const;
  // The errno of that failed write (0 while none failed).
  int output_error() const;

 private:
  const run::RequestSettings fields_;
  std::FILE* const out_;
  std::FILE* const err_;
  const std::function<void()> on_finished_;
  const std::function<void()> on_write_failed_;

  // Serialises the groups of operations that workers carry over.
  std::mutex window_thread_;
  // The groups posted and not yet run, and the thread that runs them (started
  // with the first one).
  std::mutex queue_mutex_;
  std::condition_variable queue_changed_;
  std::deque<std::function<void()>> queue_;
  bool closing_ = false;
  bool write_apart_ = false;
  std::thread writer_;
  // Guards the state below; taken inside single operations only.
  mutable std::mutex state_;
  int warnings_ = 0;
  int selectable_count_ = 0;
  int running_count_ = 0;
  bool output_ok_ = true;
  int output_error_ = 0;
  // Inside on_window_thread: the lines wait in pending_ for the group's end.
  bool in_group_ = false;
  bool group_printed_ = false;
  std::string pending_;
  std::string scratch_;  // one line outside a group
  // Blocks that came soon after the last write, held back to go out with
  // the next ones; written at the latest when the run waits for an answer,
  // ends, or writes anything else.
  std::string held_;
  std::chrono::steady_clock::time_point last_write_{};
  bool hold_ = false;
  bool table_mode_ = false;
  bool keep_stopping_ = false;
  bool after_binding_ = false;  // in table mode: a binding line came earlier in this block

  // A line of the selectable pane, with state_ held.
  void add_selectable_line(std::u16string_view line, ops::LineKind kind);
  // Runs one group of operations and writes what it printed.
  void run_group(const std::function<void()>& f);
  void write_blocks();
  // Writes out held_, with state_ held.
  void write_held();
  // Writes text (and flushes); false when that failed, with its errno kept.
  // Called with state_ held.
  bool write_out(const std::string& text);
};

}  // namespace cli
