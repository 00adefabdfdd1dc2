// What was read from each MIB file, kept on disk between runs: one entry per
// file, named by a hash of its path, written whole or not at all.
#pragma once

#include <optional>
#include <set>
#include <string>

#include "mib/records.h"

namespace mib::detail {

class Cache {
 public:
  // `dir`: the folder of the entries, made (private to the user) when first
  // written; empty for no cache at all.
  explicit Cache(std::string dir) : dir_(std::move(dir)) {}

  bool enabled() const { return !dir_.empty(); }
  // The entry of a file; nothing when there is none, or it does not decode or
  // belongs to another file.
  std::optional<records::CacheEntry> read(const std::string& path) const;
  // Replaces the entry of entry.result.path; failures pass silently (the next
  // run reads the file again).
  void write(const records::CacheEntry& entry) const;
  // Removes the entries of files that are gone, and files that are no entry,
  // except those of `kept`; and the built-in texts of other signatures.
  void prune(const std::set<std::string>& kept, std::uint64_t signature) const;
  // Where the MIB reader keeps the built-in modules' texts of `signature`
  // (the folder made, private to the user); empty without a cache.
  std::string builtin_dir(std::uint64_t signature) const;

 private:
  std::string entry_path(const std::string& path) const;
  std::string dir_;
};

// A stamp of a file's state, from stat(); nothing when it cannot be had.
std::optional<records::FileStamp> stamp_of(const std::string& path);

}  // namespace mib::detail
