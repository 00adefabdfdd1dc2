// Ending a blocking request's wait from another thread.
//
// A request waits for its answer in poll(); a Cancel is a pipe polled beside
// the socket. Once triggered it stays triggered until reset: every wait of a
// session that watches it (Snmp::set_cancel) ends at once, and no request of
// that session sends anything more.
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

}  // namespace snmp
