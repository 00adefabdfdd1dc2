/*
 * Turns text into SNMPv3 users and communities, one at a time through make_user and
 * make_community, or from a whole file. The file readers go through read_secrets_file, which loads
 * the file under size and permission checks, hands its text to the matching parser and wipes it
 * afterwards. The parsers cut the text into lines, skip blank and # lines, and leave the checking
 * of values to the make_ functions. A failure comes back as false or an empty result with the
 * message in `error`; the caller's list is replaced only once the last line has been accepted.
 */
#include "notify/users.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "ops/v3/usm_setup.h"
#include "snmp/v3.h"

namespace notify {

namespace {

// The message in make_user writes this limit out as 32, so the two change together.
constexpr std::size_t kMaxUserName = 32;
// 1 << 20 is 1048576 bytes; the messages in read_private_file call it 1 MiB.
constexpr std::size_t kMaxFileBytes = std::size_t{1} << 20;
// RFC 3414 11.2: a pass phrase of at least 8 characters.
constexpr std::size_t kLeastPassPhrase = 8;
constexpr std::size_t kMaxCommunity = 255;

// Overwrites text that held pass phrases (volatile, so the stores stay).
void wipe(char* p, std::size_t n) {
  volatile char* v = p;
  for (std::size_t i = 0; i < n; ++i) v[i] = '\0';
}

// '\n' is left out: the parsers cut at it first, and make_user tests for it on its own.
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// An exact match, case included: "none" does not match "None".
template <std::size_t N>
bool known(const std::array<std::string_view, N>& names, std::string_view name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

template <std::size_t N>
std::string names_of(const std::array<std::string_view, N>& names) {
  std::string out;
  for (std::string_view n : names) {
    if (!out.empty()) out += ", ";
    out += n;
  }
  return out;
}

snmp::OctetStr octets(std::string_view text) {
  return snmp::OctetStr(reinterpret_cast<const unsigned char*>(text.data()), text.size());
}

// The fields are views into `line`, so its text must outlive them. There is no quoting: a pass
// phrase with a space in it becomes two fields.
std::vector<std::string_view> fields_of(std::string_view line) {
  std::vector<std::string_view> fields;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && is_space(line[i])) ++i;
    const std::size_t start = i;
    while (i < line.size() && !is_space(line[i])) ++i;
    // Spaces at the end of a line leave i equal to start, and no empty field is added.
    if (i > start) fields.push_back(line.substr(start, i - start));
  }
  return fields;
}

}  // namespace

std::string ReceiverUser::name() const {
  return std::string(reinterpret_cast<const char*>(user.name.data()), user.name.len());
}

