/*
 * Carries a stop signal as a flag and a pipe: trigger() sets both, so code can test the flag or
 * poll the read end, until reset() clears them.
 */
#include "snmp/cancel.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace snmp {

std::shared_ptr<Cancel> Cancel::make() {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return nullptr;
  return std::shared_ptr<Cancel>(new Cancel(fds[0], fds[1]));
}

Cancel::~Cancel() {
  ::close(read_fd_);
  ::close(write_fd_);
}

void Cancel::trigger() noexcept {
  if (triggered_.exchange(true)) return;
  // One byte, never read: the pipe stays readable for every later poll().
  const char byte = 1;
  ssize_t written;
  do {
    written = ::write(write_fd_, &byte, 1);
  } while (written < 0 && errno == EINTR);
}

void Cancel::reset() noexcept {
  char bytes[16];
  // The non-blocking read end makes this loop stop once the pipe is empty.
  while (::read(read_fd_, bytes, sizeof bytes) > 0) {
  }
  triggered_.store(false);
}

}  // namespace snmp
