#include "cli/devices_cli.h"
#include "platform/files.h"
#include "platform/process.h"

#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <optional>
#include <set>

#include "present/utf.h"
#include "devices/book_file.h"
#include "devices/fields.h"
#include "devices/profiles.h"
#include "devices/snmp_conf.h"
#include "run/controls.h"

namespace cli {

namespace {

constexpr int kRefused = 2;
constexpr int kUsage = 64;

void say(std::FILE* err, const std::string& text) {
  std::fprintf(err, "snmp-browser-cli: %s\n", text.c_str());
  std::fflush(err);
}

// One line from `in`, read a byte at a time so that no buffer keeps a copy;
// without echo when `in` is a terminal. Nothing at the end of the input.
std::optional<devices::SecretText> ask_secret(std::FILE* in, std::FILE* err, const std::string& prompt) {
  const int fd = ::fileno(in);
  if (fd < 0) return std::nullopt;
  platform::keep_out_of_core_dumps();
  termios saved{};
  const bool terminal = ::isatty(fd) != 0 && ::tcgetattr(fd, &saved) == 0;
  std::fprintf(err, "%s: ", prompt.c_str());
  std::fflush(err);
  if (terminal) {
    termios quiet = saved;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    quiet.c_lflag |= ECHONL;
    (void)::tcsetattr(fd, TCSAFLUSH, &quiet);
  }
  // Four bytes a character at most: a longer line is refused, not cut.
  constexpr std::size_t kMostBytes = 4 * kFieldLimit + 1;
  char line[kMostBytes + 1];
  std::size_t length = 0;
  bool any = false;
  for (;;) {
    char c = 0;
    const ssize_t got = ::read(fd, &c, 1);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    any = true;
    if (c == '\n') break;
    if (length < kMostBytes) line[length++] = c;
  }
  if (terminal) (void)::tcsetattr(fd, TCSAFLUSH, &saved);
  if (!terminal) std::fputc('\n', err);
  if (length > 0 && line[length - 1] == '\r') --length;
  std::optional<devices::SecretText> value;
  if (any) value = devices::SecretText(std::string_view(line, length));
  ::explicit_bzero(line, sizeof line);
  return value;
}

// The first line of a file of the secret options, as a run reads it (a FIFO
// such as <(pass show ...) too).
std::optional<devices::SecretText> first_line(const std::string& path, std::string& error) {
  constexpr std::size_t kMostBytes = 4 * kFieldLimit + 2;
  std::string line;
  std::string why;
  if (!platform::read_first_line(path, kMostBytes, line, why)) {
    error = "cannot read " + path + ": " + why;
    return std::nullopt;
  }
  devices::SecretText value{line};
  ::explicit_bzero(line.data(), line.size());
  return value;
}

// The words and options after "credentials add" and the like, read by the
// definitions of every command (command_line.cpp).
struct Words : VerbWords {
  std::string error;
};

Words scan(const std::vector<std::string>& args) {
  Words words;
  try {
    static_cast<VerbWords&>(words) = parse_verb_words(args);
  } catch (const UsageError& e) {
    words.error = e.what();
  }
  return words;
}

std::optional<int> number(const std::string& text, int low, int high) {
  if (text.empty() || text.size() > 9 || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  const int n = std::stoi(text);
  if (n < low || n > high) return std::nullopt;
  return n;
}

std::string column(std::string text, std::size_t width) {
  if (text.empty()) text = "-";
  if (text.size() < width) text.append(width - text.size(), ' ');
  return text;
}

// Prints rows of cells in columns two spaces apart.
bool print_rows(std::FILE* out, const std::vector<std::vector<std::string>>& rows) {
  std::vector<std::size_t> widths;
  for (const auto& row : rows) {
    widths.resize(std::max(widths.size(), row.size()));
    for (std::size_t i = 0; i < row.size(); ++i) widths[i] = std::max(widths[i], std::max<std::size_t>(row[i].size(), 1));
  }
  for (const auto& row : rows) {
    std::string line;
    for (std::size_t i = 0; i < row.size(); ++i) {
      line += i + 1 < row.size() ? column(row[i], widths[i] + 2) : (row[i].empty() ? "-" : row[i]);
    }
    line += '\n';
    if (std::fwrite(line.data(), 1, line.size(), out) != line.size()) return false;
  }
  return std::fflush(out) == 0;
}

bool write_out(std::FILE* out, const std::string& text) {
  return std::fwrite(text.data(), 1, text.size(), out) == text.size() && std::fflush(out) == 0;
}

void say_notices(std::FILE* err, const devices::Change& change) {
  for (const std::string& notice : change.notices) say(err, notice);
}

int finish(std::FILE* err, const devices::Change& change) {
  say_notices(err, change);
  if (!change.ok) {
    say(err, change.error);
    return kRefused;
  }
  return 0;
}

std::unique_ptr<devices::Profiles> open_profiles(std::FILE* err, bool must_read) {
  const std::string path = devices::default_book_path();
  auto profiles = std::make_unique<devices::Profiles>(path, devices::secret_service());
  if (path.empty()) {
    say(err, "there is no place for the devices file: neither XDG_CONFIG_HOME nor HOME is set");
    return nullptr;
  }
  if (must_read && !profiles->damage().empty()) {
    say(err, profiles->damage());
    return nullptr;
  }
  return profiles;
}

struct SecretSource {
  devices::SecretKind kind;
  const char* env_name;
  const char* file_option;
};

constexpr SecretSource kSecretSources[] = {
    {devices::SecretKind::community, "SNMP_COMMUNITY", "--community-file"},
    {devices::SecretKind::auth_password, "SNMP_AUTH_PASSWORD", "--auth-password-file"},
    {devices::SecretKind::priv_password, "SNMP_PRIV_PASSWORD", "--priv-password-file"},
};

bool needs(const devices::CredentialSet& set, devices::SecretKind kind) {
  return kind == devices::SecretKind::community       ? set.needs_community()
         : kind == devices::SecretKind::auth_password ? set.needs_auth_password()
                                                      : set.needs_priv_password();
}

// The secrets the environment or the file options give; `given` says which.
bool given_secrets(const Words& words, const EnvLookup& env, devices::SetSecrets& secrets,
                   std::set<devices::SecretKind>& given, std::string& error) {
  for (const SecretSource& source : kSecretSources) {
    std::optional<devices::SecretText> value;
    if (const std::string* file = words.value(source.file_option)) {
      value = first_line(*file, error);
      if (!value) {
        error = std::string(source.file_option) + ": " + error;
        return false;
      }
    } else if (std::optional<std::string> text = env(source.env_name)) {
      value = devices::SecretText(*text);
      ::explicit_bzero(text->data(), text->size());
    }
    if (!value) continue;
    platform::keep_out_of_core_dumps();
    devices::secret_of(secrets, source.kind) = std::move(*value);
    given.insert(source.kind);
  }
  return true;
}

// Asks for each secret the set needs that is not in `secrets` (all it needs
// when `every`). A blank answer or the end of the input leaves it out.
void ask_missing(const devices::CredentialSet& set, devices::SetSecrets& secrets, const std::set<devices::SecretKind>& given,
                 bool every, std::FILE* in, std::FILE* err) {
  for (const SecretSource& source : kSecretSources) {
    if (!needs(set, source.kind) || given.count(source.kind) > 0) continue;
    devices::SecretText& value = devices::secret_of(secrets, source.kind);
    if (!every && !value.empty()) continue;
    std::string prompt = devices::secret_label(source.kind) + " of credential set " + set.name;
    prompt[0] = static_cast<char>(prompt[0] - 'a' + 'A');
    std::optional<devices::SecretText> answer = ask_secret(in, err, prompt);
    if (answer && !answer->empty()) value = std::move(*answer);
  }
}


// The options of "credentials add" and "edit" applied to `set`.
std::string apply_set_options(const Words& words, devices::CredentialSet& set) {
  if (const std::string* v = words.value("--snmp-version")) set.version = *v;
  if (const std::string* v = words.value("--user")) set.user = *v;
  if (const std::string* v = words.value("--auth-protocol")) set.auth_protocol = *v;
  if (const std::string* v = words.value("--priv-protocol")) set.priv_protocol = *v;
  if (const std::string* v = words.value("--context")) set.context = *v;
  if (const std::string* v = words.value("--name")) set.name = *v;
  return devices::check_set(set);
}

int credentials_save(const std::vector<std::string>& args, bool add, const EnvLookup& env, std::FILE* in,
                     std::FILE* err) {
  const Words words = scan(args);
  if (!words.error.empty()) {
    say(err, words.error);
    return kUsage;
  }
  if (words.positional.size() != 1) {
    say(err, std::string("credentials ") + (add ? "add" : "edit") + " takes one NAME");
    return kUsage;
  }
  const std::string& name = words.positional[0];
  auto profiles = open_profiles(err, !add);
  if (!profiles) return kRefused;
  devices::CredentialSet set;
  set.name = name;
  if (!add) {
    const devices::CredentialSet* there = profiles->book().find_set(name);
    if (there == nullptr) {
      say(err, "there is no credential set called " + name);
      return kRefused;
    }
    set = *there;
  }
  const devices::CredentialSet before = set;
  if (std::string error = apply_set_options(words, set); !error.empty()) {
    say(err, error);
    return kRefused;
  }
  devices::SetSecrets secrets;
  std::set<devices::SecretKind> given;
  std::string error;
  if (!given_secrets(words, env, secrets, given, error)) {
    say(err, error);
    return kRefused;
  }
  std::string why;
  const bool keyring = profiles->keyring_available(why);
  if (!keyring) {
    // Nothing to ask for: a secret could not be kept (a new set's change says so).
    if (!add && !given.empty()) say(err, devices::no_keyring_sentence(why));
    const devices::SetSecrets none;
    return finish(err, profiles->save_set(set, add ? std::string() : name, add ? &none : nullptr));
  }
  const bool newly_needed = set.needs_community() != before.needs_community() ||
                            set.needs_auth_password() != before.needs_auth_password() ||
                            set.needs_priv_password() != before.needs_priv_password();
  const bool every = words.has("--ask-secrets");
  if (!add && given.empty() && !newly_needed && !every) {
    return finish(err, profiles->save_set(set, name, nullptr));
  }
  if (!add) {
    // What is kept stays unless it is given anew.
    std::string ignored;
    devices::SetSecrets kept = profiles->secrets_of(name, ignored);
    for (const SecretSource& source : kSecretSources) {
      if (given.count(source.kind) == 0) devices::secret_of(secrets, source.kind) = devices::secret_of(kept, source.kind);
    }
  }
  ask_missing(set, secrets, given, every, in, err);
  for (devices::SecretKind kind : devices::missing_secrets(set, secrets)) {
    say(err, "no " + devices::secret_label(kind) + " was given: it is asked for when the set is used");
  }
  return finish(err, profiles->save_set(set, add ? std::string() : name, &secrets));
}

int credentials_list(const std::vector<std::string>& args, std::FILE* out, std::FILE* err) {
  const Words words = scan(args);
  if (!words.error.empty() || !words.positional.empty()) {
    say(err, words.error.empty() ? "credentials list takes no NAME" : words.error);
    return kUsage;
  }
  auto profiles = open_profiles(err, true);
  if (!profiles) return kRefused;
  const devices::Book& book = profiles->book();
  if (words.has("--json")) return write_out(out, devices::sets_to_json(book.sets)) ? 0 : 1;
  std::vector<std::vector<std::string>> rows{{"NAME", "VERSION", "USER", "LEVEL", "AUTH", "PRIV", "CONTEXT", "DEVICES"}};
  for (const devices::CredentialSet& s : book.sets) {
    const bool v3 = s.is_v3();
    rows.push_back({s.name, s.version, v3 ? s.user : "", v3 ? s.security_level() : "", v3 ? s.auth_protocol : "",
                    v3 ? s.priv_protocol : "", s.context, std::to_string(book.devices_using(s.name).size())});
  }
  return print_rows(out, rows) ? 0 : 1;
}

int remove_named(const std::vector<std::string>& args, bool set, std::FILE* err) {
  const Words words = scan(args);
  if (!words.error.empty() || words.positional.size() != 1) {
    say(err, words.error.empty() ? std::string(set ? "credentials" : "devices") + " remove takes one NAME" : words.error);
    return kUsage;
  }
  auto profiles = open_profiles(err, true);
  if (!profiles) return kRefused;
  const std::string& name = words.positional[0];
  return finish(err, set ? profiles->remove_set(name) : profiles->remove_device(name));
}


std::string apply_device_options(const Words& words, const devices::Book& book, devices::Device& d) {
  if (const std::string* v = words.value("--name")) d.name = *v;
  if (const std::string* v = words.value("--address")) d.address = *v;
  if (const std::string* v = words.value("--port")) {
    const std::optional<int> n = number(*v, 1, 65535);
    if (!n) return "--port: not an accepted value";
    d.port = *n;
  }
  if (const std::string* v = words.value("--timeout")) {
    const std::optional<int> n = number(*v, 1, devices::kMostTimeout);
    if (!n) return "--timeout: not an accepted value";
    d.timeout = *n;
  }
  if (const std::string* v = words.value("--retries")) {
    const std::optional<int> n = number(*v, 0, devices::kMostRetries);
    if (!n) return "--retries: not an accepted value";
    d.retries = *n;
  }
  if (const std::string* v = words.value("--group")) d.group = *v;
  if (const std::string* v = words.value("--notes")) d.notes = *v;
  if (const std::string* v = words.value("--credentials")) {
    d.credentials = *v;
    // The set says the version, unless it is given.
    const devices::CredentialSet* set = book.find_set(*v);
    if (set != nullptr && !devices::versions_agree(d.version, *set)) d.version = set->version;
  }
  if (const std::string* v = words.value("--snmp-version")) d.version = *v;
  return {};
}

int devices_save(const std::vector<std::string>& args, bool add, std::FILE* err) {
  const Words words = scan(args);
  if (!words.error.empty()) {
    say(err, words.error);
    return kUsage;
  }
  if (words.positional.size() != (add ? 2u : 1u)) {
    say(err, add ? "devices add takes NAME and ADDRESS" : "devices edit takes one NAME");
    return kUsage;
  }
  auto profiles = open_profiles(err, !add);
  if (!profiles) return kRefused;
  const std::string& name = words.positional[0];
  devices::Device d;
  d.name = name;
  if (add) {
    d.address = words.positional[1];
  } else {
    const devices::Device* there = profiles->book().find_device(name);
    if (there == nullptr) {
      say(err, "there is no device called " + name);
      return kRefused;
    }
    d = *there;
  }
  if (std::string error = apply_device_options(words, profiles->book(), d); !error.empty()) {
    say(err, error);
    return kUsage;
  }
  return finish(err, profiles->save_device(d, add ? std::string() : name));
}

int devices_list(const std::vector<std::string>& args, std::FILE* out, std::FILE* err) {
  const Words words = scan(args);
  if (!words.error.empty() || !words.positional.empty()) {
    say(err, words.error.empty() ? "devices list takes no NAME" : words.error);
    return kUsage;
  }
  auto profiles = open_profiles(err, true);
  if (!profiles) return kRefused;
  const devices::Book& book = profiles->book();
  if (words.has("--json")) return write_out(out, devices::devices_to_json(book.devices)) ? 0 : 1;
  std::vector<std::vector<std::string>> rows{
      {"NAME", "ADDRESS", "PORT", "VERSION", "CREDENTIALS", "TIMEOUT", "RETRIES", "GROUP"}};
  for (const devices::Device& d : book.devices) {
    rows.push_back({d.name, d.address, std::to_string(d.port), d.version, d.credentials, std::to_string(d.timeout),
                    std::to_string(d.retries), d.group});
  }
  return print_rows(out, rows) ? 0 : 1;
}

int devices_export(const std::vector<std::string>& args, std::FILE* out, std::FILE* err) {
  const Words words = scan(args);
  if (!words.error.empty() || words.positional.size() > 1) {
    say(err, words.error.empty() ? "devices export takes at most one FILE" : words.error);
    return kUsage;
  }
  auto profiles = open_profiles(err, true);
  if (!profiles) return kRefused;
  const std::string text = devices::to_json(profiles->book());
  if (words.positional.empty() || words.positional[0] == "-") return write_out(out, text) ? 0 : 1;
  std::string error;
  if (!devices::write_export(words.positional[0], text, error)) {
    say(err, error);
    return 1;
  }
  return 0;
}

int devices_import(const std::vector<std::string>& args, std::FILE* err) {
  const Words words = scan(args);
  if (!words.error.empty() || words.positional.size() != 1) {
    say(err, words.error.empty() ? "devices import takes one FILE" : words.error);
    return kUsage;
  }
  std::string error;
  const std::optional<devices::Book> book = devices::read_export(words.positional[0], error);
  if (!book) {
    say(err, error);
    return kRefused;
  }
  auto profiles = open_profiles(err, false);
  if (!profiles) return kRefused;
  devices::Change change = profiles->merge(*book, words.has("--replace"));
  if (!change.ok && !words.has("--replace")) change.error += " (--replace replaces them)";
  const int status = finish(err, change);
  if (status == 0 && !book->sets.empty()) {
    say(err, "the credential sets came without secrets: they are asked for when a set is used, or given with "
             "credentials edit NAME --ask-secrets");
  }
  return status;
}

std::vector<std::string> conf_folders(const EnvLookup& env) {
  const std::optional<std::string> conf_path = env("SNMPCONFPATH");
  const std::optional<std::string> home = env("HOME");
  return devices::snmp_conf_folders(conf_path ? conf_path->c_str() : nullptr, home ? home->c_str() : nullptr);
}

// "credentials import-snmp-conf NAME [--host HOST]" and "devices
// import-snmp-conf HOST [--name NAME] [--credentials SET]".
int import_snmp_conf(const std::vector<std::string>& args, bool device, const EnvLookup& env, std::FILE* err) {
  const Words words = scan(args);
  if (!words.error.empty() || words.positional.size() != 1) {
    say(err, words.error.empty() ? std::string(device ? "devices import-snmp-conf takes one HOST"
                                                      : "credentials import-snmp-conf takes one NAME")
                                 : words.error);
    return kUsage;
  }
  const std::string host = device ? words.positional[0] : (words.value("--host") ? *words.value("--host") : "");
  devices::SnmpConf conf;
  std::string error;
  platform::keep_out_of_core_dumps();
  if (!devices::read_snmp_conf(conf_folders(env), host, conf, error)) {
    say(err, error);
    return kRefused;
  }
  if (conf.files.empty()) {
    say(err, "none of net-snmp's files could be read");
    return kRefused;
  }
  std::string set_name;
  if (!device) {
    set_name = words.positional[0];
  } else if (const std::string* given = words.value("--credentials")) {
    set_name = *given;
  } else {
    set_name = conf.host_credentials ? host + ".conf" : "snmp.conf";
  }
  const std::string device_name = device ? (words.value("--name") ? *words.value("--name") : host) : std::string();
  devices::ImportedConf imported;
  if (!devices::import_snmp_conf(conf, host, set_name, device_name, imported, error)) {
    say(err, error);
    return kRefused;
  }
  auto profiles = open_profiles(err, false);
  if (!profiles) return kRefused;
  const bool replace = words.has("--replace");
  const devices::CredentialSet* there = profiles->book().find_set(set_name);
  if (there != nullptr && !(*there == imported.set) && !replace) {
    say(err, "a credential set called " + set_name + " exists already and differs (--replace replaces it)");
    return kRefused;
  }
  devices::Change change = profiles->save_set(imported.set, there != nullptr ? set_name : std::string(), &imported.secrets);
  say_notices(err, change);
  if (!change.ok) {
    say(err, change.error);
    return kRefused;
  }
  if (!device) return 0;
  const bool device_there = profiles->book().find_device(device_name) != nullptr;
  if (device_there && !replace) {
    say(err, "a device called " + device_name + " exists already (--replace replaces it)");
    return kRefused;
  }
  return finish(err, profiles->save_device(imported.device, device_there ? device_name : std::string()));
}

bool was_given(const CommandLine& command, int control) {
  return std::find(command.given.begin(), command.given.end(), control) != command.given.end();
}

bool secret_control(int control) {
  return control == run::kCommunity || control == run::kAuthPassword || control == run::kPrivPassword;
}

int control_of(devices::SecretKind kind) {
  return kind == devices::SecretKind::community       ? run::kCommunity
         : kind == devices::SecretKind::auth_password ? run::kAuthPassword
                                                      : run::kPrivPassword;
}

// The set's secrets from the keyring, and those it lacks asked for on `in`
// (unless an option gives them). False after the reason went to `err`.
bool secrets_for(devices::Profiles& profiles, const devices::CredentialSet& set, const CommandLine& command,
                 std::FILE* in, std::FILE* err, devices::SetSecrets& secrets) {
  std::string why;
  secrets = profiles.secrets_of(set.name, why);
  if (!secrets.empty()) platform::keep_out_of_core_dumps();
  std::vector<devices::SecretKind> missing;
  for (devices::SecretKind kind : devices::missing_secrets(set, secrets)) {
    if (!was_given(command, control_of(kind))) missing.push_back(kind);
  }
  if (missing.empty()) return true;
  if (!why.empty()) say(err, devices::no_keyring_sentence(why));
  std::set<devices::SecretKind> given;
  for (const SecretSource& source : kSecretSources) {
    if (std::find(missing.begin(), missing.end(), source.kind) == missing.end()) given.insert(source.kind);
  }
  ask_missing(set, secrets, given, false, in, err);
  for (devices::SecretKind kind : missing) {
    if (devices::secret_of(secrets, kind).empty()) {
      say(err, "no " + devices::secret_label(kind) + " of credential set " + set.name + " was given");
      return false;
    }
  }
  return true;
}

}  // namespace

bool is_devices_command(const std::vector<std::string>& args) {
  return !args.empty() && (args[0] == "credentials" || args[0] == "devices");
}

int run_devices_command(const std::vector<std::string>& args, const EnvLookup& env, std::FILE* in, std::FILE* out,
                        std::FILE* err) {
  const bool sets = args[0] == "credentials";
  const std::string verb = args.size() > 1 ? args[1] : std::string();
  if (verb == "--help" || verb == "-h") return write_out(out, std::string(usage_text())) ? 0 : 1;
  if (sets) {
    if (verb == "add" || verb == "edit") return credentials_save(args, verb == "add", env, in, err);
    if (verb == "list") return credentials_list(args, out, err);
    if (verb == "remove") return remove_named(args, true, err);
    if (verb == "import-snmp-conf") return import_snmp_conf(args, false, env, err);
    say(err, "credentials takes add, edit, list, remove or import-snmp-conf");
    return kUsage;
  }
  if (verb == "add" || verb == "edit") return devices_save(args, verb == "add", err);
  if (verb == "list") return devices_list(args, out, err);
  if (verb == "remove") return remove_named(args, false, err);
  if (verb == "export") return devices_export(args, out, err);
  if (verb == "import") return devices_import(args, err);
  if (verb == "import-snmp-conf") return import_snmp_conf(args, true, env, err);
  say(err, "devices takes add, edit, list, remove, export, import or import-snmp-conf");
  return kUsage;
}

int apply_saved_settings(CommandLine& command, const EnvLookup& env, std::FILE* in, std::FILE* err) {
  if (command.action != CommandLine::Action::kRun && command.action != CommandLine::Action::kV3Tool) return 0;
  devices::Fields fields;
  const bool saved = !command.device.empty() || !command.credentials.empty();
  if (command.device.empty() && !command.no_snmp_conf && command.snapshot.empty()) {
    devices::SnmpConf conf;
    std::string error;
    if (!devices::read_snmp_conf(conf_folders(env), present::utf8_lone_surrogates_replaced(command.settings.address), conf, error)) {
      say(err, error);
      return kRefused;
    }
    fields = std::move(conf.fields);
  }
  if (saved) {
    auto profiles = open_profiles(err, true);
    if (!profiles) return kRefused;
    if (!command.device.empty()) {
      const devices::Device* device = profiles->book().find_device(command.device);
      if (device == nullptr) {
        say(err, "--device: there is no device called " + command.device);
        return kRefused;
      }
      const devices::CredentialSet* set =
          device->credentials.empty() || !command.credentials.empty() ? nullptr
                                                                       : profiles->book().find_set(device->credentials);
      devices::SetSecrets secrets;
      if (set != nullptr && !secrets_for(*profiles, *set, command, in, err, secrets)) return kRefused;
      fields.override_with(devices::fields_of(*device, set, secrets));
    }
    if (!command.credentials.empty()) {
      const devices::CredentialSet* set = profiles->book().find_set(command.credentials.front());
      if (set == nullptr) {
        say(err, "--credentials: there is no credential set called " + command.credentials.front());
        return kRefused;
      }
      devices::SetSecrets secrets;
      if (!secrets_for(*profiles, *set, command, in, err, secrets)) return kRefused;
      fields.override_with(devices::fields_of(*set, secrets));
    }
  }
  if (fields.retries) command.settings.retries = *fields.retries;
  for (const devices::Field& field : fields.values) {
    auto member = devices::settings_member(field.control);
    if (member == nullptr || was_given(command, field.control)) continue;
    std::optional<std::u16string> value = present::utf16_if_valid(field.value.text());
    if (!value || value->size() > kFieldLimit) {
      say(err, std::string(secret_control(field.control) ? "a secret" : "a value") +
                   " of the saved settings is not a field's text (valid UTF-8, at most 79 characters)");
      return kRefused;
    }
    if (secret_control(field.control) && !value->empty()) platform::keep_out_of_core_dumps();
    command.settings.*member = std::move(*value);
  }
  return 0;
}

bool add_credential_users(const CommandLine& command, std::vector<notify::ReceiverUser>& users, std::FILE* in,
                          std::FILE* err) {
  if (command.credentials.empty() && command.device.empty()) return true;
  auto profiles = open_profiles(err, true);
  if (!profiles) return false;
  std::vector<std::string> names = command.credentials;
  if (!command.device.empty()) {
    const devices::Device* device = profiles->book().find_device(command.device);
    if (device == nullptr || device->credentials.empty()) {
      say(err, "--device: " + (device == nullptr ? "there is no device called " + command.device
                                                 : "device " + command.device + " has no credential set"));
      return false;
    }
    names.push_back(device->credentials);
  }
  for (const std::string& name : names) {
    const devices::CredentialSet* set = profiles->book().find_set(name);
    if (set == nullptr || !set->is_v3()) {
      say(err, "--credentials: " + (set == nullptr ? "there is no credential set called " + name
                                                   : "credential set " + name + " is not SNMPv3"));
      return false;
    }
    devices::SetSecrets secrets;
    if (!secrets_for(*profiles, *set, CommandLine{}, in, err, secrets)) return false;
    std::string error;
    std::optional<notify::ReceiverUser> user =
        notify::make_user(set->user, set->auth_protocol, secrets.auth_password.text(), set->priv_protocol,
                          secrets.priv_password.text(), error);
    if (!user) {
      say(err, "credential set " + name + ": " + error);
      return false;
    }
    const bool twice = std::any_of(users.begin(), users.end(),
                                   [&](const notify::ReceiverUser& u) { return u.name() == user->name(); });
    if (twice) {
      say(err, "credential set " + name + ": user " + user->name() + " is given twice");
      return false;
    }
    users.push_back(std::move(*user));
  }
  return true;
}

std::optional<SavedSet> saved_set(const std::string& name, std::FILE* in, std::FILE* err) {
  auto profiles = open_profiles(err, true);
  if (!profiles) return std::nullopt;
  const devices::CredentialSet* set = profiles->book().find_set(name);
  if (set == nullptr) {
    say(err, "--credentials: there is no credential set called " + name);
    return std::nullopt;
  }
  SavedSet saved{*set, {}};
  if (!secrets_for(*profiles, *set, CommandLine{}, in, err, saved.secrets)) return std::nullopt;
  return saved;
}

std::optional<std::vector<std::string>> devices_in_group(const std::string& group, std::FILE* err) {
  auto profiles = open_profiles(err, true);
  if (!profiles) return std::nullopt;
  const std::string wanted = devices::normal_group(group);
  std::vector<std::string> names;
  for (const devices::Device& d : profiles->book().devices) {
    if (d.group == wanted || d.group.starts_with(wanted + "/")) names.push_back(d.name);
  }
  if (names.empty()) {
    say(err, "--devices: there is no saved device in the group " + wanted);
    return std::nullopt;
  }
  return names;
}

}  // namespace cli