// `error` is written only on failure. The checks run from name to protocols to pass phrases, and
// the first that fails decides the message.
std::optional<ReceiverUser> make_user(std::string_view name, std::string_view auth, std::string_view auth_pass,
                                      std::string_view priv, std::string_view priv_pass, std::string& error) {
  if (name.empty() || name.size() > kMaxUserName ||
      std::any_of(name.begin(), name.end(), [](char c) { return is_space(c) || c == '\n' || c == '\0'; })) {
    error = "a user name has 1 to 32 characters and no spaces";
    return std::nullopt;
  }
  // A field that is no protocol name is never repeated: in a misordered
  // line it may be a pass phrase.
  if (!known(kAuthProtocolNames, auth)) {
    error = "the authentication protocol is none of " + names_of(kAuthProtocolNames);
    return std::nullopt;
  }
  if (!known(kPrivProtocolNames, priv)) {
    error = "the privacy protocol is none of " + names_of(kPrivProtocolNames);
    return std::nullopt;
  }
  // Both names are on their lists by now, so whatever is not "None" counts as a protocol in use.
  const bool has_auth = auth != "None";
  const bool has_priv = priv != "None";
  if (has_priv && !has_auth) {
    error = "privacy needs authentication";
    return std::nullopt;
  }
  // "None" also fills the place of an unused pass phrase in a five-field line, so it cannot serve
  // as a real one.
  const auto missing = [](std::string_view pass) { return pass.empty() || pass == "None"; };
  if (has_auth && missing(auth_pass)) {
    error = "an authentication pass phrase is missing";
    return std::nullopt;
  }
  if (has_priv && missing(priv_pass)) {
    error = "a privacy pass phrase is missing";
    return std::nullopt;
  }
  if (has_auth && auth_pass.size() < kLeastPassPhrase) {
    error = "the authentication pass phrase is shorter than 8 characters (RFC 3414 asks for at least 8)";
    return std::nullopt;
  }
  if (has_priv && priv_pass.size() < kLeastPassPhrase) {
    error = "the privacy pass phrase is shorter than 8 characters (RFC 3414 asks for at least 8)";
    return std::nullopt;
  }
  // A pass phrase given beside the protocol "None" is neither checked nor stored.
  ReceiverUser made;
  made.user.name = octets(name);
  made.user.auth_protocol = ops::auth_protocol_number(auth);
  made.user.priv_protocol = ops::priv_protocol_number(priv);
  if (has_auth) made.user.auth_password = octets(auth_pass);
  if (has_priv) made.user.priv_password = octets(priv_pass);
  made.auth_name = std::string(auth);
  made.priv_name = std::string(priv);
  return made;
}

bool parse_users(std::string_view text, std::vector<ReceiverUser>& users, std::string& error) {
  std::vector<ReceiverUser> parsed;
  int number = 0;
  std::size_t start = 0;
  // With <= the text after the last newline is a line too, even when empty. For "a\nb" (size 3)
  // start goes 0, 2, 4, and 4 ends the loop.
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(start, end - start);
    start = end + 1;
    // Counted before any line is skipped, so the number in a message is the line's number in the
    // file.
    ++number;
    const std::vector<std::string_view> f = fields_of(line);
    // fields_of adds no empty field, so the first one has a first character. A # further along the
    // line is ordinary text.
    if (f.empty() || f.front().front() == '#') continue;
    const std::string where = "line " + std::to_string(number) + ": ";
    // Unused fields must still be filled. The message gives the count alone, since the line may
    // hold pass phrases.
    if (f.size() != 5) {
      error = where + "5 fields expected (USER AUTH-PROTOCOL AUTH-PASS PRIV-PROTOCOL PRIV-PASS), found " +
              std::to_string(f.size());
      return false;
    }
    std::string why;
    auto user = make_user(f[0], f[1], f[2], f[3], f[4], why);
    if (!user) {
      error = where + why;
      return false;
    }
    const std::string name = user->name();
    // Only the name is compared, byte by byte: the same name with other protocols is still a
    // repeat, while bob and Bob are two users.
    if (std::any_of(parsed.begin(), parsed.end(), [&](const ReceiverUser& u) { return u.name() == name; })) {
      error = where + "user " + name + " is given twice";
      return false;
    }
    parsed.push_back(std::move(*user));
  }
  users = std::move(parsed);
  return true;
}

