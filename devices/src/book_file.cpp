/*
 * Turns a Book into JSON text and back, and moves that text to and from disk. On the way in, bytes
 * go through from_json, whose helpers throw Refused at the first wrong field; it is caught there
 * and the half-built book is dropped, so a caller gets a whole checked book or a reason. On the
 * way out, save_book checks the book before it touches the disk. BookLock stands apart: load_book
 * and save_book do not take it, so code that reads, changes and writes back has to hold one lock
 * across these steps.
 */
#include "devices/book_file.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include <nlohmann/json.hpp>

#include "files.h"
#include "text.h"

namespace devices {

namespace {

using Json = nlohmann::ordered_json;

// A book nests three deep: the top object, a list, a record. The rest is room for members this
// code does not know, which are ignored.
constexpr int kMostDepth = 16;

// Carries a reason out of the readers below, and out of the parser's callback, to from_json, which
// catches it; it must not be thrown where from_json is not the caller.
struct Refused {
  std::string why;
};

// The member, or null when there is none.
const Json& member(const Json& object, const char* key) {
  // Static, so that a reference to it can be returned. A member that is missing and one written as
  // null look the same to the callers.
  static const Json absent;
  const auto it = object.find(key);
  return it == object.end() ? absent : *it;
}

// The fallback stands in for a missing or null member; a member of another type is refused, not
// converted.
std::string text_of(const Json& object, const char* key, std::string_view where, const std::string& fallback = {}) {
  const Json& value = member(object, key);
  if (value.is_null()) return fallback;
  if (!value.is_string()) throw Refused{std::string(where) + ": \"" + key + "\" is not a text"};
  return value.get<std::string>();
}

int number_of(const Json& object, const char* key, std::string_view where, int fallback) {
  const Json& value = member(object, key);
  if (value.is_null()) return fallback;
  // 5 passes; 5.0 is a floating-point number to the parser and is refused.
  if (!value.is_number_integer()) throw Refused{std::string(where) + ": \"" + key + "\" is not a whole number"};
  const long long n = value.get<long long>();
  // Checked while still wide: 4294967297 is refused here, where the cast alone would make it 1.
  if (n < INT_MIN || n > INT_MAX) throw Refused{std::string(where) + ": \"" + key + "\" is out of range"};
  return static_cast<int>(n);
}

// A missing list comes back as null, whose size() is 0, so the loops in from_json run no times
// over it.
const Json& list_of(const Json& root, const char* key) {
  const Json& value = member(root, key);
  if (!value.is_null() && !value.is_array()) throw Refused{std::string("\"") + key + "\" is not a list"};
  return value;
}

CredentialSet set_from(const Json& item, std::size_t index) {
  // Counted from 1 for the reader of the message. Once the name is known, `named` takes over, so
  // later reasons name the record itself.
  const std::string where = "credential set " + std::to_string(index + 1);
  if (!item.is_object()) throw Refused{where + " is not an object"};
  CredentialSet set;
  set.name = text_of(item, "name", where);
  const std::string named = set.name.empty() ? where : "credential set " + set.name;
  // Passing the field's own value as the fallback keeps the default that CredentialSet gives it.
  set.version = text_of(item, "version", named, set.version);
  set.context = text_of(item, "context", named);
  // For v1 and v2c a user or protocol in the file is passed over, not refused.
  if (set.is_v3()) {
    set.user = text_of(item, "user", named);
    set.auth_protocol = text_of(item, "auth_protocol", named, set.auth_protocol);
    set.priv_protocol = text_of(item, "priv_protocol", named, set.priv_protocol);
    // The level is derived from the protocols, and the file's copy is just compared: "authPriv"
    // beside auth_protocol "None" is refused, as that works out to noAuthNoPriv. A file without
    // the member passes, since the fallback is the derived level.
    const std::string level = text_of(item, "security_level", named, set.security_level());
    if (level != set.security_level()) {
      throw Refused{named + ": security level " + level + " does not match its protocols (" + set.auth_protocol +
                    ", " + set.priv_protocol + ")"};
    }
  }
  return set;
}

// Checks types, not meaning: port 70000 gets through here and is refused by book.check() at the
// end of from_json.
Device device_from(const Json& item, std::size_t index) {
  const std::string where = "device " + std::to_string(index + 1);
  if (!item.is_object()) throw Refused{where + " is not an object"};
  Device d;
  d.name = text_of(item, "name", where);
  const std::string named = d.name.empty() ? where : "device " + d.name;
  d.address = text_of(item, "address", named);
  d.port = number_of(item, "port", named, d.port);
  d.version = text_of(item, "version", named, d.version);
  d.credentials = text_of(item, "credentials", named);
  d.timeout = number_of(item, "timeout", named, d.timeout);
  d.retries = number_of(item, "retries", named, d.retries);
  d.group = text_of(item, "group", named);
  d.notes = text_of(item, "notes", named);
  return d;
}

}  // namespace

// Empty when neither variable holds an absolute path, so a caller has to be ready for no path.
// HOME=/home/u alone gives /home/u/.config/snmp-browser/devices.json.
std::string default_book_path() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  std::string folder;
  // The basedir rules: a relative path is not to be used.
  if (config != nullptr && config[0] == '/') {
    folder = config;
  } else if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') {
    folder = std::string(home) + "/.config";
  } else {
    return {};
  }
  return folder + "/snmp-browser/devices.json";
}

