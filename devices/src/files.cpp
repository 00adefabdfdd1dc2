#include "files.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace devices {

namespace {

const char* kind_of(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a regular file";
}

std::string folder_of(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

ReadResult read_small_file(const std::string& path, std::size_t max_bytes, std::string& out, std::string& why) {
  out.clear();
  // Without blocking: a FIFO opened for reading would wait for a writer.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    if (errno == ENOENT) return ReadResult::missing;
    why = std::strerror(errno);
    return ReadResult::refused;
  }
  struct stat st {};
  ReadResult result = ReadResult::read;
  if (::fstat(fd, &st) != 0) {
    why = std::strerror(errno);
    result = ReadResult::refused;
  } else if (!S_ISREG(st.st_mode)) {
    why = std::string(kind_of(st.st_mode)) + ", not a file";
    result = ReadResult::refused;
  } else if (static_cast<unsigned long long>(st.st_size) > max_bytes) {
    why = "larger than " + std::to_string(max_bytes / (1024 * 1024)) + " MiB (" + std::to_string(st.st_size) +
          " bytes)";
    result = ReadResult::refused;
  } else {
    char buffer[65536];
    for (;;) {
      const ssize_t got = ::read(fd, buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) {
        why = std::strerror(errno);
        result = ReadResult::refused;
        break;
      }
      if (got == 0) break;
      out.append(buffer, static_cast<std::size_t>(got));
      // It grew while being read.
      if (out.size() > max_bytes) {
        why = "larger than " + std::to_string(max_bytes / (1024 * 1024)) + " MiB";
        result = ReadResult::refused;
        break;
      }
    }
  }
  ::close(fd);
  if (result != ReadResult::read) out.clear();
  return result;
}

bool writable_target(const std::string& path, std::string& target, std::string& error) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) {
    if (errno != ENOENT) {
      error = path + ": " + std::strerror(errno);
      return false;
    }
    target = path;
    return true;
  }
  if (S_ISLNK(st.st_mode)) {
    // The link stays; the file it names is written.
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (resolved == nullptr) {
      error = path + ": a link to nothing that can be written (" + std::strerror(errno) + ")";
      return false;
    }
    target = resolved;
    ::free(resolved);
    if (::stat(target.c_str(), &st) != 0) {
      error = path + ": " + std::strerror(errno);
      return false;
    }
  } else {
    target = path;
  }
  if (!S_ISREG(st.st_mode)) {
    error = path + ": " + kind_of(st.st_mode) + ", not a file; left as it is";
    return false;
  }
  return true;
}

bool keep_aside(const std::string& path, std::string& kept_as, std::string& error) {
  for (int n = 1; n < 1000; ++n) {
    const std::string name = path + ".damaged" + (n == 1 ? std::string() : "." + std::to_string(n));
    struct stat st {};
    if (::lstat(name.c_str(), &st) == 0) continue;
    // link() never replaces what is there; the old name then goes.
    if (::link(path.c_str(), name.c_str()) != 0) {
      if (errno == EEXIST) continue;
      error = path + ": could not be kept as " + name + ": " + std::strerror(errno);
      return false;
    }
    ::unlink(path.c_str());
    kept_as = name;
    return true;
  }
  error = path + ": no free name to keep it under";
  return false;
}

bool make_private_folder(const std::string& folder, std::string& error) {
  struct stat st {};
  if (::stat(folder.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return true;
    error = folder + ": " + kind_of(st.st_mode) + ", not a folder";
    return false;
  }
  if (errno != ENOENT) {
    error = folder + ": " + std::strerror(errno);
    return false;
  }
  const std::string parent = folder_of(folder);
  if (parent != folder && !make_private_folder(parent, error)) return false;
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    error = folder + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

bool write_private_file(const std::string& path, std::string_view bytes, std::string& error) {
  const std::string folder = folder_of(path);
  if (!make_private_folder(folder, error)) return false;
  std::string temporary = path + ".XXXXXX";
  const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) {
    error = folder + ": " + std::strerror(errno);
    return false;
  }
  int failure = ::fchmod(fd, 0600) == 0 ? 0 : errno;
  std::size_t done = 0;
  while (failure == 0 && done < bytes.size()) {
    const ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) failure = wrote < 0 ? errno : EIO;
    if (wrote > 0) done += static_cast<std::size_t>(wrote);
  }
  if (failure == 0 && ::fsync(fd) != 0) failure = errno;
  if (::close(fd) != 0 && failure == 0) failure = errno;
  if (failure == 0 && ::rename(temporary.c_str(), path.c_str()) != 0) failure = errno;
  if (failure != 0) {
    error = path + ": " + std::strerror(failure);
    ::unlink(temporary.c_str());
    return false;
  }
  return true;
}

}  // namespace devices
