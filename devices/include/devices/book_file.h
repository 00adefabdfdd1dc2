// The devices file: every device and credential set, without a secret, as
// JSON with a format version, in $XDG_CONFIG_HOME/snmp-browser/devices.json
// (else ~/.config/snmp-browser/devices.json). It is written whole to a
// temporary file beside it, readable by its owner alone, which then replaces
// it; a file that cannot be read is kept beside the new one before anything
// replaces it.
#pragma once

#include <optional>
#include <string>

#include "devices/profile.h"

namespace devices {

inline constexpr int kFormatVersion = 1;
// A larger file is refused unread: a hundred thousand devices take a tenth of it.
inline constexpr std::size_t kMostFileBytes = 64 * 1024 * 1024;

// Where the devices file is: from XDG_CONFIG_HOME, else HOME; empty when
// neither is set.
std::string default_book_path();

// The book as JSON text (what the file holds), and back. from_json says why
// a text is not a book ("not JSON: ...", "format 7 is newer than this
// program's 1", a field of the wrong kind) in `error`.
std::string to_json(const Book& book);
std::optional<Book> from_json(const std::string& text, std::string& error);

// The sets alone, or the devices alone, as the JSON lists of the file.
std::string sets_to_json(const std::vector<CredentialSet>& sets);
std::string devices_to_json(const std::vector<Device>& devices);

// An export: the book's JSON text written to `path` (as the devices file
// is written), and a file of that form read back as a book. The reason of a
// failure starts with the path.
bool write_export(const std::string& path, const std::string& text, std::string& error);
std::optional<Book> read_export(const std::string& path, std::string& error);

// The result of reading the file.
struct Loaded {
  Book book;
  bool exists = false;
  // Not empty: the file is there but could not be read as a book; the book
  // is empty then. Says the file's name and why.
  std::string damage;
};
Loaded load_book(const std::string& path);

// Writes the book to `path` (its folder made, readable by its owner alone).
// When the file there is damaged (load_book said so), it is first renamed to
// PATH.damaged (PATH.damaged.2, ... when that exists) and `kept_as` says
// where it went. False, with the reason in `error`, when nothing was written.
bool save_book(const std::string& path, const Book& book, bool replace_damaged, std::string& kept_as,
               std::string& error);

// Holds the lock of the devices file at `path` while it lives: another
// process that changes the file waits for it. Readers need none.
class BookLock {
 public:
  explicit BookLock(const std::string& path);
  ~BookLock();
  BookLock(const BookLock&) = delete;
  BookLock& operator=(const BookLock&) = delete;

 private:
  int fd_ = -1;
};

}  // namespace devices
