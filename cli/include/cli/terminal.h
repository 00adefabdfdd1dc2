// The terminal a run writes to, and the sinks that turn the run engine's
// typed events into what it shows: the result lines (in names form when
// asked), a table's rows at the end, errors, or JSON Lines.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "mib/store.h"
#include "ops/result_lines.h"
#include "ops/run.h"
#include "present/names.h"
#include "snmp/cancel.h"
#include "table/table.h"

namespace cli {

// What one block of a run makes: text for standard output and for
// standard error.
struct BlockText {
  std::string out;
  std::string err;
};

// Standard output and error of one run. Each block is written whole, its
// errors first; blocks that follow each other closely are written together,
// at most a few milliseconds late (hold_quick_blocks). With write_apart a
// thread of its own makes and writes the blocks while the run waits for its
// next answer; a few blocks at most wait there, so a slow reader of standard
// output slows the run down.
class Terminal {
 public:
  Terminal(std::FILE* out, std::FILE* err);
  // Writes out what waits.
  ~Terminal();
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  // Set before the run.
  void hold_quick_blocks(bool on);
  void write_apart(bool on);

  // A block, made by `make` (on the writing thread with write_apart). False,
  // making nothing, once standard output can take no more.
  bool write_block(std::function<BlockText()> make);
  // Text for standard output, and a line (its line end added) for standard
  // error, after every block before them.
  void print(const std::string& text);
  void error_line(const std::string& line);
  // Writes out the blocks held back (the run waits for an answer).
  void idle();
  // Returns once every block given is written.
  void drain();

  // False once a write to standard output has failed; nothing more is
  // written to it after that. output_error is that write's errno.
  bool output_ok() const;
  int output_error() const;

 private:
  void write_text(const BlockText& text);  // with state_ held
  void write_held();                       // with state_ held
  bool write_out(const std::string& text); // with state_ held
  void write_blocks();                     // the writing thread

  std::FILE* const out_;
  std::FILE* const err_;

  std::mutex queue_mutex_;
  std::condition_variable queue_changed_;
  std::deque<std::function<BlockText()>> queue_;
  std::size_t writing_ = 0;  // blocks taken from the queue and not yet written
  bool closing_ = false;
  bool write_apart_ = false;
  std::thread writer_;

  mutable std::mutex state_;
  bool output_ok_ = true;
  int output_error_ = 0;
  bool hold_ = false;
  std::string held_;
  std::chrono::steady_clock::time_point last_write_{};
};

// Ctrl+C's Stop, raised from another thread: the wait of a request on its
// way ends at once, and the next hand-over ends the run.
class StopSwitch {
 public:
  StopSwitch() : cancel_(snmp::Cancel::make()) {}
  void raise() {
    raised_.store(true);
    cancel_->trigger();
  }
  bool raised() const { return raised_.load(); }
  const std::shared_ptr<snmp::Cancel>& cancel() const { return cancel_; }

 private:
  std::atomic<bool> raised_{false};
  std::shared_ptr<snmp::Cancel> cancel_;
};

// What a run of the command line shows beside its lines.
struct RunShow {
  // Valid: the lines in names form, the store taken at the first block.
  std::shared_future<std::shared_ptr<const mib::Store>> names;
  present::Form form;
  // Set (--table): the walk's table, collected; the lines are not printed
  // then, only those that tell of a problem, on standard error.
  std::shared_ptr<table::TableWalk> table;
  // Set (--save-snmprec): each walk answer's bindings that became lines.
  std::function<void(std::span<const snmp::Vb>)> record;
};

// The result lines of a run on a terminal: what the window's panes show,
// block by block, in the same lines.
class TextSink final : public ops::LineWriter {
 public:
  TextSink(Terminal& terminal, StopSwitch& stop, RunShow show);

  void walk_bindings(std::span<const snmp::Vb> bindings) override;
  ops::Flow hand_over() override;
  // Keeps the outcome; an SNMPv3 run's reason goes to standard error after
  // its lines ("snmp-browser-cli: " and the sentence).
  void finished(const ops::Outcome& outcome) override;
  // A block of lines a run of the front end's own made (run::OwnRun); true
  // once a stop is asked for.
  bool show(ops::Block& block) { return deliver(block); }

  // After the run.
  const ops::Outcome& outcome() const { return outcome_; }
  // The last line of the run that was no binding's.
  const std::u16string& ending_line() const { return ending_; }

 private:
  bool deliver(ops::Block& block) override;

  Terminal& terminal_;
  StopSwitch& stop_;
  RunShow show_;
  std::vector<ops::Line> lines_;
  std::u16string ending_;
  ops::Outcome outcome_;
};

}  // namespace cli
