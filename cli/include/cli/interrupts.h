// Ctrl+C on the command line. SIGINT is blocked in every thread and taken
// by a watcher with sigwait, so no signal handler runs anywhere: the first
// Ctrl+C calls `first` (the Stop button), the second ends the program at
// once with status 130. SIGUSR2, blocked with it, ends the watcher when the
// program ends on its own.
#pragma once

#include <signal.h>

#include <functional>
#include <thread>

namespace cli {

class InterruptWatcher {
 public:
  // `first` runs on the watcher's thread; it must be async-safe enough for
  // that (a write to a pipe, Cancel::trigger).
  explicit InterruptWatcher(std::function<void()> first);
  ~InterruptWatcher();
  InterruptWatcher(const InterruptWatcher&) = delete;
  InterruptWatcher& operator=(const InterruptWatcher&) = delete;

  // Before any other thread exists, so that every thread inherits the mask.
  static void block_signals();

 private:
  std::thread thread_;
};

// For a command that takes its signals with sigwait on its own thread (the
// watch, the SNMPv3 tools, the receiver): blocks SIGINT, SIGUSR1 (the
// command's own "done") and the `more` given, in this thread and every thread
// made after, ignores SIGPIPE, and answers the set to wait on.
sigset_t block_for_sigwait(std::initializer_list<int> more = {});

}  // namespace cli
