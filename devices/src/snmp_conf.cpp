/*
 * Reads net-snmp's client configuration and turns it into a credential set and a device.
 * snmp_conf_folders() gives the folders, read_snmp_conf() reads their files into one shared
 * Reading and fills the Fields of an SnmpConf, and import_snmp_conf() builds the set, its secrets
 * and the device from those. Later files override earlier ones setting by setting, and the host's
 * own files come last. A missing file is skipped, but a recognised setting with a bad value stops
 * the whole reading with an error that names the file and line.
 */
#include "devices/snmp_conf.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <optional>

#include "files.h"
#include "run/controls.h"

namespace devices {

namespace {

constexpr std::size_t kMostConfBytes = 1024 * 1024;

bool same_word(std::string_view a, std::string_view b) {
  // The sizes are compared first, so `equal` cannot run past the end of `b`. The casts are needed
  // because tolower() is undefined for a negative char.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// The value after a directive: one word, or a quoted text with \" and \\ in it.
std::string value_of(std::string_view rest) {
  while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
  std::string value;
  if (!rest.empty() && (rest.front() == '"' || rest.front() == '\'')) {
    const char quote = rest.front();
    // Ends at the matching quote or, if there is none, at the end of the line; anything after the
    // quote is ignored. A backslash takes the next character as it is, so "a\"b" gives a"b, while
    // a backslash at the very end is kept.
    for (std::size_t i = 1; i < rest.size() && rest[i] != quote; ++i) {
      if (rest[i] == '\\' && i + 1 < rest.size()) ++i;
      value.push_back(rest[i]);
    }
    return value;
  }
  for (char c : rest) {
    // The carriage return ends the word too, so files with Windows line ends give the same values.
    // A # inside the word is an ordinary character.
    if (c == ' ' || c == '\t' || c == '\r') break;
    value.push_back(c);
  }
  return value;
}

// net-snmp's names of the protocols, as the browser calls them.
std::optional<std::string> auth_type(std::string_view name) {
  struct Name {
    std::string_view netsnmp, ours;
  };
  constexpr Name names[] = {{"MD5", "MD5"},
                            {"SHA", "SHA1"},
                            {"SHA1", "SHA1"},
                            {"SHA-1", "SHA1"},
                            {"SHA-224", "HMAC128SHA224"},
                            {"SHA-256", "HMAC192SHA256"},
                            {"SHA-384", "HMAC256SHA384"},
                            {"SHA-512", "HMAC384SHA512"}};
  // Case does not matter: "sha-256" gives HMAC192SHA256. An unknown name gives nothing, which
  // read_file() reports as an error instead of falling back to a default.
  for (const Name& n : names) {
    if (same_word(name, n.netsnmp)) return std::string(n.ours);
  }
  return std::nullopt;
}

// Beware of the names that look alike: net-snmp's AES-256 is AES256B here, and its AES-256-C is
// AES256. Mixing them up derives another key, and the agent cannot decrypt the messages.
std::optional<std::string> priv_type(std::string_view name) {
  struct Name {
    std::string_view netsnmp, ours;
  };
  constexpr Name names[] = {{"DES", "DES"},         {"3DES", "3DES"},         {"AES", "AES128"},
                            {"AES128", "AES128"},   {"AES-128", "AES128"},    {"AES-192-C", "AES192"},
                            {"AES192C", "AES192"},  {"AES-256-C", "AES256"},  {"AES256C", "AES256"},
                            {"AES-192", "AES192B"}, {"AES-256", "AES256B"}};
  for (const Name& n : names) {
    if (same_word(name, n.netsnmp)) return std::string(n.ours);
  }
  return std::nullopt;
}

// One Reading is passed through the files in turn. An unset field means that no file has spoken of
// it, which differs from a setting with an empty value; the defaults depend on that difference.
struct Reading {
  std::optional<std::string> version, community, user, level, auth, priv, auth_pass, priv_pass, context, port;
};

// A host that names one file in hosts/: no folder, no hidden file.
bool plain_host(std::string_view host) {
  if (host.empty() || host.front() == '.' || host.size() > 255) return false;
  // Colons are let through for IPv6 addresses such as 2001:db8::1. A slash is not, so the name
  // cannot lead out of hosts/.
  return std::all_of(host.begin(), host.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_' || c == ':';
  });
}

// Reads one file into `r`. A missing or unreadable file is skipped, as
// net-snmp's tools skip it; `credentials` tells whether it set one of the
// credential fields.
bool read_file(const std::string& path, Reading& r, bool& read, bool& credentials, std::string& error) {
  // Returning true with `read` false means that the file was skipped; false means that reading
  // must stop, with the reason in `error`.
  read = false;
  credentials = false;
  if (::access(path.c_str(), R_OK) != 0) return true;
  std::string text;
  std::string why;
  const ReadResult result = read_small_file(path, kMostConfBytes, text, why);
  if (result == ReadResult::missing) return true;
  if (result != ReadResult::read) {
    error = path + ": " + why;
    return false;
  }
  read = true;
  bool pass_phrase = false;
  std::size_t line_number = 0;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    // The last line may lack a newline. `start` then becomes one more than the size, which ends
    // the loop.
    if (end == std::string::npos) end = text.size();
    std::string_view line(text.data() + start, end - start);
    start = end + 1;
    ++line_number;
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    // "[snmp] token value" names the tools' own section.
    if (line.size() >= 6 && same_word(line.substr(0, 6), "[snmp]")) {
      line.remove_prefix(6);
      while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    }
    // A bare "[snmp]" is empty once its prefix is cut off, and a line that still begins with a
    // bracket names another section.
    if (line.empty() || line.front() == '#' || line.front() == '[') continue;
    std::size_t token_end = 0;
    while (token_end < line.size() && line[token_end] != ' ' && line[token_end] != '\t') ++token_end;
    const std::string_view token = line.substr(0, token_end);
    const std::string value = value_of(line.substr(token_end));
    // Begins a message with the place and the directive, as in "/etc/snmp/snmp.conf:3: defVersion
    // takes 1, 2c or 3".
    const auto at = [&] { return path + ":" + std::to_string(line_number) + ": " + std::string(token) + " "; };
    if (same_word(token, "defVersion")) {
      if (value != "1" && value != "2c" && value != "3") {
        error = at() + "takes 1, 2c or 3";
        return false;
      }
      r.version = value == "1" ? "v1" : value == "2c" ? "v2c" : "v3";
      credentials = true;
    } else if (same_word(token, "defCommunity")) {
      r.community = value;
      credentials = true;
    } else if (same_word(token, "defSecurityName")) {
      r.user = value;
      credentials = true;
    } else if (same_word(token, "defSecurityLevel")) {
      // The level may be a word in any case or its number, 1 to 3; it is kept in one spelling,
      // because read_snmp_conf() compares it exactly.
      if (same_word(value, "noAuthNoPriv") || value == "1") {
        r.level = "noAuthNoPriv";
      } else if (same_word(value, "authNoPriv") || value == "2") {
        r.level = "authNoPriv";
      } else if (same_word(value, "authPriv") || value == "3") {
        r.level = "authPriv";
      } else {
        error = at() + "takes noAuthNoPriv, authNoPriv or authPriv";
        return false;
      }
      credentials = true;
    } else if (same_word(token, "defAuthType")) {
      r.auth = auth_type(value);
      if (!r.auth) {
        error = at() + "takes MD5, SHA, SHA-224, SHA-256, SHA-384 or SHA-512";
        return false;
      }
      credentials = true;
    } else if (same_word(token, "defPrivType")) {
      r.priv = priv_type(value);
      if (!r.priv) {
        error = at() + "takes DES, 3DES, AES, AES-192, AES-256, AES-192-C or AES-256-C (this program's AES192B "
                       "and AES256B are net-snmp's AES-192 and AES-256, its AES192 and AES256 net-snmp's AES-192-C "
                       "and AES-256-C)";
        return false;
      }
      credentials = true;
    } else if (same_word(token, "defAuthPassphrase")) {
      r.auth_pass = value;
      pass_phrase = credentials = true;
    } else if (same_word(token, "defPrivPassphrase")) {
      r.priv_pass = value;
      pass_phrase = credentials = true;
    } else if (same_word(token, "defPassphrase")) {
      // Sets both pass phrases; a defAuthPassphrase or defPrivPassphrase further on still
      // overrides its own one, as the last setting read wins.
      r.auth_pass = r.priv_pass = value;
      pass_phrase = credentials = true;
    } else if (same_word(token, "defContext")) {
      r.context = value;
      credentials = true;
    } else if (same_word(token, "defaultPort")) {
      // The limit of five digits keeps stoi() from overflowing, and the digit check from throwing.
      // The port is not a credential, so `credentials` stays as it is. Directives that match no
      // branch are ignored, since these files hold many other settings.
      const bool digits = !value.empty() && value.size() <= 5 &&
                          std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; });
      if (!digits || std::stoi(value) < 1 || std::stoi(value) > 65535) {
        error = at() + "takes a port, 1 to 65535";
        return false;
      }
      // Written anew from the number, so "0161" becomes "161".
      r.port = std::to_string(std::stoi(value));
    }
  }
  // Asked after the whole file is parsed, as only a file that holds a pass phrase must be private.
  // Mode 0640 has 040 in common with 077 and is refused; 0600 has nothing and passes.
  if (pass_phrase) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && (st.st_mode & 077) != 0) {
      char mode[8];
      std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
      error = path + " holds a pass phrase and others may read or change it (mode " + mode +
              "): refused; make it readable by its owner alone (chmod 600), or give --no-snmp-conf";
      return false;
    }
  }
  return true;
}