namespace {

// Members are written in the order they are set here, as Json is the ordered kind. set_from must
// accept what this writes, so a new field needs a line in both.
Json set_json(const CredentialSet& s) {
  Json item = Json::object();
  item["name"] = s.name;
  item["version"] = s.version;
  // A user or protocol left in a v1 or v2c set is not written, and so is gone after the next save
  // and load.
  if (s.is_v3()) {
    item["user"] = s.user;
    item["security_level"] = s.security_level();
    item["auth_protocol"] = s.auth_protocol;
    item["priv_protocol"] = s.priv_protocol;
  }
  item["context"] = s.context;
  return item;
}

Json device_json(const Device& d) {
  Json item = Json::object();
  item["name"] = d.name;
  item["address"] = d.address;
  item["port"] = d.port;
  item["version"] = d.version;
  item["credentials"] = d.credentials;
  item["timeout"] = d.timeout;
  item["retries"] = d.retries;
  item["group"] = d.group;
  item["notes"] = d.notes;
  return item;
}

// Texts that are not valid UTF-8 never get this far (check_set, check_device).
std::string dumped(const Json& json) { return json.dump(2, ' ', false, Json::error_handler_t::replace) + "\n"; }

template <typename T, typename F>
Json list_json(const std::vector<T>& items, F each) {
  // Starts as an array, so no items give [] and not null.
  Json list = Json::array();
  for (const T& item : items) list.push_back(each(item));
  return list;
}

}  // namespace

// "format" is what from_json checks first; "program" is written for people and not read back.
std::string to_json(const Book& book) {
  Json root = Json::object();
  root["format"] = kFormatVersion;
  root["program"] = "snmp-browser";
  root["credential_sets"] = list_json(book.sets, set_json);
  root["devices"] = list_json(book.devices, device_json);
  return dumped(root);
}

// A bare list without a format number: from_json refuses it, as it wants an object at the top.
std::string sets_to_json(const std::vector<CredentialSet>& sets) { return dumped(list_json(sets, set_json)); }

std::string devices_to_json(const std::vector<Device>& devices) { return dumped(list_json(devices, device_json)); }

// Nothing is kept aside for an export, so `kept_as` stays empty and is dropped.
bool write_export(const std::string& path, const std::string& text, std::string& error) {
  std::string kept_as;
  return write_private_file(path, text, false, kept_as, error);
}

// A missing file is an error here, unlike in load_book, since somebody named it.
std::optional<Book> read_export(const std::string& path, std::string& error) {
  std::string bytes;
  std::string why;
  const ReadResult read = read_small_file(path, kMostFileBytes, bytes, why);
  if (read == ReadResult::missing) why = "no such file";
  std::optional<Book> book;
  if (read == ReadResult::read) book = from_json(bytes, why);
  if (!book) error = path + ": " + why;
  return book;
}

