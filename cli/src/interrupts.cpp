/*
 * Takes Ctrl+C in a thread of its own: the signals are blocked and collected with sigwait, so the
 * reaction is ordinary code, not a signal handler. Block them before starting other threads, since
 * a thread inherits its creator's mask.
 */
#include "cli/interrupts.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include "mib/load.h"

namespace cli {
namespace {

constexpr int kInterrupted = 130;

sigset_t signals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGUSR2);
  return set;
}

void watch(const std::function<void()>& first) {
  const sigset_t set = signals();
  for (int interrupts = 0;;) {
    int signal_number = 0;
    if (sigwait(&set, &signal_number) != 0) continue;
    if (signal_number != SIGINT) return;
    if (++interrupts == 1) {
      first();
      continue;
    }
    // A second Ctrl+C skips destructors, so it works even while stopping hangs.
    mib::end_loads();
    ::_exit(kInterrupted);
  }
}

}  // namespace

InterruptWatcher::InterruptWatcher(std::function<void()> first)
    : thread_([first = std::move(first)] { watch(first); }) {}

// SIGUSR2, sent to the watcher alone, makes watch return so that join can finish.
InterruptWatcher::~InterruptWatcher() {
  ::pthread_kill(thread_.native_handle(), SIGUSR2);
  thread_.join();
}

void InterruptWatcher::block_signals() {
  sigset_t set = signals();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

sigset_t block_for_sigwait(std::initializer_list<int> more) {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGUSR1);
  for (const int signal_number : more) sigaddset(&set, signal_number);
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  ::signal(SIGPIPE, SIG_IGN);
  return set;
}

}  // namespace cli
