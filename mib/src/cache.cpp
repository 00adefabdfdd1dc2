/*
 * Stores one encoded record per MIB file in a folder and finds it again by a hash of the file's
 * path. Cache::write fills a temporary file and renames it, so a reader meets the old entry or the
 * new one, not a half-written one. Cache::read treats an entry that is unreadable, too large or
 * for another path as absent. Cache::prune clears out what earlier runs left. An empty folder name
 * turns reading, writing and pruning into no-ops.
 */
#include "cache.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

namespace mib::detail {

namespace {

namespace fs = std::filesystem;

// An entry larger than this is not read.
constexpr std::uintmax_t kMaxEntry = 256u << 20;
// sizeof counts the closing NUL, so the suffix is sizeof kSuffix - 1 = 9 characters long.
constexpr char kSuffix[] = ".mibcache";

// Filled from the last digit back and padded to 16 digits: 0x1f gives "000000000000001f".
std::string hex(std::uint64_t v) {
  static const char digits[] = "0123456789abcdef";
  std::string out(16, '0');
  for (int i = 15; i >= 0; --i, v >>= 4) out[static_cast<std::size_t>(i)] = digits[v & 0xF];
  return out;
}

std::optional<std::string> read_whole(const std::string& path, std::uintmax_t limit) {
  // O_NOFOLLOW refuses a symbolic link as the last part of the path. O_NONBLOCK keeps the open
  // from waiting for a writer if the path is a FIFO, which the S_ISREG test then rejects.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  struct stat st{};
  // Asked of the open descriptor, so the answer is about the file being read even if the path is
  // replaced meanwhile.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || static_cast<std::uintmax_t>(st.st_size) > limit) {
    ::close(fd);
    return std::nullopt;
  }
  std::string out(static_cast<std::size_t>(st.st_size), '\0');
  std::size_t got = 0;
  while (got < out.size()) {
    const ssize_t n = ::read(fd, out.data() + got, out.size() - got);
    if (n < 0 && errno == EINTR) continue;
    // A read of zero bytes here means the file shrank after fstat; the size check below then
    // rejects the partial content.
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  if (got != out.size()) return std::nullopt;
  return out;
}

// write() may take fewer bytes than offered, so the loop carries on from where it stopped.
bool write_whole(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

// Follows symbolic links, so the stamp is that of the target.
std::optional<records::FileStamp> stamp_of(const std::string& path) {
  struct stat st{};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  records::FileStamp s;
  s.device = static_cast<std::uint64_t>(st.st_dev);
  s.inode = static_cast<std::uint64_t>(st.st_ino);
  s.size = static_cast<std::uint64_t>(st.st_size);
  s.mtime_ns = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
  s.ctime_ns = static_cast<std::int64_t>(st.st_ctim.tv_sec) * 1'000'000'000 + st.st_ctim.tv_nsec;
  return s;
}

std::string Cache::entry_path(const std::string& path) const {
  return dir_ + "/" + hex(records::content_hash(path)) + kSuffix;
}

std::optional<records::CacheEntry> Cache::read(const std::string& path) const {
  if (dir_.empty()) return std::nullopt;
  const auto bytes = read_whole(entry_path(path), kMaxEntry);
  if (!bytes) return std::nullopt;
  auto entry = records::decode_cache_entry(*bytes);
  // Two paths can share a hash; the path stored in the entry settles whose it is.
  if (!entry || entry->result.path != path) return std::nullopt;
  return entry;
}

void Cache::write(const records::CacheEntry& entry) const {
  if (dir_.empty()) return;
  std::error_code ec;
  fs::create_directories(dir_, ec);
  if (ec) return;
  (void)::chmod(dir_.c_str(), 0700);
  const std::string bytes = records::encode(entry);
  // In the same folder as the entry, because a rename is atomic only within one file system.
  // mkstemp replaces the X's in place, and prune knows leftovers by the ".entry-" prefix.
  std::string temp = dir_ + "/.entry-XXXXXX";
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) return;
  const bool ok = write_whole(fd, bytes);
  // close() comes first so that it runs even after a failed write, and because it can report a
  // late write error. The rename happens only if both went well.
  if (::close(fd) != 0 || !ok || ::rename(temp.c_str(), entry_path(entry.result.path).c_str()) != 0) {
    ::unlink(temp.c_str());
  }
}

// Makes the cache folder itself but not the returned subfolder.
std::string Cache::builtin_dir(std::uint64_t signature) const {
  if (dir_.empty()) return {};
  std::error_code ec;
  fs::create_directories(dir_, ec);
  if (ec) return {};
  (void)::chmod(dir_.c_str(), 0700);
  return dir_ + "/builtin-" + hex(signature);
}

void Cache::prune(const std::set<std::string>& kept, std::uint64_t signature) const {
  if (dir_.empty()) return;
  const std::string builtin = fs::path(builtin_dir(signature)).filename().string();
  std::set<std::string> kept_entries;
  for (const std::string& path : kept) kept_entries.insert(fs::path(entry_path(path)).filename().string());
  std::error_code ec;
  const auto now = fs::file_time_type::clock::now();
  for (fs::directory_iterator it(dir_, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (kept_entries.count(name) != 0 || name == builtin) continue;
    std::error_code fec;
    if (name.rfind("builtin-", 0) == 0) {
      // The texts of another build, or a copy never finished (an hour old).
      const auto when = fs::last_write_time(it->path(), fec);
      if (!fec && (name.find(".new-") == std::string::npos || now - when > std::chrono::hours(1))) {
        fs::remove_all(it->path(), fec);
      }
      continue;
    }
    if (name.rfind(".entry-", 0) == 0) {
      // A write that never finished; one still under way is younger than this.
      const auto when = fs::last_write_time(it->path(), fec);
      if (!fec && now - when > std::chrono::hours(1)) fs::remove(it->path(), fec);
      continue;
    }
    // A name needs at least one character before the suffix; files without the suffix are left
    // alone.
    if (name.size() < sizeof kSuffix || name.substr(name.size() - (sizeof kSuffix - 1)) != kSuffix) continue;
    const auto bytes = read_whole(it->path().string(), kMaxEntry);
    const auto entry = bytes ? records::decode_cache_entry(*bytes) : std::nullopt;
    // A hash cannot be turned back into a path, so the entry had to be decoded to learn whether
    // its MIB file still exists.
    if (!entry || !fs::exists(entry->result.path, fec)) fs::remove(it->path(), fec);
  }
}

}  // namespace mib::detail