namespace {

// The text of a file of secrets: a regular file that others may not read or
// write, at most 1 MiB. The caller wipes the text when done.
bool read_private_file(const std::string& path, std::string& text, std::string& error) {
  // Opened first and judged by what was opened, so the file checked is the
  // file read; never blocking on a FIFO or a device.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    error = "cannot open " + path + ": " + std::strerror(errno);
    return false;
  }
  struct stat st {};
  // A failed check sets ok instead of returning, so that the wipe and the close at the end still
  // run. In the permission test, mode 0640 leaves 0040 under the mask 0077 and is refused; 0600
  // leaves 0 and passes.
  bool ok = ::fstat(fd, &st) == 0;
  if (!ok) {
    error = "cannot read " + path + ": " + std::strerror(errno);
  } else if (!S_ISREG(st.st_mode)) {
    error = path + " is not a regular file";
    ok = false;
  } else if ((st.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
    // It holds pass phrases: no permission for its group or others at all.
    error = path + " may be used by others than its owner; allow its owner alone (chmod 600 " + path + ")";
    ok = false;
  } else if (static_cast<std::size_t>(st.st_size) > kMaxFileBytes) {
    error = path + " is larger than 1 MiB";
    ok = false;
  }
  char buf[4096];
  // Room for the whole file at once: no copy of a pass phrase is left behind
  // in memory given back by a growing string.
  if (ok) text.reserve(static_cast<std::size_t>(st.st_size) + sizeof buf);
  while (ok) {
    const ssize_t got = ::read(fd, buf, sizeof buf);
    // A signal broke off the read before it brought any data, so it is tried again.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      error = "cannot read " + path + ": " + std::strerror(errno);
      ok = false;
    } else if (got == 0) {
      break;
    } else if (text.size() + static_cast<std::size_t>(got) > kMaxFileBytes) {
      // The file may have grown since fstat, so the limit is applied again to what was really
      // read.
      error = path + " is larger than 1 MiB";
      ok = false;
    } else {
      text.append(buf, static_cast<std::size_t>(got));
    }
  }
  wipe(buf, sizeof buf);
  ::close(fd);
  return ok;
}

// A file of secrets read and parsed; its text wiped after (the secrets live
// on in what `parse` made only).
template <typename Parse>
bool read_secrets_file(const std::string& path, std::string& error, Parse parse) {
  // `parse` sees this string through a view, so nothing it keeps may point into it.
  std::string text;
  bool ok = read_private_file(path, text, error);
  if (ok && !parse(text)) {
    // Messages from read_private_file already name the path; only those of `parse` need it put in
    // front.
    error = path + ": " + error;
    ok = false;
  }
  // Runs after a failure as well, as part of the file may have been read by then.
  wipe(text.data(), text.size());
  return ok;
}

}  // namespace

bool read_users_file(const std::string& path, std::vector<ReceiverUser>& users, std::string& error) {
  return read_secrets_file(path, error, [&](std::string_view text) { return parse_users(text, users, error); });
}

// Spaces inside are allowed, unlike in a user name, because a community has its line to itself.
std::optional<snmp::OctetStr> make_community(std::string_view text, std::string& error) {
  if (text.empty() || text.size() > kMaxCommunity ||
      std::any_of(text.begin(), text.end(), [](char c) { return c == '\n' || c == '\r' || c == '\0'; })) {
    error = "a community has 1 to " + std::to_string(kMaxCommunity) + " characters on one line";
    return std::nullopt;
  }
  return octets(text);
}

bool parse_communities(std::string_view text, std::vector<snmp::OctetStr>& communities, std::string& error) {
  std::vector<snmp::OctetStr> parsed;
  int number = 0;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    ++number;
    while (!line.empty() && is_space(line.front())) line.remove_prefix(1);
    while (!line.empty() && is_space(line.back())) line.remove_suffix(1);
    // The ends were trimmed above, which also drops the '\r' of a CRLF line. A community that
    // starts with # cannot be given in a file.
    if (line.empty() || line.front() == '#') continue;
    const std::string where = "line " + std::to_string(number) + ": ";
    std::string why;
    auto community = make_community(line, why);
    if (!community) {
      error = where + why;
      return false;
    }
    if (std::any_of(parsed.begin(), parsed.end(), [&](const snmp::OctetStr& c) { return c == *community; })) {
      // Names the line but not the community, which is itself a secret.
      error = where + "a community is given twice";
      return false;
    }
    parsed.push_back(std::move(*community));
  }
  communities = std::move(parsed);
  return true;
}

bool read_communities_file(const std::string& path, std::vector<snmp::OctetStr>& communities, std::string& error) {
  return read_secrets_file(path, error,
                           [&](std::string_view text) { return parse_communities(text, communities, error); });
}

}  // namespace notify