// A setting that no file gave leaves its control unset, so a reader can tell it from an empty one
// and use a default.
void put(Fields& f, int control, const std::optional<std::string>& value) {
  if (value) f.set(control, *value);
}

}  // namespace

std::vector<std::string> snmp_conf_folders(const char* conf_path, const char* home) {
  std::vector<std::string> folders;
  // A given path replaces the default folders even when it is empty: "" gives no folders, and so
  // no files.
  if (conf_path != nullptr) {
    std::string_view rest(conf_path);
    while (!rest.empty()) {
      // Without a further colon the rest is the last folder. "/a::/b" gives /a and /b, as the
      // empty piece between the colons is skipped.
      const std::size_t colon = std::min(rest.find(':'), rest.size());
      if (colon > 0) folders.emplace_back(rest.substr(0, colon));
      // Steps over the colon, but not past the end, where remove_prefix() would be undefined.
      rest.remove_prefix(std::min(colon + 1, rest.size()));
    }
    return folders;
  }
  folders.emplace_back("/etc/snmp");
  if (home != nullptr && home[0] == '/') folders.push_back(std::string(home) + "/.snmp");
  return folders;
}

bool read_snmp_conf(const std::vector<std::string>& folders, std::string_view host, SnmpConf& conf,
                    std::string& error) {
  conf = SnmpConf{};
  Reading r;
  std::vector<std::string> files;
  for (const std::string& folder : folders) {
    // The order is the precedence, lowest first. With folders A and B it is A/snmp.conf,
    // A/snmp.local.conf, B/snmp.conf, B/snmp.local.conf, then A/hosts/ and B/hosts/ for the host.
    files.push_back(folder + "/snmp.conf");
    files.push_back(folder + "/snmp.local.conf");
  }
  // Files from this index on belong to the host alone, which is how the loop below knows when to
  // set `host_file` and `host_credentials`.
  const std::size_t host_files_from = files.size();
  if (plain_host(host)) {
    for (const std::string& folder : folders) files.push_back(folder + "/hosts/" + std::string(host) + ".conf");
  }
  for (std::size_t i = 0; i < files.size(); ++i) {
    bool read = false;
    bool credentials = false;
    if (!read_file(files[i], r, read, credentials, error)) return false;
    if (!read) continue;
    conf.files.push_back(files[i]);
    if (i >= host_files_from) {
      conf.host_file = true;
      conf.host_credentials = conf.host_credentials || credentials;
    }
  }
  Fields& f = conf.fields;
  put(f, run::kVersion, r.version);
  put(f, run::kCommunity, r.community);
  put(f, run::kAuthUser, r.user);
  put(f, run::kContext, r.context);
  put(f, run::kPort, r.port);
  put(f, run::kAuthPassword, r.auth_pass);
  put(f, run::kPrivPassword, r.priv_pass);
  // The level decides which protocols are used: net-snmp's tools send
  // noAuthNoPriv when none is given, and take MD5 and DES when the level
  // needs a protocol the files do not name. Files that say nothing of
  // security leave the protocols as they are.
  conf.has_security_level = r.level.has_value();
  // With authPriv and no protocols the result is MD5 and DES; with authNoPriv and SHA it is SHA1
  // and None. A defAuthType without a level gives None for both, because the level falls back to
  // noAuthNoPriv; `has_security_level` still tells that no file gave it.
  if (r.level || r.auth || r.priv) {
    const std::string level = r.level.value_or("noAuthNoPriv");
    f.set(run::kAuthProtocol, level == "noAuthNoPriv" ? "None" : r.auth.value_or("MD5"));
    f.set(run::kPrivProtocol, level == "authPriv" ? r.priv.value_or("DES") : "None");
  }
  return true;
}

