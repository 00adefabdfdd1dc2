#include "platform/files.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <pthread.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace platform {

namespace {

// As many links as the kernel follows in one path.
constexpr int kMaxLinks = 40;

std::string error_text(int err) { return std::strerror(err); }

std::string dir_of(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string name_of(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The file a path names once its symbolic links are followed; `exists` is
// false for a name (or a link's target) that does not exist yet.
struct Target {
  std::string path;
  bool exists = false;
  struct stat st {};
};

bool resolve(const std::string& path, Target& t, std::string& error) {
  std::string at = path;
  for (int links = 0;; ++links) {
    if (::lstat(at.c_str(), &t.st) != 0) {
      if (errno != ENOENT) {
        error = error_text(errno);
        return false;
      }
      t.path = at;
      t.exists = false;
      return true;
    }
    if (!S_ISLNK(t.st.st_mode)) {
      t.path = at;
      t.exists = true;
      return true;
    }
    if (links >= kMaxLinks) {
      error = error_text(ELOOP);
      return false;
    }
    std::string link(PATH_MAX, '\0');
    const ssize_t n = ::readlink(at.c_str(), link.data(), link.size());
    if (n < 0 || static_cast<std::size_t>(n) >= link.size()) {
      error = error_text(n < 0 ? errno : ENAMETOOLONG);
      return false;
    }
    link.resize(static_cast<std::size_t>(n));
    at = !link.empty() && link.front() == '/' ? link : dir_of(at) + "/" + link;
  }
}

// The process's umask, read without changing it (umask() would change it for
// every thread for a moment).
mode_t current_umask() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("Umask:", 0) == 0) return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8) & 0777);
  }
  return 022;
}

// Writes everything to a descriptor that may be non-blocking, waiting at most
// `stall` for room each time. SIGPIPE (a FIFO whose reader went away) is
// blocked meanwhile and taken back, so that it ends the write, not the process.
bool write_all(int fd, std::string_view bytes, std::chrono::milliseconds stall, std::string& error) {
  sigset_t pipe_signal, old;
  sigemptyset(&pipe_signal);
  sigaddset(&pipe_signal, SIGPIPE);
  sigset_t pending;
  sigemptyset(&pending);
  (void)sigpending(&pending);
  const bool was_pending = sigismember(&pending, SIGPIPE) == 1;
  (void)pthread_sigmask(SIG_BLOCK, &pipe_signal, &old);
  bool ok = true;
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd p{fd, POLLOUT, 0};
      const int ready = ::poll(&p, 1, static_cast<int>(stall.count()));
      if (ready < 0 && errno == EINTR) continue;
      if (ready == 0) {
        error = "it took nothing for " + (stall.count() % 1000 == 0 ? std::to_string(stall.count() / 1000) + " s"
                                                                     : std::to_string(stall.count()) + " ms");
        ok = false;
        break;
      }
      continue;
    }
    error = n < 0 ? (errno == EPIPE ? "the program reading it went away" : error_text(errno)) : error_text(EIO);
    if (n < 0 && errno == EPIPE && !was_pending) {
      const timespec now{0, 0};
      (void)sigtimedwait(&pipe_signal, nullptr, &now);
    }
    ok = false;
    break;
  }
  (void)pthread_sigmask(SIG_SETMASK, &old, nullptr);
  return ok;
}

// The content, a piece at a time, and whether the write is to end early.
struct Source {
  const std::function<bool(std::string&)>& next;
  const std::function<bool()>& stopped;
};

bool write_source(int fd, const Source& source, std::chrono::milliseconds stall, std::string& error) {
  std::string piece;
  for (;;) {
    if (source.stopped && source.stopped()) {
      error = "stopped";
      return false;
    }
    piece.clear();
    if (!source.next(piece)) return true;
    if (!write_all(fd, piece, stall, error)) return false;
  }
}

// A character device or a FIFO: its content cannot be replaced, only written.
bool write_in_place(const Target& t, const Source& source, const WriteOptions& options, std::string& error) {
  const int fd = ::open(t.path.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) {
    error = errno == ENXIO && S_ISFIFO(t.st.st_mode) ? "a FIFO that no program reads" : error_text(errno);
    return false;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || (st.st_mode & S_IFMT) != (t.st.st_mode & S_IFMT)) {
    ::close(fd);
    error = "it changed while it was opened";
    return false;
  }
  bool ok = write_source(fd, source, options.stall, error);
  if (::close(fd) != 0 && ok) {
    error = error_text(errno);
    ok = false;
  }
  return ok;
}

// A regular file or a new one: the content goes into a temporary file beside
// it, which then replaces it whole.
bool write_replacing(const Target& t, const Source& source, const WriteOptions& options, std::string& error) {
  const std::string dir = dir_of(t.path);
  std::string temp = dir + "/." + name_of(t.path) + ".XXXXXX";
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) {
    const int err = errno;
    error = err == ENOENT ? error_text(err) : "no file can be made beside it in " + dir + ": " + error_text(err);
    return false;
  }
  bool ok = write_source(fd, source, options.stall, error);
  // An existing file keeps its permissions (and, where this process may give
  // it, its owner); a new one gets those of any new file of the user.
  if (ok) {
    const mode_t mode = t.exists ? (t.st.st_mode & 07777) : (static_cast<mode_t>(options.mode) & ~current_umask());
    if (t.exists && ::geteuid() == 0 && ::fchown(fd, t.st.st_uid, t.st.st_gid) != 0) {
      // Kept as root's: still the content that was asked for.
    }
    (void)::fchmod(fd, mode);
  }
  if (ok && ::fsync(fd) != 0) {
    error = error_text(errno);
    ok = false;
  }
  if (::close(fd) != 0 && ok) {
    error = error_text(errno);
    ok = false;
  }
  if (ok && ::rename(temp.c_str(), t.path.c_str()) != 0) {
    error = error_text(errno);
    ok = false;
  }
  if (!ok) ::unlink(temp.c_str());
  return ok;
}

}  // namespace

