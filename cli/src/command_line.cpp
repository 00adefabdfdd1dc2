#include "cli/command_line.h"

#include <algorithm>
#include <array>
#include <type_traits>
#include <utility>

#include "cli/option_table.h"
#include "ops/run.h"
#include "ops/v3/usm_setup.h"
#include "platform/files.h"
#include "present/utf.h"
#include "run/controls.h"
#include "snmp/device_address.h"

namespace cli {

namespace {

constexpr std::string_view kUsageLines =
    "Usage: snmp-browser-cli [OPTIONS] ADDRESS [OID]\n"
    "       snmp-browser-cli [OPTIONS] --request Set ADDRESS OID TYPE VALUE...\n"
    "       snmp-browser-cli [OPTIONS] --snapshot FILE [OID]\n"
    "       snmp-browser-cli [OPTIONS] --watch SECONDS [--count N] [--csv]\n"
    "                        ADDRESS OID [OID ...]\n"
    "       snmp-browser-cli [MIB OPTIONS] --translate TEXT [TEXT...]\n"
    "       snmp-browser-cli [--all-changes] [--moving OID] --compare A B\n"
    "       snmp-browser-cli --listen [LISTEN OPTIONS] [MIB OPTIONS]\n"
    "       snmp-browser-cli [OPTIONS] --device NAME [OID]\n"
    "       snmp-browser-cli [OPTIONS] --check [--try-protocols] ADDRESS [OID]\n"
    "       snmp-browser-cli [OPTIONS] --change-password | --clone-user NAME\n"
    "                        [--clone-from FROM] | --delete-user NAME ADDRESS\n"
    "       snmp-browser-cli [OPTIONS] --check [--try-protocols] ADDRESS [OID]\n"
    "       snmp-browser-cli [OPTIONS] --change-password | --clone-user NAME\n"
    "                        [--clone-from FROM] | --delete-user NAME ADDRESS\n"
    "       snmp-browser-cli [OPTIONS] --send-trap|--send-inform NOTIFICATION\n"
    "                        [--index I] [OID TYPE VALUE ...] ADDRESS\n"
    "       snmp-browser-cli credentials add|edit|list|remove|import-snmp-conf ...\n"
    "       snmp-browser-cli devices add|edit|list|remove|export|import ...\n"
    "       snmp-browser-cli --discover TARGETS [--credentials NAME]... [--csv|--json]\n"
    "       snmp-browser-cli [OPTIONS] --devices GROUP [OID ...]\n"
    "       snmp-browser-cli [OPTIONS] ADDRESS ADDRESS... [OID ...]\n"
    "\n";

constexpr std::string_view kDescription =
    "Sends one SNMP request to the device at ADDRESS and prints the result lines as they arrive. ADDRESS is an IPv4 "
    "address (192.0.2.1), an IPv6 address (::1, 2001:db8::1, fe80::1%eth0) or a host name, with a port as "
    "192.0.2.1:1161, [2001:db8::1]:1161 or core-sw1:1161 (it wins over --port), after net-snmp's udp: (IPv4) or "
    "udp6: (IPv6) if you like. OID is an object identifier in dotted form (1.3.6.1.2.1.1.5.0 or .1.3.6.1.2.1.1.5.0) or an object's "
    "name: sysName.0, SNMPv2-MIB::sysName.0, ifOperStatus.3; a Walk may leave it out and then starts at the "
    "beginning of the MIB. An option's value follows it (--port 1161) or an equals sign (--port=1161); -- ends the "
    "options.";

constexpr std::string_view kFooter =
    "MIB modules are also read from the directories in MIBDIRS (colon-separated; a leading + adds them to the "
    "default list), else from ~/.snmp/mibs, /usr/share/snmp/mibs, /usr/share/snmp/mibs/iana and "
    "/usr/share/snmp/mibs/ietf.\n\n"
    "Every value but ADDRESS and OID holds at most 79 characters; ADDRESS takes a name of up to 253, OID up to 128 "
    "sub-identifiers.\n\n"
    "Ctrl+C stops the request as the window's Stop button does; a second Ctrl+C ends the program at once.";

constexpr std::array<ExitStatus, 6> kExitStatuses{{
    {0,
     "the run got the answer it asked for, or the first Ctrl+C stopped it; also --help, --version and a "
     "--translate of known texts; for --compare, the snapshots are the same"},
    {1, "the output (or the --save-snmprec file) could not be written; for --compare, the snapshots differ"},
    {2,
     "the settings were refused (the reasons go to standard error), the device's name has no address, an OID or name is not known, the OID of "
     "--table is not a table, a Set's value was refused, a MIB source or a snapshot cannot be read, or --listen "
     "cannot listen or read its users; nothing was sent"},
    {3,
     "the run ended without the answer it asked for: no answer, an error status, an SNMPv3 report, an answer "
     "without bindings, an exception for a Get, a walk ended by an error line, a Set the device refused, a table "
     "stopped at its limits, a notification that did not get through (an inform not acknowledged), the values "
     "of --values-from could not be read, a step of --check failed or a user's change was not made; its lines "
     "were printed as always"},
    {64, "usage error: an unknown option, a value missing or not accepted, a missing ADDRESS, too many arguments, a "
         "secret file that cannot be read"},
    {130, "a second Ctrl+C ended the program"},
}};

constexpr std::array<std::string_view, 3> kVersions{"v1", "v2c", "v3"};
constexpr std::array<std::string_view, 5> kRequestTypes{"Get", "GetNext", "GetBulk", "Walk", "Set"};
// net-snmp's TYPE letters of a Set, and "=" for the MIB's type.
constexpr std::string_view kSetTypes = "iucgtaosxdbU=";

// The groups of --help, as the manual's sections of options.
namespace group {
enum : std::size_t {
  kRequest,
  kSet,
  kSecurity,
  kAes,
  kV3Tools,
  kSecrets,
  kDevices,
  kMany,
  kNames,
  kTables,
  kSnapshots,
  kWatch,
  kNotifications,
  kSending,
  kJson,
  kOther,
};
}  // namespace group

std::vector<OptionGroup> groups() {
  return {
      {"Request", ""},
      {"Set", "one SetRequest with every OID TYPE VALUE given after ADDRESS; a VALUE that starts with - goes after --"},
      {"SNMPv3 security", ""},
      {"AES-192 and AES-256",
       "a 192- or 256-bit key needs more key than MD5 or SHA1 makes; agents lengthen it in one of two ways"},
      {"SNMPv3 check and users", "requests of their own as the --user; SNMPv3"},
      {"Secrets", "never taken from the command line; without these options they come from the environment "
                  "variables SNMP_COMMUNITY, SNMP_AUTH_PASSWORD and SNMP_PRIV_PASSWORD"},
      {"Saved devices", "in ~/.config/snmp-browser/devices.json, their secrets in the desktop's Secret Service"},
      {"Discovery and many devices", ""},
      {"Names", "the standard modules are known without any file"},
      {"Tables", ""},
      {"Snapshots", "files of what a device answered"},
      {"Watching values", ""},
      {"Notifications",
       "--listen receives traps and informs until Ctrl+C, printing each as a block: a line \"Notification TIME from "
       "SENDER VERSION KIND OID\", then its bindings; at the end the counts of refused messages"},
      {"Sending notifications",
       "sent to a manager's receiver at ADDRESS, port 162 unless --port says otherwise; NOTIFICATION is a "
       "NOTIFICATION-TYPE by name or OID, and its OBJECTS are the bindings after sysUpTime.0 and snmpTrapOID.0"},
      {"JSON output", "for scripts: JSON Lines (one object a line), that stream as the text does"},
      {"Other", ""},
  };
}

struct Secret {
  std::u16string run::RequestSettings::*field;
  const char* env_name;
  std::string_view file_option;
  int control;  // the window's field it stands for
};

constexpr std::array<Secret, 3> kSecrets{{
    {&run::RequestSettings::community, "SNMP_COMMUNITY", "--community-file", run::kCommunity},
    {&run::RequestSettings::auth_password, "SNMP_AUTH_PASSWORD", "--auth-password-file", run::kAuthPassword},
    {&run::RequestSettings::priv_password, "SNMP_PRIV_PASSWORD", "--priv-password-file", run::kPrivPassword},
}};

template <std::size_t N>
std::vector<std::string> listed(const std::array<std::string_view, N>& names) {
  return {names.begin(), names.end()};
}

// Decimal digits only, value within [low, high].
bool in_range(std::string_view value, long low, long high) {
  if (value.empty()) return false;
  long number = 0;
  for (char c : value) {
    if (c < '0' || c > '9') return false;
    number = number * 10 + (c - '0');
    if (number > high) return false;
  }
  return number >= low;
}

// What keeps the terminal's text from being a field value, or "": it must be
// valid UTF-8 of at most kFieldLimit units (unless `limited` is false: the
// OID, which validation judges whole). Never names the value.
std::string field_problem(std::string_view text, bool limited = true) {
  const auto value = present::utf16_if_valid(text);
  if (!value) return "not valid UTF-8";
  if (limited && value->size() > kFieldLimit) return "longer than 79 characters";
  return {};
}

// The terminal's text as a field value; the error names the source.
std::optional<std::u16string> field_value(std::string_view text, std::string_view source, std::string& error,
                                          bool limited = true) {
  if (std::string problem = field_problem(text, limited); !problem.empty()) {
    error = std::string(source) + ": " + problem;
    return std::nullopt;
  }
  return present::utf16_if_valid(text);
}

// Reads no further than a line the field could hold, so that a file without
// line ends (a device, a huge file) costs nothing; a longer line is refused.
// Never waits without end: a FIFO that no program writes gives up.
std::optional<std::string> first_line_of(const std::string& path) {
  constexpr std::size_t kMostBytes = 4 * kFieldLimit + 2;  // more is always over the limit
  std::string line, why;
  if (!platform::read_first_line(path, kMostBytes, line, why)) return std::nullopt;
  return line;
}

constexpr std::string_view kNotAccepted = "not an accepted value";

// The record's member for a window field.
std::u16string run::RequestSettings::*field_of(int control) {
  switch (control) {
    case run::kPort: return &run::RequestSettings::port;
    case run::kVersion: return &run::RequestSettings::version;
    case run::kRequestType: return &run::RequestSettings::request_type;
    case run::kTimeout: return &run::RequestSettings::timeout;
    case run::kContext: return &run::RequestSettings::context;
    case run::kAuthProtocol: return &run::RequestSettings::auth_protocol;
    case run::kAuthUser: return &run::RequestSettings::auth_user;
    default: return &run::RequestSettings::priv_protocol;
  }
}

// What the options gave, before the checks that look at several of them.
struct Given {
  run::RequestSettings settings;
  std::array<std::optional<std::string>, kSecrets.size()> secret_files;
  int table = 0, csv = 0, names = 0, units = 0, mib_warnings = 0, subtree = 0, redact = 0, all_changes = 0,
      force = 0, listen = 0, compare = 0, help = 0, version = 0, no_snmp_conf = 0, json = 0, fast = 0;
  long max_repetitions = 0;  // 0: not given
  long watch_seconds = 0;
  long count = 0;
  std::vector<std::string> mib_dirs, mib_files, moving;
  std::optional<std::string> translate;
  std::string save_snmprec, snapshot;
  std::optional<std::uint16_t> listen_port;
  std::optional<std::string> listen_address, trap_users, trap_communities;
  std::vector<std::string> devices, credentials;
  // --send-trap, --send-inform and what goes with them.
  std::vector<std::string> send_traps, send_informs;
  // --check, --change-password, --clone-user, --delete-user and what goes with them.
  V3ToolOptions tools;
  int check = 0, try_protocols = 0, change_password = 0, yes = 0;
  std::string send_index, agent_address, values_from;
  // The window's fields (run/controls.h) an option or a secret gave.
  std::vector<int> given;
  // ADDRESS, OID, a Set's triples, --compare's files, --translate's texts.
  std::vector<std::string> words;