std::optional<Book> from_json(const std::string& text, std::string& error) {
  try {
    // Deeper than any book nests: refused before it is built.
    const Json::parser_callback_t depth_bound = [](int depth, Json::parse_event_t, Json&) {
      // Throwing ends the parse at once; returning false would just leave the value out and read
      // on.
      if (depth > kMostDepth) throw Refused{"nested deeper than a devices file is"};
      return true;
    };
    const Json root = Json::parse(text, depth_bound);
    if (!root.is_object()) throw Refused{"not a devices file (no object at the top)"};
    const Json& format = member(root, "format");
    if (!format.is_number_integer()) throw Refused{"not a devices file (no format version)"};
    const long long version = format.get<long long>();
    // Unknown members are dropped on reading, so a newer file, once saved by this program, would
    // lose them. It is refused whole instead.
    if (version > kFormatVersion) {
      throw Refused{"format " + std::to_string(version) + " is newer than this program's " +
                    std::to_string(kFormatVersion)};
    }
    if (version < 1) throw Refused{"format " + std::to_string(version) + " is not a devices file's"};
    Book book;
    const Json& sets = list_of(root, "credential_sets");
    for (std::size_t i = 0; i < sets.size(); ++i) book.sets.push_back(set_from(sets[i], i));
    const Json& list = list_of(root, "devices");
    for (std::size_t i = 0; i < list.size(); ++i) book.devices.push_back(device_from(list[i], i));
    // Has to wait until both lists are read, since devices refer to sets by name.
    if (std::string wrong = book.check(); !wrong.empty()) throw Refused{std::move(wrong)};
    return book;
  } catch (const Refused& refused) {
    error = refused.why;
  } catch (const Json::parse_error& e) {
    // "[json.exception.parse_error.101] parse error at line 3, column 5: ..."
    std::string what = e.what();
    const auto at = what.find("parse error");
    error = "not JSON: " + (at == std::string::npos ? what : what.substr(at));
  } catch (const Json::exception& e) {
    // parse_error derives from this type, so its handler has to stand before this one.
    error = std::string("not a devices file: ") + e.what();
  }
  // The reasons quote what the file holds.
  error = printable(error);
  return std::nullopt;
}

// Tells three cases apart: no file (`exists` false, no damage), a file that cannot be used
// (`exists` true, `damage` says why, the book left empty) and a good one.
Loaded load_book(const std::string& path) {
  Loaded loaded;
  std::string bytes;
  std::string why;
  const ReadResult read = read_small_file(path, kMostFileBytes, bytes, why);
  if (read == ReadResult::missing) return loaded;
  loaded.exists = true;
  if (read != ReadResult::read) {
    loaded.damage = path + ": " + why;
    return loaded;
  }
  std::optional<Book> book = from_json(bytes, why);
  if (!book) {
    loaded.damage = path + ": " + why;
    return loaded;
  }
  loaded.book = std::move(*book);
  return loaded;
}

// A book that fails its check is refused before the disk is touched, so the file there stays as it
// was. With `replace_damaged`, a regular file there is moved aside first and `kept_as` names it.
bool save_book(const std::string& path, const Book& book, bool replace_damaged, std::string& kept_as,
               std::string& error) {
  kept_as.clear();
  if (const std::string wrong = book.check(); !wrong.empty()) {
    error = wrong;
    return false;
  }
  return write_private_file(path, to_json(book), replace_damaged, kept_as, error);
}

BookLock::BookLock(const std::string& path) {
  std::string folder = path.substr(0, path.rfind('/'));
  std::string ignored;
  if (folder.empty() || !make_private_folder(folder, ignored)) return;
  // The lock is on a file beside the book, because a write goes through a temporary file and a
  // lock on the book itself would stay with the replaced one. O_CLOEXEC keeps a started program
  // from inheriting the descriptor and holding the lock on.
  fd_ = ::open((path + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd_ < 0) return;
  // A signal can interrupt the wait, so it is taken up again; there is no time limit.
  while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
  }
}

// The lock file stays on disk. Were it removed, a waiter could lock the old file while a newcomer
// locks a new one, and both would go ahead.
BookLock::~BookLock() {
  if (fd_ >= 0) ::close(fd_);  // and the lock with it
}

}  // namespace devices
