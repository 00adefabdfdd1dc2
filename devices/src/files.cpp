/*
 * Reads and writes small files through the platform's calls and adds what those do not decide:
 * which file a link means, whether its folder exists and what becomes of a file already there. A
 * write resolves the link, makes the folder, moves the old file aside if asked, then writes, and
 * stops at the first step that fails.
 */
#include "files.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/files.h"

namespace devices {

namespace {

// "/a/b" gives "/a", "/a" gives "/" and "a" gives ".". "/" and "." give themselves, which is where
// make_private_folder stops climbing.
std::string folder_of(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The file a link names (when it names one), else the path itself.
std::string followed(const std::string& path) {
  // Writing to the resolved name leaves the link itself in place. A link whose target does not
  // exist cannot be resolved and comes back as its own path.
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (resolved == nullptr) return path;
  std::string target = resolved;
  ::free(resolved);
  return target;
}

// Tries PATH.damaged, then PATH.damaged.2 up to PATH.damaged.999, so earlier kept files are not
// overwritten.
bool keep_aside(const std::string& path, std::string& kept_as, std::string& error) {
  for (int n = 1; n < 1000; ++n) {
    const std::string name = path + ".damaged" + (n == 1 ? std::string() : "." + std::to_string(n));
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

}  // namespace

ReadResult read_small_file(const std::string& path, std::size_t max_bytes, std::string& out, std::string& why) {
  out.clear();
  struct stat st {};
  // Just ENOENT counts as missing. Another failure, such as a folder that may not be entered, goes
  // on to read_file, which gives the reason.
  if (::stat(path.c_str(), &st) != 0 && errno == ENOENT) return ReadResult::missing;
  bool too_large = false;
  if (platform::read_file(path, max_bytes, out, why, &too_large)) return ReadResult::read;
  if (too_large) {
    // Whole MiB: a limit of 67108864 bytes reads "64 MiB".
    why = "larger than " + std::to_string(max_bytes / (1024 * 1024)) + " MiB (" + std::to_string(st.st_size) + " bytes)";
  }
  return ReadResult::refused;
}

bool write_private_file(const std::string& path, const std::string& bytes, bool keep_regular_file_aside,
                        std::string& kept_as, std::string& error) {
  kept_as.clear();
  const std::string target = followed(path);
  if (!make_private_folder(folder_of(target), error)) return false;
  struct stat st {};
  // With no file there, or something that is not a regular file, there is nothing to move and the
  // write goes on.
  if (keep_regular_file_aside && ::lstat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
      !keep_aside(target, kept_as, error)) {
    return false;
  }
  platform::WriteOptions options;
  options.mode = 0600;
  if (!platform::write_file(target, bytes, error, options)) {
    // Names the path the caller gave, not the link's target.
    error = path + ": " + error;
    return false;
  }
  return true;
}

// A folder that exists is accepted with the permissions it has; 0700 is for new ones.
bool make_private_folder(const std::string& folder, std::string& error) {
  struct stat st {};
  if (::stat(folder.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return true;
    error = folder + ": " + platform::kind_of(st.st_mode) + ", not a folder";
    return false;
  }
  if (errno != ENOENT) {
    error = folder + ": " + std::strerror(errno);
    return false;
  }
  const std::string parent = folder_of(folder);
  // Parents first: for /home/u/.config/snmp-browser with just /home/u there, .config is made, then
  // snmp-browser.
  if (parent != folder && !make_private_folder(parent, error)) return false;
  // EEXIST is no failure: another process may have made the folder since the stat above.
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    error = folder + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

}  // namespace devices