  Given() {
    settings.port = u"161";
    settings.version = u"v2c";
    settings.request_type = u"Walk";
    settings.timeout = u"1";
    settings.auth_protocol = u"MD5";
    settings.priv_protocol = u"None";
  }
};

// Takes window field `control`: UTF-8 of at most 79 units that `accept` takes.
OptionTable::Take field(Given& g, int control, std::function<bool(std::string_view)> accept = nullptr) {
  return [&g, control, accept](const std::string& raw) -> std::string {
    if (std::string problem = field_problem(raw); !problem.empty()) return problem;
    if (accept && !accept(raw)) return std::string(kNotAccepted);
    g.settings.*field_of(control) = *present::utf16_if_valid(raw);
    g.given.push_back(control);
    return {};
  };
}

// A name of something saved: a field's text, not empty.
OptionTable::Take saved_name(std::vector<std::string>& target) {
  return [&target](const std::string& raw) -> std::string {
    if (std::string problem = field_problem(raw); !problem.empty()) return problem;
    if (raw.empty()) return std::string(kNotAccepted);
    target.push_back(raw);
    return {};
  };
}

template <std::size_t N>
std::function<bool(std::string_view)> one_of(const std::array<std::string_view, N>& names) {
  return [&names](std::string_view value) { return std::find(names.begin(), names.end(), value) != names.end(); };
}

std::function<bool(std::string_view)> between(long low, long high) {
  return [low, high](std::string_view value) { return in_range(value, low, high); };
}

// Takes a file or other text as typed, not empty: into a string, an
// optional one, or one more of a list.
template <typename Target>
OptionTable::Take text(Target& target) {
  return [&target](const std::string& raw) -> std::string {
    if (raw.empty()) return std::string(kNotAccepted);
    if constexpr (std::is_same_v<Target, std::vector<std::string>>) {
      target.push_back(raw);
    } else {
      target = raw;
    }
    return {};
  };
}

// Takes a whole number within [low, high].
OptionTable::Take number(long low, long high, std::function<void(long)> store) {
  return [low, high, store](const std::string& raw) -> std::string {
    if (std::string problem = field_problem(raw); !problem.empty()) return problem;
    if (!in_range(raw, low, high)) return std::string(kNotAccepted);
    store(std::stol(raw));
    return {};
  };
}

// Every option of the command line, once.
void define(OptionTable& o, Given& g) {
  o.value("--port", "N", group::kRequest, "UDP port of the device, 1 to 65535 (default 161)",
          field(g, run::kPort, between(1, 65535)));
  o.value("--snmp-version", "v1|v2c|v3", group::kRequest, "SNMP version (default v2c); v1 has no GetBulk",
          field(g, run::kVersion, one_of(kVersions)), Completion::kChoices, listed(kVersions));
  o.value("--request", "TYPE", group::kRequest, "Get, GetNext, GetBulk, Walk or Set (default Walk)",
          field(g, run::kRequestType, one_of(kRequestTypes)), Completion::kChoices, listed(kRequestTypes));
  o.flag("--subtree", group::kRequest,
         "a Walk ends at the first OID outside the start OID's subtree (default: on to the end of the MIB)",
         g.subtree);
  o.flag("--fast", group::kRequest,
         "a fast Walk: the same lines, read with several requests in flight and larger bulk sizes", g.fast);
  o.value("--max-repetitions", "N", group::kRequest,
          "what each GetBulk of a GetBulk or a Walk asks for, 1 to 10000 (default 10; where a fast Walk starts)",
          number(1, ops::kMaxRepetitionsLimit, [&g](long n) { g.max_repetitions = n; }));
  o.value("--timeout", "SECONDS", group::kRequest, "time-out in whole seconds, 1 to 200 (default 1)",
          field(g, run::kTimeout, between(1, 200)));
  o.value("--context", "TEXT", group::kRequest,
          "context: v2c sends TEXT@community, v3 sends TEXT as the contextName (default empty)",
          field(g, run::kContext));

  o.note(group::kSet, {"TYPE",
                "i INTEGER (a number or a label), u Unsigned32, c Counter32, g Gauge32, t TimeTicks, a IpAddress, o "
                "OBJECT IDENTIFIER (numbers or a name), s text, x hex bytes, d decimal bytes, b BITS (names or "
                "numbers), U Counter64, = the type the MIB gives"});
  o.flag("--force", group::kSet,
         "send values the MIB refuses (a read-only object, another type, a value outside its range or labels); "
         "without it they are refused, unsent",
         g.force);

  o.value("--user", "NAME", group::kSecurity, "SNMPv3 user name (default empty)", field(g, run::kAuthUser));
  o.value("--auth-protocol", "NAME", group::kSecurity,
          "MD5, SHA1, HMAC128SHA224, HMAC192SHA256, HMAC256SHA384, HMAC384SHA512 or None (noAuthNoPriv, no pass "
          "phrase) (default MD5)",
          field(g, run::kAuthProtocol, one_of(ops::kAuthProtocolNames)), Completion::kChoices,
          listed(ops::kAuthProtocolNames));
  o.value("--priv-protocol", "NAME", group::kSecurity,
          "None, DES, 3DES, IDEA, AES128, AES192, AES256, AES192B or AES256B (default None)",
          [take = field(g, run::kPrivProtocol, one_of(ops::kPrivProtocolNames))](const std::string& raw) {
            // Other names of the AES protocols (AES192C for AES192).
            for (const ops::ProtocolAlias& a : ops::kPrivProtocolAliases) {
              if (raw == a.alias) return take(std::string(a.name));
            }
            return take(raw);
          },
          Completion::kChoices, [] {
            std::vector<std::string> names = listed(ops::kPrivProtocolNames);
            for (const ops::ProtocolAlias& a : ops::kPrivProtocolAliases) names.emplace_back(a.alias);
            return names;
          }());
  o.note(group::kAes, {"AES192, AES256",
                       "lengthen the key as triple-DES does (Cisco's AES-192 and AES-256; net-snmp's AES-192-C and "
                       "AES-256-C); also named AES192C and AES256C"});
  o.note(group::kAes, {"AES192B, AES256B",
                       "lengthen it as the Blumenthal draft does (net-snmp's AES-192 and AES-256); with SHA-256 and "
                       "longer hashes both give the same key; --check --try-protocols tells which one a device has"});

  o.flag("--check", group::kV3Tools,
         "say step by step what is wrong with the device's SNMPv3 set-up for the user (reachability, engine, user, "
         "authentication, privacy, time window, security level, context, access to sysUpTime.0 and OID), then a "
         "summary; exit status 0 when every step passes, 3 when one fails",
         g.check);
  o.flag("--try-protocols", group::kV3Tools,
         "with --check: try the other protocols with the same pass phrases, once each, to name the right one",
         g.try_protocols);
  o.flag("--change-password", group::kV3Tools,
         "change the user's own pass phrases on the device (KeyChange over authPriv, both in one request), then "
         "check them with a Get; the new ones from SNMP_NEW_AUTH_PASSWORD and SNMP_NEW_PRIV_PASSWORD, the files "
         "below, or typed twice on the terminal",
         g.change_password);
  o.value("--new-auth-password-file", "FILE", group::kV3Tools, "the new authentication pass phrase from the first "
          "line of FILE", text(g.tools.new_auth_file), Completion::kFile);
  o.value("--new-priv-password-file", "FILE", group::kV3Tools, "the new privacy pass phrase from the first line of "
          "FILE", text(g.tools.new_priv_file), Completion::kFile);
  o.value("--clone-user", "NAME", group::kV3Tools,
          "make user NAME as a clone of --clone-from FROM (default: the --user; then new pass phrases as for "
          "--change-password may be given to the clone)",
          text(g.tools.clone_user));
  o.value("--clone-from", "FROM", group::kV3Tools, "with --clone-user: the user cloned", text(g.tools.clone_from));
  o.value("--delete-user", "NAME", group::kV3Tools, "delete user NAME on the device", text(g.tools.delete_user));
  o.flag("--yes", group::kV3Tools, "clone or delete without asking on the terminal", g.yes);

  const char* const secret_help[] = {"take the community from the first line of FILE",
                                     "take the authentication pass phrase from FILE",
                                     "take the privacy pass phrase from FILE"};
  for (std::size_t k = 0; k < kSecrets.size(); ++k) {
    o.value(std::string(kSecrets[k].file_option), "FILE", group::kSecrets, secret_help[k],
            [&g, k](const std::string& raw) {
              g.secret_files[k] = raw;
              g.given.push_back(kSecrets[k].control);
              return std::string();
            },
            Completion::kFile);
  }

  o.repeatable("--device", "NAME", group::kDevices,
               "the saved device NAME in place of ADDRESS: its address, port, version, credentials, time-out and "
               "retries; an option given beside it wins",
               saved_name(g.devices), Completion::kListedBy, {"devices list"});
  o.repeatable("--credentials", "NAME", group::kDevices,
               "the saved credential set NAME (with --listen: an SNMPv3 user of the receiver, repeatable)",
               saved_name(g.credentials), Completion::kListedBy, {"credentials list"});
  o.flag("--no-snmp-conf", group::kDevices,
         "leave net-snmp's snmp.conf and hosts/HOST.conf unread (read without --device: defVersion, defCommunity, "
         "defSecurityName, defSecurityLevel, defAuthType, defPrivType, defAuthPassphrase, defPrivPassphrase, "
         "defContext, defaultPort)",
         g.no_snmp_conf);

  // Read by their own commands (cli/discover_cli.h, cli/many_cli.h) before
  // these definitions; defined here for --help and the completion.
  o.value("--discover", "TARGETS", group::kMany,
          "find the agents: CIDR ranges, 192.0.2.10-20, IPv6 up to /120, host names, @FILE; with --credentials "
          "NAME (repeatable), --rate N (200 a second, at most 5000), --timeout, --retries, --port, --snmp-version "
          "v1 (SNMPv1 too), --insist (more than a /16), --no-names, --no-v3, --csv or --json",
          [](const std::string&) { return std::string("goes first, with its own options"); });
  o.value("--devices", "GROUP", group::kMany,
          "ask the saved devices of GROUP (or several ADDRESS arguments before the OIDs); lines are prefixed "
          "\"NAME: \", --json gives objects with \"device\"; exit status 3 when some did not answer",
          [](const std::string&) { return std::string("goes with many devices"); });
  o.value("--at-once", "N", group::kMany, "with many devices: at most N at a time (default 16)",
          [](const std::string&) { return std::string("goes with many devices"); });

  o.repeatable("--mib-dir", "DIR", group::kNames, "also read every MIB module in DIR (repeatable)", text(g.mib_dirs),
               Completion::kDirectory);
  o.repeatable("--mib-file", "FILE", group::kNames, "also read the MIB module in FILE (repeatable)", text(g.mib_files),
               Completion::kFile);
  o.flag("--mib-warnings", group::kNames, "also report problems of the modules found in the default directories",
         g.mib_warnings);
  o.flag("--names", group::kNames, "print each result line as MODULE::name.index and its value as the MIB describes it",
         g.names);
  o.flag("--units", group::kNames, "with --names, add each object's UNITS to its value", g.units);
  o.value("--translate", "TEXT...", group::kNames,
          "print the other form of each name or OID, one line each, and exit; TEXT - reads them from standard input",
          text(g.translate));

  o.flag("--table", group::kTables,
         "walk the table, table entry or column that OID names and print it as rows and columns (a header of column "
         "names, one row per index) instead of the lines; errors go to standard error; an OID no MIB names is a "
         "table with columns by number",
         g.table);
  o.flag("--csv", group::kTables, "with --table: print the table as CSV (RFC 4180); with --watch: print time,oid,value,rate rows",
         g.csv);

  o.value("--save-snmprec", "FILE", group::kSnapshots,
          "with a Walk: also save the walk's objects, typed, in FILE as snmpsim's .snmprec (never a community or pass "
          "phrase)",
          text(g.save_snmprec), Completion::kFile);
  o.flag("--redact", group::kSnapshots,
         "with --save-snmprec: replace sysContact, sysLocation, sysName and every IpAddress and InetAddress value "
         "with placeholders",
         g.redact);
  o.value("--snapshot", "FILE", group::kSnapshots,
          "in place of ADDRESS: answer from FILE (.snmprec, snmpwalk -On output or saved result lines) as the device "
          "would; the header names 127.0.0.1, where the file is served for the run",
          text(g.snapshot), Completion::kFile);
  o.flag("--compare", group::kSnapshots,
         "print what differs between snapshots A and B: \"- OID  Value = ...\" only in A, \"+ ...\" only in B, \"~ "
         "OID  Value = OLD -> NEW\" changed; exit status 0 same, 1 different, 2 a file unreadable",
         g.compare, "A B", Completion::kFile);
  o.flag("--all-changes", group::kSnapshots,
         "with --compare: also the values that always move (sysUpTime, Counter32, Counter64, TimeTicks)",
         g.all_changes);
  o.repeatable("--moving", "OID", group::kSnapshots, "with --compare: count OID's values among those (repeatable)",
               text(g.moving));

  o.value("--watch", "SECONDS", group::kWatch,
          "Get the OIDs every SECONDS (1 to 3600) and print one line per object per sample as it arrives: the value, "
          "and for counters the rate per second over the real time between answers (\"-\" for the first sample and "
          "after a gap); an OID naming a table column watches each of its rows",
          number(1, 3600, [&g](long n) { g.watch_seconds = n; }));
  o.value("--count", "N", group::kWatch, "with --watch: stop after N samples (default: at Ctrl+C)",
          number(1, 1'000'000'000, [&g](long n) { g.count = n; }));

  o.flag("--listen", group::kNotifications, "receive notifications instead of sending a request", g.listen);
  o.value("--listen-port", "N", group::kNotifications, "UDP port to listen on, 1 to 65535 (default 162)",
          number(1, 65535, [&g](long n) { g.listen_port = static_cast<std::uint16_t>(n); }));
  o.value("--listen-address", "A", group::kNotifications, "IPv4 or IPv6 address to listen on (default 0.0.0.0, all IPv4; :: all IPv6, and IPv4 where the system lets one "
          "socket take both; ::1 this host only)",
          [&g](const std::string& raw) -> std::string {
            const snmp::ParsedAddress parsed = snmp::parse_device_address(raw);
            if (!parsed.ok() || parsed.address->kind != snmp::DeviceAddress::Kind::ip || parsed.address->port ||
                !parsed.address->transport.empty())
              return "not an IPv4 or IPv6 address";
            g.listen_address = raw;
            return {};
          });
  o.value("--trap-users", "FILE", group::kNotifications,
          "SNMPv3 users, one a line: USER AUTH-PROTOCOL AUTH-PASS PRIV-PROTOCOL PRIV-PASS (None where there is none); "
          "FILE must not be readable by others",
          text(g.trap_users), Completion::kFile);
  o.value("--trap-communities", "FILE", group::kNotifications,
          "take SNMPv1/v2c notifications of these communities only, one a line (default: every community); FILE "
          "must not be readable by others",
          text(g.trap_communities), Completion::kFile);

  o.repeatable("--send-trap", "NOTIFICATION", group::kSending,
               "send NOTIFICATION as a trap; with --snmp-version v1 as an SNMPv1 Trap-PDU (RFC 3584); an SNMPv3 trap "
               "comes from our own engine ID, which the header line shows",
               text(g.send_traps));
  o.repeatable("--send-inform", "NOTIFICATION", group::kSending,
               "send it as an inform and wait for its acknowledgement (the time-out, once per retry)",
               text(g.send_informs));
  o.value("--index", "I", group::kSending,
          "the index of the objects that are table columns (linkDown --index 3: ifIndex.3 = 3, ifAdminStatus.3, "
          "ifOperStatus.3)",
          [&g](const std::string& raw) -> std::string {
            if (raw.empty()) return std::string(kNotAccepted);
            if (std::string problem = field_problem(raw, false); !problem.empty()) return problem;
            g.send_index = raw;
            return {};
          });
  o.note(group::kSending, {"OID TYPE VALUE",
                           "a value for one of the objects, or a binding more, typed and checked as a Set's; "
                           "sysUpTime.0 is this program's uptime unless given"});
  o.value("--values-from", "DEVICE", group::kSending,
          "read the values not given from the saved device DEVICE (or from an IP ADDRESS[:PORT], or "
          "udp:NAME[:PORT], with the notification's credentials) with one Get",
          [&g](const std::string& raw) -> std::string {
            if (raw.empty()) return std::string(kNotAccepted);
            if (std::string problem = field_problem(raw); !problem.empty()) return problem;
            g.values_from = raw;
            return {};
          });
  o.value("--agent-address", "A", group::kSending,
          "an SNMPv1 trap's agent address (default: the address this host sends from)",
          [&g](const std::string& raw) -> std::string {
            if (raw.empty()) return std::string(kNotAccepted);
            if (std::string problem = field_problem(raw); !problem.empty()) return problem;
            g.agent_address = raw;
            return {};
          });

  o.flag("--json", group::kJson,
         "print JSON Lines instead of text: one object a line, its \"kind\" saying what it is; a request prints "
         "its header, one binding each (oid, name with --names, type, value, hex for bytes that are not text), its "
         "errors and its end; --table one row each, --watch one sample each, --listen one notification each, "
         "--compare one difference each, --translate one translation each, --send-trap and --send-inform each line as "
         "an object of its kind",
         g.json);
  o.flag("--version", group::kOther, "print the program name and version and exit", g.version);
  o.flag("-h,--help", group::kOther, "print this help and exit", g.help);

  o.words(g.words);

  o.verbs_title(
      "Saved devices and credential sets (in ~/.config/snmp-browser/devices.json, their secrets in the desktop's "
      "Secret Service; each secret from its file option, SNMP_COMMUNITY, SNMP_AUTH_PASSWORD, SNMP_PRIV_PASSWORD or "
      "asked for on the terminal without echo)");
  const std::vector<std::string> set_options{"--snmp-version V", "--user U",     "--auth-protocol P",
                                             "--priv-protocol P", "--context C",  "--community-file F",
                                             "--auth-password-file F", "--priv-password-file F"};
  const std::vector<std::string> device_options{"--port N",      "--credentials SET", "--timeout S", "--retries N",
                                                "--group G",     "--snmp-version V",  "--notes TEXT"};
  const auto with = [](std::vector<std::string> a, std::initializer_list<std::string> b) {
    a.insert(a.end(), b);
    return a;
  };
  o.verb({"credentials", "add", "NAME", set_options, {}, "save a credential set"});
  o.verb({"credentials", "edit", "NAME", with(set_options, {"--name NEW"}), {"--ask-secrets"},
          "change it (--name renames it; --ask-secrets asks for its secrets again)"});
  o.verb({"credentials", "list", "", {}, {"--json"}, "list the credential sets"});
  o.verb({"credentials", "remove", "NAME", {}, {}, "remove it and its secrets (refused while a device uses it)"});
  o.verb({"credentials", "import-snmp-conf", "NAME", {"--host H"}, {"--replace"},
          "save what net-snmp's files give (for HOST) as the set NAME"});
  o.verb({"devices", "add", "NAME ADDRESS", device_options, {}, "save a device"});
  o.verb({"devices", "edit", "NAME", with(device_options, {"--name NEW", "--address A"}), {},
          "change it (--name renames it)"});
  o.verb({"devices", "list", "", {}, {"--json"}, "list the devices"});
  o.verb({"devices", "remove", "NAME", {}, {}, "remove it"});
  o.verb({"devices", "export", "[FILE]", {}, {}, "write the devices and sets, without secrets, to FILE or standard output"});
  o.verb({"devices", "import", "FILE", {}, {"--replace"}, "add those of FILE (--replace: also over those of the same name)"});
  o.verb({"devices", "import-snmp-conf", "HOST", {"--name NAME", "--credentials SET"}, {"--replace"},
          "save HOST as net-snmp's files describe it"});
}

// The table of every definition, made once.
struct Definitions {
  Given unused;
  OptionTable table{groups()};
  Definitions() { define(table, unused); }
};

const Definitions& definitions() {
  static const Definitions d;
  return d;
}

std::string make_usage_text() {
  const OptionTable& table = definitions().table;
  std::string out(kUsageLines);
  for (const std::string& line : wrap(kDescription, 79)) out += line + '\n';
  out += '\n';
  out += table.help_text();
  out += '\n';
  for (const std::string& line : wrap(kFooter, 79)) out += line + '\n';
  out += "\nExit status:\n";
  for (const ExitStatus& status : kExitStatuses) {
    std::string left = "  " + std::to_string(status.code);
    for (const std::string& line : wrap(status.meaning, 79 - 7)) {
      left.resize(7, ' ');
      out += left + line + '\n';
      left.clear();
    }
  }
  return out;
}

// Starts from a fresh CommandLine, so a refused command line carries its action and message and
// none of the values parsed before the error.
CommandLine usage_error(std::string error) {
  CommandLine result;
  result.action = CommandLine::Action::kUsageError;
  result.error = std::move(error);
  return result;
}

// --help, then --version, win over everything else before "--".
std::optional<CommandLine::Action> asked_for_help(const std::vector<std::string>& args) {
  std::optional<CommandLine::Action> asked;
  for (const auto& arg : args) {
    if (arg == "--") break;
    if (arg == "--help" || arg == "-h") return CommandLine::Action::kHelp;
    if (arg == "--version") asked = CommandLine::Action::kVersion;
  }
  return asked;
}

// The checks that look at several options together, and what the words are.
CommandLine check(Given& g, const OptionTable& o, const EnvLookup& env) {
  std::string error;
  std::vector<std::string>& positional = g.words;
  run::RequestSettings& s = g.settings;
  const bool translate = g.translate.has_value();
  if (g.devices.size() > 1) return usage_error("--device is given twice");
  std::string device = g.devices.empty() ? std::string() : g.devices.front();

  if (g.units && !g.names) return usage_error("--units goes with --names");
  if (g.json && g.csv) return usage_error("--json and --csv do not go together");
  if (g.json && g.units) return usage_error("--units is for the result lines: --json gives each value as it is");
  if (g.units && (g.listen || g.table || g.watch_seconds > 0 || translate))
    return usage_error("--units is for the result lines of a request: not with --listen, --table, --watch or --translate");
  CommandLine::Send send;
  if (g.send_traps.size() + g.send_informs.size() > 1) return usage_error("one notification is sent at a time");
  send.inform = !g.send_informs.empty();
  if (!g.send_traps.empty()) send.notification = g.send_traps.front();
  if (send.inform) send.notification = g.send_informs.front();
  send.index = g.send_index;
  send.agent_address = g.agent_address;
  send.values_from = g.values_from;
  if (!send.notification.empty() && (g.listen || translate || g.compare > 0))
    return usage_error("--send-trap and --send-inform do not go with --listen, --translate or --compare");
  if (g.listen) {
    // No request is sent, so ADDRESS, OID, --table, --csv and --translate have no place beside it.
    if (!positional.empty()) return usage_error("--listen takes no ADDRESS or OID");
    if (g.table || g.csv || translate)
      return usage_error("--listen cannot be combined with --table, --csv or --translate");
    CommandLine result;
    result.action = CommandLine::Action::kListen;
    if (g.listen_port) result.listen_port = *g.listen_port;
    if (g.listen_address) result.listen_address = *g.listen_address;
    if (g.trap_users) result.trap_users = *g.trap_users;
    if (g.trap_communities) result.trap_communities = *g.trap_communities;
    result.mib_dirs = std::move(g.mib_dirs);
    result.mib_files = std::move(g.mib_files);
    result.names = g.names;
    result.json = g.json;
    result.mib_warnings = g.mib_warnings;
    result.device = std::move(device);
    result.credentials = std::move(g.credentials);
    return result;
  }
  if (g.listen_port || g.listen_address || g.trap_users || g.trap_communities) {
    return usage_error("--listen-port, --listen-address, --trap-users and --trap-communities need --listen");
  }
  if (translate) {
    // Every word is one more TEXT.
    CommandLine result;
    result.action = CommandLine::Action::kTranslate;
    result.translate.push_back(std::move(*g.translate));
    for (std::string& p : positional) result.translate.push_back(std::move(p));
    result.json = g.json;
    result.mib_dirs = std::move(g.mib_dirs);
    result.mib_files = std::move(g.mib_files);
    result.mib_warnings = g.mib_warnings;
    return result;
  }
  if (g.compare > 0) {
    // The two files are words of their own, with other options among them or not.
    if (g.compare > 1 || positional.size() < 2) return usage_error("--compare needs two files, A and B");
    if (positional.size() > 2) return usage_error("--compare takes no ADDRESS or OID");
    CommandLine result;
    result.action = CommandLine::Action::kCompare;
    result.compare = std::move(positional);
    result.all_changes = g.all_changes;
    result.moving = std::move(g.moving);
    result.json = g.json;
    result.mib_dirs = std::move(g.mib_dirs);
    result.mib_files = std::move(g.mib_files);
    result.mib_warnings = g.mib_warnings;
    return result;
  }
  if (g.all_changes || !g.moving.empty()) return usage_error("--all-changes and --moving go with --compare");
  if (g.redact && g.save_snmprec.empty()) return usage_error("--redact needs --save-snmprec");
  if (!device.empty() && !g.snapshot.empty()) return usage_error("--device and --snapshot do not go together");
  if (g.credentials.size() > 1) return usage_error("--credentials is given twice (more than one goes with --listen)");
  const bool sending = !send.notification.empty();
  if (!sending && (!send.index.empty() || !send.agent_address.empty() || !send.values_from.empty()))
    return usage_error("--index, --agent-address and --values-from go with --send-trap or --send-inform");
  if (sending) {
    const bool request_given = std::find(g.given.begin(), g.given.end(), run::kRequestType) != g.given.end();
    if (request_given || g.table || g.csv || g.watch_seconds > 0 || !g.save_snmprec.empty() || !g.snapshot.empty() ||
        g.subtree)
      return usage_error("--send-trap and --send-inform send a notification: not with --request, --table, --csv, "
                         "--watch, --snapshot, --save-snmprec or --subtree");
    // A receiver's port unless one is given.
    if (std::find(g.given.begin(), g.given.end(), run::kPort) == g.given.end()) s.port = u"162";
    // [OID TYPE VALUE ...] ADDRESS: the address goes first, as a Set's does.
    if (device.empty()) {
      if (positional.empty()) return usage_error("ADDRESS is missing");
      std::rotate(positional.begin(), positional.end() - 1, positional.end());
    }
  }
  // With --snapshot the file stands where the address would, and so does --device.
  const std::size_t first_oid = g.snapshot.empty() && device.empty() ? 1 : 0;
  if (positional.size() < first_oid) return usage_error("ADDRESS is missing");
  const bool set = s.request_type == u"Set" && !sending;
  std::vector<CommandLine::SetArgument> set_arguments;
  if (set || sending) {
    // OID TYPE VALUE, once or more (a notification's are optional).
    const std::size_t count = positional.size() - first_oid;
    if (sending && count % 3 != 0)
      return usage_error("--send-trap and --send-inform take OID TYPE VALUE before ADDRESS, in threes");
    if (set && (count == 0 || count % 3 != 0)) return usage_error("--request Set needs OID TYPE VALUE, once or more");
    for (std::size_t i = first_oid; i < positional.size(); i += 3) {
      for (std::size_t k = i; k < i + 3; ++k) {
        if (!field_value(positional[k], k == i ? "OID" : k == i + 1 ? "TYPE" : "VALUE", error, false))
          return usage_error(error);
      }
      const std::string& type = positional[i + 1];
      if (type.size() != 1 || kSetTypes.find(type[0]) == std::string_view::npos)
        return usage_error("TYPE " + type + ": not one of i u c g t a o s x d b U =");
      set_arguments.push_back({positional[i], type, positional[i + 2]});
    }
    // The first OID stands for a Set's OID; a notification has none.
    positional.resize(sending ? first_oid : first_oid + 1);
  }
  if (g.force && !set && !sending) return usage_error("--force goes with --request Set or a notification");
  if (positional.size() > first_oid + 1 && g.watch_seconds == 0) return usage_error("too many arguments");
  std::vector<std::u16string> watch_oids;
  for (std::size_t k = first_oid; g.watch_seconds > 0 && k < positional.size(); ++k) {
    auto oid = field_value(positional[k], "OID", error, false);
    if (!oid) return usage_error(error);
    watch_oids.push_back(std::move(*oid));
  }
  if (first_oid == 1) {
    // Taken whole, as the OID is: a name may be longer than a field.
    auto address = field_value(positional[0], "ADDRESS", error, false);
    if (!address) return usage_error(error);
    s.address = std::move(*address);
  }
  if (!watch_oids.empty()) {
    // Validated as a Get of the first: the others get the same checks when the watch starts.
    s.oid = watch_oids.front();
    s.request_type = u"Get";
  } else if (positional.size() == first_oid + 1) {
    auto oid = field_value(positional[first_oid], "OID", error, false);
    if (!oid) return usage_error(error);
    s.oid = std::move(*oid);
  }

  for (std::size_t k = 0; k < kSecrets.size(); ++k) {
    const Secret& secret = kSecrets[k];
    std::optional<std::string> raw;
    std::string source;
    if (g.secret_files[k]) {
      raw = first_line_of(*g.secret_files[k]);
      source = std::string(secret.file_option);
      if (!raw) return usage_error(source + ": cannot read " + *g.secret_files[k]);
    } else {
      raw = env(secret.env_name);
      source = secret.env_name;
    }
    if (!raw) continue;
    auto value = field_value(*raw, source, error);
    if (!value) return usage_error(error);
    s.*(secret.field) = std::move(*value);
    if (!g.secret_files[k]) g.given.push_back(secret.control);
  }

  g.tools.check = g.check > 0;
  g.tools.try_protocols = g.try_protocols > 0;
  g.tools.change_password = g.change_password > 0;
  g.tools.yes = g.yes > 0;
  g.tools.version_given = o.given("--snmp-version");
  if (g.tools.any()) {
    // The SNMPv3 tools send requests of their own (cli/v3_tools.h).
    CommandLine result;
    result.settings = std::move(s);
    result.v3_tools = std::move(g.tools);
    result.mib_dirs = std::move(g.mib_dirs);
    result.mib_files = std::move(g.mib_files);
    result.mib_warnings = g.mib_warnings;
    result.device = std::move(device);
    result.credentials = std::move(g.credentials);
    result.no_snmp_conf = g.no_snmp_conf;
    result.given = std::move(g.given);
    const std::pair<bool, const char*> others[] = {
        {g.table > 0, "--table"},         {g.csv > 0, "--csv"},
        {g.watch_seconds > 0, "--watch"}, {!g.snapshot.empty(), "--snapshot"},
        {!g.save_snmprec.empty(), "--save-snmprec"}, {g.subtree > 0, "--subtree"},
        {g.names > 0, "--names"},         {set, "--request Set"},
        {sending, send.inform ? "--send-inform" : "--send-trap"}, {g.json > 0, "--json"}};
    std::string other;
    for (const auto& [given, option] : others)
      if (given && other.empty()) other = option;
    if (const auto problem = finish_v3_tool_command(result, other, env)) return usage_error(*problem);
    return result;
  }
  const bool watch = g.watch_seconds > 0;
  if (g.csv && !g.table && !watch) return usage_error("--csv needs --table or --watch");
  if (g.count > 0 && !watch) return usage_error("--count needs --watch");
  if (watch && g.table) return usage_error("--watch and --table do not go together");
  if (watch && !g.snapshot.empty()) return usage_error("--watch and --snapshot do not go together");
  if (watch && watch_oids.empty()) return usage_error("--watch needs ADDRESS and at least one OID");
  if (watch && set) return usage_error("--watch reads values: --request Set does not apply");
  if (g.table && s.request_type != u"Walk") return usage_error("--table walks: --request must be Walk");
  if (g.table && s.oid.empty()) return usage_error("--table needs the OID of a table, table entry or column");
  if (!g.save_snmprec.empty() && s.request_type != u"Walk")
    return usage_error("--save-snmprec saves a walk: --request must be Walk");
  if (!g.snapshot.empty() && s.version != u"v2c")
    return usage_error("--snapshot serves SNMPv2c: --snmp-version must be v2c");
  if (!g.snapshot.empty() && set) return usage_error("--snapshot serves what was read: --request Set does not apply");
  if (!g.snapshot.empty()) {
    // Where a device is reached.
    for (const char* name : {"--port", "--context"}) {
      if (o.given(name)) return usage_error(std::string("--snapshot serves the file itself: ") + name + " does not apply");
    }
  }
  if (g.subtree && s.request_type != u"Walk") return usage_error("--subtree is for a Walk: --request must be Walk");
  if (g.fast && (s.request_type != u"Walk" || g.table || watch))
    return usage_error("--fast is for a Walk's lines: --request must be Walk, without --table or --watch");
  if (g.max_repetitions > 0 && ((s.request_type != u"Walk" && s.request_type != u"GetBulk") || g.table || watch))
    return usage_error("--max-repetitions is for a GetBulk or a Walk: not with --table or --watch");
  if (g.max_repetitions > 0 && s.version == u"v1") return usage_error("--max-repetitions: SNMPv1 has no GetBulk");

  CommandLine result;
  result.action = CommandLine::Action::kRun;
  result.settings = std::move(s);
  result.table = g.table;
  result.csv = g.csv;
  result.json = g.json;
  result.watch_seconds = static_cast<int>(g.watch_seconds);
  result.count = g.count;
  result.watch_oids = std::move(watch_oids);
  result.mib_dirs = std::move(g.mib_dirs);
  result.mib_files = std::move(g.mib_files);
  result.names = g.names;
  result.units = g.units;
  result.mib_warnings = g.mib_warnings;
  result.save_snmprec = std::move(g.save_snmprec);
  result.redact = g.redact;
  result.snapshot = std::move(g.snapshot);
  result.subtree = g.subtree;
  result.fast = g.fast;
  if (g.max_repetitions > 0) result.max_repetitions = static_cast<int>(g.max_repetitions);
  result.set_arguments = std::move(set_arguments);
  result.force = g.force;
  result.device = std::move(device);
  result.credentials = std::move(g.credentials);
  result.no_snmp_conf = g.no_snmp_conf;
  result.given = std::move(g.given);
  result.send = std::move(send);
  return result;
}

}  // namespace

std::string_view usage_text() {
  static const std::string text = make_usage_text();
  return text;
}

std::string completion_script() { return definitions().table.bash_completion("snmp-browser-cli"); }

VerbWords parse_verb_words(const std::vector<std::string>& args) {
  const Verb* verb = args.size() < 2 ? nullptr : definitions().table.find_verb(args[0], args[1]);
  if (verb == nullptr) throw UsageError(args.empty() ? "no command" : args[0] + ": no such command");
  return OptionTable::parse_verb(*verb, std::vector<std::string>(args.begin() + 2, args.end()));
}

std::span<const ExitStatus> exit_statuses() { return kExitStatuses; }

std::vector<std::string> help_groups() {
  std::vector<std::string> titles;
  for (const OptionGroup& g : groups()) titles.push_back(g.title);
  return titles;
}

// BROWSER_VERSION has to be a macro that expands to a string literal, because the text is put
// together by joining adjacent literals.
std::string_view version_text() { return "snmp-browser-cli " BROWSER_VERSION "\n"; }

CommandLine parse_command_line(const std::vector<std::string>& args, const EnvLookup& env) {
  if (const auto asked = asked_for_help(args)) {
    CommandLine result;
    result.action = *asked;
    return result;
  }
  Given given;
  OptionTable table(groups());
  define(table, given);
  try {
    table.parse(args);
  } catch (const UsageError& e) {
    return usage_error(e.what());
  }
  return check(given, table, env);
}

}  // namespace cli