const char* kind_of(unsigned mode) {
  const mode_t m = static_cast<mode_t>(mode);
  if (S_ISREG(m)) return "a file";
  if (S_ISDIR(m)) return "a folder";
  if (S_ISFIFO(m)) return "a FIFO";
  if (S_ISCHR(m)) return "a character device";
  if (S_ISBLK(m)) return "a block device";
  if (S_ISSOCK(m)) return "a socket";
  if (S_ISLNK(m)) return "a symbolic link";
  return "not a file";
}

bool write_file(const std::string& path, std::string_view bytes, std::string& error, const WriteOptions& options) {
  bool given = false;
  const std::function<bool(std::string&)> next = [&](std::string& piece) {
    if (given) return false;
    given = true;
    piece.assign(bytes);
    return true;
  };
  return write_file_in_pieces(path, next, {}, error, options);
}

bool write_file_in_pieces(const std::string& path, const std::function<bool(std::string& piece)>& next,
                          const std::function<bool()>& stopped, std::string& error, const WriteOptions& options) {
  const Source source{next, stopped};
  if (path.empty()) {
    error = error_text(ENOENT);
    return false;
  }
  Target t;
  if (!resolve(path, t, error)) return false;
  if (!t.exists || S_ISREG(t.st.st_mode)) return write_replacing(t, source, options, error);
  if (S_ISCHR(t.st.st_mode) || S_ISFIFO(t.st.st_mode)) return write_in_place(t, source, options, error);
  error = std::string(kind_of(t.st.st_mode)) + ", not a file: nothing was written";
  return false;
}

int open_regular_file(const std::string& path, std::string& error) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    error = error_text(errno);
    return -1;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    error = error_text(errno);
    ::close(fd);
    return -1;
  }
  if (!S_ISREG(st.st_mode)) {
    error = std::string(kind_of(st.st_mode)) + ", not a file";
    ::close(fd);
    return -1;
  }
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) (void)::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return fd;
}

bool read_first_line(const std::string& path, std::size_t max_bytes, std::string& out, std::string& error,
                     std::chrono::milliseconds wait) {
  out.clear();
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    error = error_text(errno);
    return false;
  }
  struct stat st {};
  const bool stated = ::fstat(fd, &st) == 0;
  if (!stated || !(S_ISREG(st.st_mode) || S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode))) {
    error = !stated ? error_text(errno) : std::string(kind_of(st.st_mode)) + ", not a file";
    ::close(fd);
    return false;
  }
  const auto deadline = std::chrono::steady_clock::now() + wait;
  bool ok = true;
  bool any = false;
  char c = 0;
  while (out.size() < max_bytes) {
    const ssize_t n = ::read(fd, &c, 1);
    if (n == 1) {
      any = true;
      if (c == '\n') break;
      out.push_back(c);
      continue;
    }
    // The end; but a FIFO reads as ended too while its writer has not opened
    // it yet: that waits (a little at a time: poll says nothing until one has).
    if (n == 0 && !(S_ISFIFO(st.st_mode) && !any)) break;
    if (n == 0) {
      if (std::chrono::steady_clock::now() >= deadline) {
        error = "nothing came within " + std::to_string(wait.count() / 1000) + " s";
        ok = false;
        break;
      }
      ::usleep(10'000);
      continue;
    }
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) {
      error = error_text(errno);
      ok = false;
      break;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd p{fd, POLLIN, 0};
    if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) == 0) {
      error = "nothing came within " + std::to_string(wait.count() / 1000) + " s";
      ok = false;
      break;
    }
  }
  ::close(fd);
  if (!ok) out.clear();
  if (ok && !out.empty() && out.back() == '\r') out.pop_back();
  return ok;
}

bool read_file(const std::string& path, std::size_t max_bytes, std::string& out, std::string& error, bool* too_large) {
  if (too_large != nullptr) *too_large = false;
  out.clear();
  const int fd = open_regular_file(path, error);
  if (fd < 0) return false;
  const auto larger = [&] {
    error = "larger than " + std::to_string(max_bytes) + " bytes";
    if (too_large != nullptr) *too_large = true;
    out.clear();
    ::close(fd);
    return false;
  };
  struct stat st {};
  if (::fstat(fd, &st) == 0 && static_cast<std::uint64_t>(st.st_size) > max_bytes) return larger();
  if (st.st_size > 0) out.reserve(static_cast<std::size_t>(st.st_size));
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = error_text(errno);
      ::close(fd);
      out.clear();
      return false;
    }
    if (n == 0) break;
    // A file that grows while it is read ends at the bound all the same.
    if (out.size() + static_cast<std::size_t>(n) > max_bytes) return larger();
    out.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return true;
}

}  // namespace platform
