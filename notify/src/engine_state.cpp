/*
 * Carries an SNMPv3 engine's ID and boot count from one start to the next in a small text file.
 * One call makes the directory, opens and locks the file, parses it, counts one boot more and
 * writes it back. A file that does not parse, or a count near its limit, leads to a new ID with
 * boots at 1. When the file cannot be used the caller still gets a state to run with, and a
 * warning that it was not kept.
 */
#include "notify/engine_state.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <random>
#include <sstream>

namespace notify {

namespace {

constexpr std::uint32_t kMaxBoots = 2147483647;
constexpr std::size_t kMaxStateBytes = 4096;

std::string hex(const std::vector<std::uint8_t>& bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (std::uint8_t b : bytes) {
    out += kDigits[b >> 4];
    out += kDigits[b & 0x0F];
  }
  return out;
}

// Leaves `out` untouched unless the whole text is valid. Empty text gives zero bytes and succeeds,
// so the length check is the caller's. "8f" becomes 8 * 16 + 15 = 143.
bool unhex(const std::string& text, std::vector<std::uint8_t>& out) {
  if (text.size() % 2 != 0) return false;
  const auto value = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::vector<std::uint8_t> bytes;
  for (std::size_t i = 0; i < text.size(); i += 2) {
    const int hi = value(text[i]);
    const int lo = value(text[i + 1]);
    if (hi < 0 || lo < 0) return false;
    bytes.push_back(static_cast<std::uint8_t>(hi * 16 + lo));
  }
  out = std::move(bytes);
  return true;
}

// RFC 3411: an snmpEngineID has 5 to 32 octets.
bool parse_state(const std::string& text, EngineState& state) {
  std::istringstream in(text);
  std::string key;
  std::string value;
  bool have_id = false;
  bool have_boots = false;
  EngineState s;
  // Words are read in pairs, whatever the line breaks; a pair with an unknown key is skipped, and
  // of a repeated key the last one decides.
  while (in >> key >> value) {
    if (key == "engine-id") {
      have_id = unhex(value, s.engine_id) && s.engine_id.size() >= 5 && s.engine_id.size() <= 32;
    } else if (key == "boots") {
      char* end = nullptr;
      errno = 0;
      const unsigned long long b = std::strtoull(value.c_str(), &end, 10);
      // strtoull takes "-1" and wraps it to a huge number, so a leading minus is refused by hand;
      // the check of `end` refuses trailing text such as "12x".
      have_boots = errno == 0 && end != value.c_str() && *end == '\0' && value[0] != '-' && b <= kMaxBoots;
      s.boots = static_cast<std::uint32_t>(b);
    }
  }
  if (!have_id || !have_boots) return false;
  state = std::move(s);
  return true;
}

// Works upwards first: the parent is made before the directory itself, and the recursion ends at a
// directory that exists, at the root or at a relative name without a slash.
bool make_dirs(const std::string& dir) {
  if (dir.empty()) return true;
  struct stat st {};
  if (::stat(dir.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
  const auto slash = dir.find_last_of('/');
  if (slash != std::string::npos && slash > 0 && !make_dirs(dir.substr(0, slash))) return false;
  // Another process may have made the directory since the stat() above, so EEXIST counts as
  // success.
  return ::mkdir(dir.c_str(), 0700) == 0 || errno == EEXIST;
}

bool write_all(int fd, const std::string& text) {
  if (::ftruncate(fd, 0) != 0 || ::lseek(fd, 0, SEEK_SET) != 0) return false;
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return ::fsync(fd) == 0;
}

}  // namespace

std::vector<std::uint8_t> new_engine_id() {
  // Five fixed bytes and eight random ones make 13, within the 5 to 32 that parse_state() accepts
  // when the ID is read back.
  std::vector<std::uint8_t> id{0x80, 0x00, 0x00, 0x00, 0x05};
  std::random_device random;
  for (int i = 0; i < 8; ++i) id.push_back(static_cast<std::uint8_t>(random() & 0xFF));
  return id;
}

EngineState advance_engine_state(const std::string& path, std::string& warning, const std::string& owner) {
  warning.clear();
  EngineState state;
  const auto fresh = [&state] {
    state.engine_id = new_engine_id();
    state.boots = 1;
  };
  const auto slash = path.find_last_of('/');
  if (path.empty() || (slash != std::string::npos && !make_dirs(path.substr(0, slash)))) {
    fresh();
    warning = "the " + owner + "'s engine ID cannot be kept" + (path.empty() ? std::string() : " in " + path);
    return state;
  }
  // A symbolic link as the last part of the path makes the open fail, and opening something other
  // than a regular file must not block; fstat() below then turns that down.
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK, 0600);
  if (fd < 0) {
    fresh();
    warning = "the " + owner + "'s engine ID cannot be kept in " + path + ": " + std::strerror(errno);
    return state;
  }
  struct stat st {};
  // The lock is held from before the read until the close, so two processes starting together
  // cannot both read the same count and use it twice.
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX) == 0;
  std::string text;
  char buf[512];
  while (ok && text.size() < kMaxStateBytes) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(buf, static_cast<std::size_t>(n));
  }
  // A file just created is empty and comes here as unparsable. A stored 2147483645 still becomes
  // 2147483646; from that value on a new ID is made, so the returned count never reaches
  // kMaxBoots.
  if (!parse_state(text, state) || state.boots >= kMaxBoots - 1) {
    fresh();
  } else {
    ++state.boots;
  }
  const std::string out = "engine-id " + hex(state.engine_id) + "\nboots " + std::to_string(state.boots) + "\n";
  // With `ok` false nothing is written, so whatever was opened but is not a regular file, or could
  // not be locked, stays as it was.
  if (!ok || !write_all(fd, out)) warning = "the " + owner + "'s engine state cannot be written to " + path;
  ::close(fd);  // also releases the lock
  return state;
}

std::string default_engine_state_path() { return state_file_path("notify-engine"); }

std::string state_file_path(const std::string& name) {
  const std::string kTail = "/snmp-browser/" + name;
  // A relative path in the variable is ignored, as the XDG rules ask; the same test is made of
  // HOME below.
  if (const char* state = std::getenv("XDG_STATE_HOME"); state != nullptr && state[0] == '/')
    return std::string(state) + kTail;
  std::string home;
  if (const char* h = std::getenv("HOME"); h != nullptr && h[0] == '/') {
    home = h;
  } else if (const passwd* pw = ::getpwuid(::getuid()); pw != nullptr && pw->pw_dir != nullptr) {
    home = pw->pw_dir;
  }
  // advance_engine_state() takes an empty path as nowhere to keep the state.
  if (home.empty()) return {};
  return home + "/.local/state" + kTail;
}

}  // namespace notify