// Expects a `conf` filled by read_snmp_conf(). It only fills `imported` and saves nothing; after a
// failure `imported` may be partly filled and should not be used.
bool import_snmp_conf(const SnmpConf& conf, std::string_view host, const std::string& set_name,
                      const std::string& device_name, ImportedConf& imported, std::string& error) {
  const Fields& f = conf.fields;
  const auto text = [&f](int control, const std::string& fallback = {}) {
    const std::string* value = f.get(control);
    return value != nullptr ? *value : fallback;
  };
  imported = ImportedConf{};
  CredentialSet& set = imported.set;
  set.name = set_name;
  set.version = text(run::kVersion);
  // There is no default version: the set's kind depends on it, so it is not guessed.
  if (set.version.empty()) {
    error = "net-snmp's files give no defVersion";
    return false;
  }
  set.context = text(run::kContext);
  // Only the settings for the version's own kind of security are taken: a community in the files
  // is left out of a v3 set, and a user and pass phrases out of the others.
  if (set.is_v3()) {
    set.user = text(run::kAuthUser);
    set.auth_protocol = text(run::kAuthProtocol, "None");
    set.priv_protocol = text(run::kPrivProtocol, "None");
    imported.secrets.auth_password = SecretText(text(run::kAuthPassword));
    imported.secrets.priv_password = SecretText(text(run::kPrivPassword));
  } else {
    imported.secrets.community = SecretText(text(run::kCommunity));
  }
  if (std::string wrong = check_set(set); !wrong.empty()) {
    error = wrong;
    return false;
  }
  // An empty name asks for the credential set alone, and the device stays as it was built.
  if (!device_name.empty()) {
    Device& d = imported.device;
    d.name = device_name;
    d.address = std::string(host);
    // stoi() relies on the port having been checked in read_file(); 161 is SNMP's standard port.
    d.port = std::stoi(text(run::kPort, "161"));
    // Copied from the set so that the two agree, as Profiles::save_device() demands of a device
    // and the set it names.
    d.version = set.version;
    d.credentials = set.name;
  }
  return true;
}

}  // namespace devices
