// Ending a blocking request's wait from another thread.
//
// A request waits for its answer in poll(); a Cancel is a pipe polled beside
// the socket. Once triggered it stays triggered until reset: every wait of a
// thread that watches it ends at once, and no request of that thread sends
// anything more.
#pragma once

#include <atomic>
#include <memory>

namespace snmp {

class Cancel {
 public:
  // A fresh, untriggered handle; nullptr when no pipe can be made (the
  // requests then simply wait as they would without one).
  static std::shared_ptr<Cancel> make();
  ~Cancel();
  Cancel(const Cancel&) = delete;
  Cancel& operator=(const Cancel&) = delete;

  // Any thread, any number of times; async-signal-safe.
  void trigger() noexcept;
  // Untriggered again: the waits that begin from now on run their course.
  // Not to be called at the same time as trigger() (the caller serialises them).
  void reset() noexcept;
  bool triggered() const noexcept { return triggered_.load(); }
  // Readable once triggered (for poll()).
  int fd() const noexcept { return read_fd_; }

 private:
  Cancel(int read_fd, int write_fd) : read_fd_(read_fd), write_fd_(write_fd) {}
  const int read_fd_;
  const int write_fd_;
  std::atomic<bool> triggered_{false};
};

// While a scope lives, the blocking requests of its thread (Snmp::get,
// get_next, get_bulk, over any version) watch `cancel`: once it is triggered
// they end with SNMP_CLASS_SHUTDOWN, "SNMP++: Blocked Mode Shutdown", without
// sending anything more. Scopes nest; the innermost one counts.
class CancelScope {
 public:
  explicit CancelScope(std::shared_ptr<Cancel> cancel);
  ~CancelScope();
  CancelScope(const CancelScope&) = delete;
  CancelScope& operator=(const CancelScope&) = delete;

  // The handle the calling thread's requests watch, or nullptr.
  static const Cancel* current();

 private:
  std::shared_ptr<Cancel> cancel_;
  const Cancel* outer_;
};

}  // namespace snmp
