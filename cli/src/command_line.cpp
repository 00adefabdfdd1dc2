#include "cli/command_line.h"

#include "ops/run.h"


#include <algorithm>
#include <array>
#include <utility>

#include "cli/text.h"
#include "platform/files.h"
#include "ops/v3/usm_setup.h"
#include "run/controls.h"
#include "snmp/device_address.h"

namespace cli {

namespace {

constexpr std::string_view kUsage =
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
    "       snmp-browser-cli [OPTIONS] --send-trap|--send-inform NOTIFICATION\n"
    "                        [--index I] [OID TYPE VALUE ...] ADDRESS\n"
    "       snmp-browser-cli credentials add|edit|list|remove|import-snmp-conf ...\n"
    "       snmp-browser-cli devices add|edit|list|remove|export|import ...\n"
    "       snmp-browser-cli --discover TARGETS [--credentials NAME]... [--csv|--json]\n"
    "       snmp-browser-cli [OPTIONS] --devices GROUP [OID ...]\n"
    "       snmp-browser-cli [OPTIONS] ADDRESS ADDRESS... [OID ...]\n"
    "\n"
    "Sends one SNMP request to the device at ADDRESS and prints the result lines as\n"
    "they arrive. ADDRESS is an IPv4 address (192.0.2.1), an IPv6 address (::1,\n"
    "2001:db8::1, fe80::1%eth0) or a host name, with a port as 192.0.2.1:1161,\n"
    "[2001:db8::1]:1161 or core-sw1:1161 (it wins over --port), after net-snmp's\n"
    "udp: (IPv4) or udp6: (IPv6) if you like. OID is an object identifier in dotted\n"
    "form (1.3.6.1.2.1.1.5.0 or .1.3.6.1.2.1.1.5.0) or an object's name: sysName.0,\n"
    "SNMPv2-MIB::sysName.0, ifOperStatus.3; a Walk may leave it out and then\n"
    "starts at the beginning of the MIB.\n"
    "\n"
    "Options:\n"
    "  --port N                   UDP port of the device, 1 to 65535 (default 161)\n"
    "  --snmp-version v1|v2c|v3   SNMP version (default v2c); v1 has no GetBulk\n"
    "  --request TYPE             Get, GetNext, GetBulk, Walk or Set (default Walk)\n"
    "  --timeout SECONDS          time-out in whole seconds, 1 to 200 (default 1)\n"
    "  --context TEXT             context: v2c sends TEXT@community, v3 sends TEXT\n"
    "                             as the contextName (default empty)\n"
    "  --auth-protocol NAME       MD5, SHA1, HMAC128SHA224, HMAC192SHA256,\n"
    "                             HMAC256SHA384, HMAC384SHA512 or None (default MD5)\n"
    "  --user NAME                SNMPv3 user name (default empty)\n"
    "  --priv-protocol NAME       None, DES, 3DES, IDEA, AES128, AES192, AES256,\n"
    "                             AES192B or AES256B (default None); AES192 and\n"
    "                             AES256 (also named AES192C and AES256C) lengthen\n"
    "                             the key as triple-DES does, AES192B and AES256B\n"
    "                             as the Blumenthal draft does\n"
    "  --community-file FILE      take the community from the first line of FILE\n"
    "  --auth-password-file FILE  take the authentication pass phrase from FILE\n"
    "  --priv-password-file FILE  take the privacy pass phrase from FILE\n"
    "  --device NAME              the saved device NAME in place of ADDRESS: its\n"
    "                             address, port, version, credentials, time-out\n"
    "                             and retries; an option given beside it wins\n"
    "  --credentials NAME         the saved credential set NAME (with --listen: an\n"
    "                             SNMPv3 user of the receiver, repeatable)\n"
    "  --no-snmp-conf             leave net-snmp's snmp.conf and hosts/HOST.conf\n"
    "                             unread (read without --device: defVersion,\n"
    "                             defCommunity, defSecurityName, defSecurityLevel,\n"
    "                             defAuthType, defPrivType, defAuthPassphrase,\n"
    "                             defPrivPassphrase, defContext, defaultPort)\n"
    "  --table                    walk the table, table entry or column that OID\n"
    "                             names and print it as rows and columns (a header\n"
    "                             of column names, one row per index) instead of\n"
    "                             the lines; errors go to standard error; an OID\n"
    "                             no MIB names is a table with columns by number\n"
    "  --csv                      with --table: print the table as CSV (RFC 4180);\n"
    "                             with --watch: print time,oid,value,rate rows\n"
    "  --subtree                  a Walk ends at the first OID outside the start\n"
    "                             OID's subtree (default: on to the end of the MIB)\n"
    "  --fast                     a fast Walk: the same lines, read with several\n"
    "                             requests in flight and larger bulk sizes\n"
    "  --max-repetitions N        what each GetBulk of a GetBulk or a Walk asks for,\n"
    "                             1 to 10000 (default 10; where a fast Walk starts)\n"
    "  --watch SECONDS            Get the OIDs every SECONDS (1 to 3600) and print\n"
    "                             one line per object per sample as it arrives:\n"
    "                             the value, and for counters the rate per second\n"
    "                             over the real time between answers (\"-\" for the\n"
    "                             first sample and after a gap); an OID naming a\n"
    "                             table column watches each of its rows\n"
    "  --count N                  with --watch: stop after N samples (default: at\n"
    "                             Ctrl+C)\n"
    "\n"
    "Set (one SetRequest with every OID TYPE VALUE given; a VALUE that starts\n"
    "with - goes after --):\n"
    "  TYPE                       i INTEGER (a number or a label), u Unsigned32,\n"
    "                             c Counter32, g Gauge32, t TimeTicks, a IpAddress,\n"
    "                             o OBJECT IDENTIFIER (numbers or a name), s text,\n"
    "                             x hex bytes, d decimal bytes, b BITS (names or\n"
    "                             numbers), U Counter64, = the type the MIB gives\n"
    "  --force                    send values the MIB refuses (a read-only object,\n"
    "                             another type, a value outside its range or\n"
    "                             labels); without it they are refused, unsent\n"
    "\n"
    "Notifications (sent to a manager's receiver at ADDRESS, port 162 unless\n"
    "--port says otherwise; NOTIFICATION is a NOTIFICATION-TYPE by name or OID,\n"
    "and its OBJECTS are the bindings after sysUpTime.0 and snmpTrapOID.0):\n"
    "  --send-trap NOTIFICATION   send NOTIFICATION as a trap; with --snmp-version\n"
    "                             v1 as an SNMPv1 Trap-PDU (RFC 3584); an SNMPv3\n"
    "                             trap comes from our own engine ID, which the\n"
    "                             header line shows\n"
    "  --send-inform NOTIFICATION send it as an inform and wait for its\n"
    "                             acknowledgement (the time-out, once per retry)\n"
    "  --index I                  the index of the objects that are table columns\n"
    "                             (linkDown --index 3: ifIndex.3 = 3,\n"
    "                             ifAdminStatus.3, ifOperStatus.3)\n"
    "  OID TYPE VALUE             a value for one of the objects, or a binding\n"
    "                             more, typed and checked as a Set's; sysUpTime.0\n"
    "                             is this program's uptime unless given\n"
    "  --values-from DEVICE       read the values not given from the saved device\n"
    "                             DEVICE (or from an IP ADDRESS[:PORT], or\n"
    "                             udp:NAME[:PORT], with the notification's\n"
    "                             credentials) with one Get\n"
    "  --agent-address A          an SNMPv1 trap's agent address (default: the\n"
    "                             address this host sends from)\n"
    "\n"
    "Snapshots (files of what a device answered):\n"
    "  --save-snmprec FILE        with a Walk: also save the walk's objects, typed,\n"
    "                             in FILE as snmpsim's .snmprec (never a community\n"
    "                             or pass phrase)\n"
    "  --redact                   with --save-snmprec: replace sysContact,\n"
    "                             sysLocation, sysName and every IpAddress and\n"
    "                             InetAddress value with placeholders\n"
    "  --snapshot FILE            in place of ADDRESS: answer from FILE (.snmprec,\n"
    "                             snmpwalk -On output or saved result lines) as\n"
    "                             the device would; the header names 127.0.0.1,\n"
    "                             where the file is served for the run\n"
    "  --compare A B              print what differs between snapshots A and B:\n"
    "                             \"- OID  Value = ...\" only in A, \"+ ...\" only in\n"
    "                             B, \"~ OID  Value = OLD -> NEW\" changed; exit\n"
    "                             status 0 same, 1 different, 2 a file unreadable\n"
    "  --all-changes              with --compare: also the values that always move\n"
    "                             (sysUpTime, Counter32, Counter64, TimeTicks)\n"
    "  --moving OID               with --compare: count OID's values among those\n"
    "                             (repeatable)\n"
    "\n"
    "Discovery and many devices:\n"
    "  --discover TARGETS         find the agents: CIDR ranges, 192.0.2.10-20, IPv6 up\n"
    "                             to /120, host names, @FILE; with --credentials NAME\n"
    "                             (repeatable), --rate N (200 a second, at most 5000),\n"
    "                             --timeout, --retries, --port, --snmp-version v1\n"
    "                             (SNMPv1 too), --insist (more than a /16),\n"
    "                             --no-names, --no-v3, --csv or --json\n"
    "  --devices GROUP            ask the saved devices of GROUP (or several ADDRESS\n"
    "                             arguments before the OIDs); lines are prefixed\n"
    "                             \"NAME: \", --json gives objects with \"device\";\n"
    "                             exit status 3 when some did not answer\n"
    "  --at-once N                with many devices: at most N at a time (default 16)\n"
    "\n"
    "  --version                  print the program name and version and exit\n"
    "  --help                     print this help and exit\n"
    "\n"
    "MIB options (the standard modules are known without any file):\n"
    "  --mib-dir DIR              also read every MIB module in DIR (repeatable)\n"
    "  --mib-file FILE            also read the MIB module in FILE (repeatable)\n"
    "  --names                    print each result line as MODULE::name.index and its\n"
    "                             value as the MIB describes it\n"
    "  --units                    with --names, add each object's UNITS to its value\n"
    "  --translate TEXT...        print the other form of each name or OID, one line\n"
    "                             each, and exit; TEXT - reads them from standard input\n"
    "  --mib-warnings             also report problems of the modules found in the\n"
    "                             default directories\n"
    "\n"
    "Listen options (--listen receives traps and informs until Ctrl+C, printing\n"
    "each as a block: a line \"Notification TIME from SENDER VERSION KIND OID\",\n"
    "then its bindings; at the end the counts of refused messages):\n"
    "  --listen                   receive notifications instead of sending a request\n"
    "  --listen-port N            UDP port to listen on, 1 to 65535 (default 162)\n"
    "  --listen-address A         IPv4 or IPv6 address to listen on (default 0.0.0.0,\n"
    "                             all IPv4; :: all IPv6, and IPv4 where the system\n"
    "                             lets one socket take both; ::1 this host only)\n"
    "  --trap-users FILE          SNMPv3 users, one a line: USER AUTH-PROTOCOL\n"
    "                             AUTH-PASS PRIV-PROTOCOL PRIV-PASS (None where\n"
    "                             there is none); FILE must not be readable by others\n"
    "  --trap-communities FILE    take SNMPv1/v2c notifications of these communities\n"
    "                             only, one a line (default: every community); FILE\n"
    "                             must not be readable by others\n"
    "\n"
    "SNMPv3 check and users (requests of their own as the --user; SNMPv3):\n"
    "  --check                    say step by step what is wrong with the device's\n"
    "                             SNMPv3 set-up for the user (reachability, engine,\n"
    "                             user, authentication, privacy, time window,\n"
    "                             security level, context, access to sysUpTime.0\n"
    "                             and OID), then a summary; exit status 0 when every\n"
    "                             step passes, 3 when one fails\n"
    "  --try-protocols            with --check: try the other protocols with the\n"
    "                             same pass phrases, once each, to name the right one\n"
    "  --change-password          change the user's own pass phrases on the device\n"
    "                             (KeyChange over authPriv, both in one request),\n"
    "                             then check them with a Get; the new ones from\n"
    "                             SNMP_NEW_AUTH_PASSWORD and SNMP_NEW_PRIV_PASSWORD,\n"
    "                             the files below, or typed twice on the terminal\n"
    "  --new-auth-password-file FILE, --new-priv-password-file FILE\n"
    "                             the new pass phrase from the first line of FILE\n"
    "  --clone-user NAME          make user NAME as a clone of --clone-from FROM\n"
    "                             (default: the --user; then new pass phrases as for\n"
    "                             --change-password may be given to the clone)\n"
    "  --delete-user NAME         delete user NAME on the device\n"
    "  --yes                      clone or delete without asking on the terminal\n"
    "\n"
    "Saved devices and credential sets (in ~/.config/snmp-browser/devices.json,\n"
    "their secrets in the desktop's Secret Service):\n"
    "  credentials add NAME [--snmp-version V] [--user U] [--auth-protocol P]\n"
    "        [--priv-protocol P] [--context C] [--community-file F]\n"
    "        [--auth-password-file F] [--priv-password-file F]\n"
    "                             the secrets from the files, SNMP_COMMUNITY,\n"
    "                             SNMP_AUTH_PASSWORD, SNMP_PRIV_PASSWORD or asked\n"
    "                             for on the terminal without echo\n"
    "  credentials edit NAME [the same] [--name NEW] [--ask-secrets]\n"
    "  credentials list [--json] | remove NAME | import-snmp-conf NAME [--host H]\n"
    "  devices add NAME ADDRESS [--port N] [--credentials SET] [--timeout S]\n"
    "        [--retries N] [--group G] [--snmp-version V] [--notes TEXT]\n"
    "  devices edit NAME [the same] [--name NEW] [--address A]\n"
    "  devices list [--json] | remove NAME | export [FILE] | import FILE [--replace]\n"
    "  devices import-snmp-conf HOST [--name NAME] [--credentials SET] [--replace]\n"
    "MIB modules are also read from the directories in MIBDIRS (colon-separated;\n"
    "a leading + adds them to the default list), else from ~/.snmp/mibs,\n"
    "/usr/share/snmp/mibs, /usr/share/snmp/mibs/iana and /usr/share/snmp/mibs/ietf.\n"
    "\n"
    "Secrets are never taken from the command line. Without the file options they\n"
    "come from the environment variables SNMP_COMMUNITY, SNMP_AUTH_PASSWORD and\n"
    "SNMP_PRIV_PASSWORD. Every value but ADDRESS and OID holds at most 79\n"
    "characters; ADDRESS takes a name of up to 253, OID up to 128 sub-identifiers.\n"
    "\n"
    "Ctrl+C stops the request as the window's Stop button does; a second Ctrl+C\n"
    "ends the program at once.\n"
    "\n"
    "Exit status: 0 when the run finished (SNMP errors are part of its output),\n"
    "1 when the output could not be written, 2 when the settings were refused\n"
    "(the reasons go to standard error), the device's name has no address (nothing\n"
    "was sent), an OID or name is not known, the OID\n"
    "of --table is not a table, a Set's value was refused, or --listen cannot\n"
    "listen or read its users, 3 when a notification did not get through (an\n"
    "inform not acknowledged), 64 on a usage error, 130 after a second Ctrl+C.\n";

constexpr std::array<std::u16string_view, 3> kVersions{u"v1", u"v2c", u"v3"};
constexpr std::array<std::u16string_view, 5> kRequestTypes{u"Get", u"GetNext", u"GetBulk", u"Walk", u"Set"};
// net-snmp's TYPE letters of a Set, and "=" for the MIB's type.
constexpr std::string_view kSetTypes = "iucgtaosxdbU=";

enum class Kind { kText, kVersion, kRequestType, kAuthProtocol, kPrivProtocol, kPort, kTimeout, kFile };

struct Option {
  std::string_view name;
  Kind kind;
  std::u16string run::RequestSettings::*field;  // for kFile: the secret it fills
  int control;                                  // the window's field it stands for
};

constexpr std::array<Option, 11> kOptions{{
    {"--port", Kind::kPort, &run::RequestSettings::port, run::kPort},
    {"--snmp-version", Kind::kVersion, &run::RequestSettings::version, run::kVersion},
    {"--request", Kind::kRequestType, &run::RequestSettings::request_type, run::kRequestType},
    {"--timeout", Kind::kTimeout, &run::RequestSettings::timeout, run::kTimeout},
    {"--context", Kind::kText, &run::RequestSettings::context, run::kContext},
    {"--auth-protocol", Kind::kAuthProtocol, &run::RequestSettings::auth_protocol, run::kAuthProtocol},
    {"--user", Kind::kText, &run::RequestSettings::auth_user, run::kAuthUser},
    {"--priv-protocol", Kind::kPrivProtocol, &run::RequestSettings::priv_protocol, run::kPrivProtocol},
    {"--community-file", Kind::kFile, &run::RequestSettings::community, run::kCommunity},
    {"--auth-password-file", Kind::kFile, &run::RequestSettings::auth_password, run::kAuthPassword},
    {"--priv-password-file", Kind::kFile, &run::RequestSettings::priv_password, run::kPrivPassword},
}};

struct Secret {
  std::u16string run::RequestSettings::*field;
  const char* env_name;
  std::string_view file_option;
  int control;
};

constexpr std::array<Secret, 3> kSecrets{{
    {&run::RequestSettings::community, "SNMP_COMMUNITY", "--community-file", run::kCommunity},
    {&run::RequestSettings::auth_password, "SNMP_AUTH_PASSWORD", "--auth-password-file", run::kAuthPassword},
    {&run::RequestSettings::priv_password, "SNMP_PRIV_PASSWORD", "--priv-password-file", run::kPrivPassword},
}};

template <std::size_t N>
bool one_of(const std::u16string& value, const std::array<std::u16string_view, N>& names) {
  return std::find(names.begin(), names.end(), value) != names.end();
}

// The security set-up's protocol names (ASCII), against a typed value.
template <std::size_t N>
bool one_of(const std::u16string& value, const std::array<std::string_view, N>& names) {
  return std::any_of(names.begin(), names.end(), [&value](std::string_view name) {
    return std::equal(name.begin(), name.end(), value.begin(), value.end(),
                      [](char a, char16_t b) { return static_cast<char16_t>(a) == b; });
  });
}

// Decimal digits only, value within [low, high].
bool in_range(const std::u16string& value, long low, long high) {
  if (value.empty()) return false;
  long number = 0;
  for (char16_t c : value) {
    if (c < u'0' || c > u'9') return false;
    number = number * 10 + (c - u'0');
    if (number > high) return false;
  }
  return number >= low;
}

// The terminal's text as a field value: valid UTF-8, at most kFieldLimit units
// (unless `limited` is false: the OID, which validation judges whole).
// The messages name the source, never the value.
std::optional<std::u16string> field_value(std::string_view text, std::string_view source, std::string& error,
                                          bool limited = true) {
  auto value = utf8_to_utf16(text);
  if (!value) {
    error = std::string(source) + ": not valid UTF-8";
    return std::nullopt;
  }
  if (limited && value->size() > kFieldLimit) {
    error = std::string(source) + ": longer than 79 characters";
    return std::nullopt;
  }
  return value;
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

bool check_choice(Kind kind, const std::u16string& value) {
  switch (kind) {
    case Kind::kVersion:
      return one_of(value, kVersions);
    case Kind::kRequestType:
      return one_of(value, kRequestTypes);
    case Kind::kAuthProtocol:
      return one_of(value, ops::kAuthProtocolNames);
    case Kind::kPrivProtocol:
      return one_of(value, ops::kPrivProtocolNames);
    case Kind::kPort:
      return in_range(value, 1, 65535);
    case Kind::kTimeout:
      return in_range(value, 1, 200);
    case Kind::kText:
    case Kind::kFile:
      return true;
  }
  return true;
}

CommandLine usage_error(std::string error) {
  CommandLine result;
  result.action = CommandLine::Action::kUsageError;
  result.error = std::move(error);
  return result;
}

// --listen and its options; no request is sent, so ADDRESS, OID, --table,
// --csv and --translate have no place beside it.
CommandLine listen_command(const std::vector<std::string>& positional, const std::optional<std::string>& port,
                           const std::optional<std::string>& address, const std::optional<std::string>& users,
                           const std::optional<std::string>& communities, bool other_action, std::vector<std::string> mib_dirs, std::vector<std::string> mib_files,
                           bool names, bool mib_warnings) {
  if (!positional.empty()) return usage_error("--listen takes no ADDRESS or OID");
  if (other_action) return usage_error("--listen cannot be combined with --table, --csv or --translate");
  CommandLine result;
  result.action = CommandLine::Action::kListen;
  if (port) {
    const auto value = utf8_to_utf16(*port);
    if (!value || !in_range(*value, 1, 65535)) return usage_error("--listen-port: not an accepted value");
    result.listen_port = static_cast<std::uint16_t>(std::stoul(*port));
  }
  if (address) {
    const snmp::ParsedAddress parsed = snmp::parse_device_address(*address);
    if (!parsed.ok() || parsed.address->kind != snmp::DeviceAddress::Kind::ip || parsed.address->port ||
        !parsed.address->transport.empty())
      return usage_error("--listen-address: not an IPv4 or IPv6 address");
    result.listen_address = *address;
  }
  if (users) result.trap_users = *users;
  if (communities) result.trap_communities = *communities;
  result.mib_dirs = std::move(mib_dirs);
  result.mib_files = std::move(mib_files);
  result.names = names;
  result.mib_warnings = mib_warnings;
  return result;
}

}  // namespace

std::string_view usage_text() { return kUsage; }

std::string_view version_text() { return "snmp-browser-cli " BROWSER_VERSION "\n"; }

CommandLine parse_command_line(const std::vector<std::string>& args, const EnvLookup& env) {
  // --help, then --version, win over everything else before "--".
  const auto asked = [&args](auto... names) {
    for (const auto& arg : args) {
      if (arg == "--") return false;
      if (((arg == names) || ...)) return true;
    }
    return false;
  };
  const auto only = [](CommandLine::Action action) {
    CommandLine result;
    result.action = action;
    return result;
  };
  if (asked("--help", "-h")) return only(CommandLine::Action::kHelp);
  if (asked("--version")) return only(CommandLine::Action::kVersion);

  run::RequestSettings s;
  s.port = u"161";
  s.version = u"v2c";
  s.request_type = u"Walk";
  s.timeout = u"1";
  s.auth_protocol = u"MD5";
  s.priv_protocol = u"None";

  bool table = false;
  bool csv = false;
  long watch_seconds = 0;
  long count = 0;
  std::array<std::optional<std::string>, kSecrets.size()> secret_files;
  std::vector<std::string> positional;
  std::string error;
  bool options_done = false;
  std::vector<std::string> mib_dirs;
  std::vector<std::string> mib_files;
  bool names = false;
  bool units = false;
  bool mib_warnings = false;
  bool subtree = false;
  bool fast = false;
  long max_repetitions = 0;  // 0: not given
  std::optional<std::string> translate;
  bool redact = false;
  bool all_changes = false;
  bool force = false;
  std::string save_snmprec;
  std::string snapshot_file;
  std::vector<std::string> compare;
  int compare_wanted = 0;  // the files --compare still waits for
  std::vector<std::string> moving;
  std::vector<std::string> address_options;  // --port, --context: where a device is reached
  bool listen = false;
  std::optional<std::string> listen_port;
  std::optional<std::string> listen_address;
  std::optional<std::string> trap_users;
  std::optional<std::string> trap_communities;
  std::string device;
  std::vector<std::string> credentials;
  bool no_snmp_conf = false;
  std::vector<int> given;
  V3ToolOptions tools;
  CommandLine::Send send;

  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (options_done || arg.size() < 2 || arg[0] != '-') {
      if (compare_wanted > 0) {
        compare.push_back(arg);
        --compare_wanted;
      } else {
        positional.push_back(arg);
      }
      continue;
    }
    if (arg == "--") {
      options_done = true;
      continue;
    }
    if (const int taken = take_v3_tool_option(args, i, tools, error); taken != 0) {
      if (taken < 0) return usage_error(error);
      continue;
    }
    // Options that take no value.
    const std::pair<std::string_view, bool*> flags[] = {
        {"--table", &table},   {"--csv", &csv},
        {"--names", &names},   {"--mib-warnings", &mib_warnings},
        {"--redact", &redact}, {"--all-changes", &all_changes},
        {"--listen", &listen}, {"--subtree", &subtree},
        {"--force", &force},   {"--units", &units},
        {"--fast", &fast},     {"--no-snmp-conf", &no_snmp_conf}};
    bool is_flag = false;
    for (const auto& [flag, value] : flags) {
      if (arg == flag) *value = is_flag = true;
    }
    if (is_flag) continue;
    const auto equals = arg.find('=');
    const std::string_view name = std::string_view(arg).substr(0, equals);
    if (name == "--compare") {
      // Two files follow, as separate arguments, with other options among them
      // or not ("--compare --all-changes A B").
      if (equals != std::string::npos || compare_wanted != 0 || !compare.empty())
        return usage_error("--compare needs two files, A and B");
      compare_wanted = 2;
      continue;
    }
    if (name == "--mib-dir" || name == "--mib-file" || name == "--translate" || name == "--save-snmprec" ||
        name == "--snapshot" || name == "--moving" || name == "--watch" || name == "--count" ||
        name == "--max-repetitions" ||
        name == "--listen-port" || name == "--listen-address" || name == "--trap-users" ||
        name == "--trap-communities" || name == "--device" || name == "--credentials" ||
        name == "--send-trap" || name == "--send-inform" || name == "--index" || name == "--agent-address" ||
        name == "--values-from") {
      std::string raw;
      if (equals != std::string::npos) {
        raw = arg.substr(equals + 1);
      } else if (i + 1 < args.size()) {
        raw = args[++i];
      } else {
        return usage_error(std::string(name) + " needs a value");
      }
      if (raw.empty()) return usage_error(std::string(name) + ": not an accepted value");
      if (name == "--watch" || name == "--count" || name == "--max-repetitions") {
        auto value = field_value(raw, name, error);
        if (!value) return usage_error(error);
        const long high = name == "--watch" ? 3600 : name == "--count" ? 1'000'000'000 : ops::kMaxRepetitionsLimit;
        if (!in_range(*value, 1, high)) return usage_error(std::string(name) + ": not an accepted value");
        (name == "--watch" ? watch_seconds : name == "--count" ? count : max_repetitions) = std::stol(raw);
        continue;
      }
      if (name == "--mib-dir") mib_dirs.push_back(std::move(raw));
      if (name == "--mib-file") mib_files.push_back(std::move(raw));
      if (name == "--translate") translate = std::move(raw);
      if (name == "--save-snmprec") save_snmprec = std::move(raw);
      if (name == "--snapshot") snapshot_file = std::move(raw);
      if (name == "--moving") moving.push_back(std::move(raw));
      if (name == "--listen-port") listen_port = std::move(raw);
      if (name == "--listen-address") listen_address = std::move(raw);
      if (name == "--trap-users") trap_users = std::move(raw);
      if (name == "--trap-communities") trap_communities = std::move(raw);
      if (name == "--send-trap" || name == "--send-inform") {
        if (!send.notification.empty()) return usage_error("one notification is sent at a time");
        send.inform = name == "--send-inform";
        send.notification = std::move(raw);
        continue;
      }
      if (name == "--index" || name == "--agent-address" || name == "--values-from") {
        auto value = field_value(raw, name, error, name == "--index" ? false : true);
        if (!value) return usage_error(error);
        (name == "--index" ? send.index : name == "--agent-address" ? send.agent_address : send.values_from) =
            std::move(raw);
        continue;
      }
      if (name == "--device" || name == "--credentials") {
        auto value = field_value(raw, name, error);
        if (!value) return usage_error(error);
        if (name == "--device") {
          if (!device.empty()) return usage_error("--device is given twice");
          device = std::move(raw);
        } else {
          credentials.push_back(std::move(raw));
        }
      }
      continue;
    }
    const auto option = std::find_if(kOptions.begin(), kOptions.end(),
                                     [&](const Option& o) { return o.name == name; });
    if (option == kOptions.end()) {
      // A short option is named by its letter alone: what follows it may be a
      // value in another tool's style, such as -cCOMMUNITY.
      const std::string_view shown = name.substr(0, name[1] == '-' ? name.size() : 2);
      return usage_error("unknown option " + std::string(shown));
    }

    std::string raw;
    if (equals != std::string::npos) {
      raw = arg.substr(equals + 1);
    } else if (i + 1 < args.size()) {
      raw = args[++i];
    } else {
      return usage_error(std::string(name) + " needs a value");
    }

    given.push_back(option->control);
    if (option->kind == Kind::kFile) {
      for (std::size_t k = 0; k < kSecrets.size(); ++k) {
        if (kSecrets[k].field == option->field) secret_files[k] = raw;
      }
      continue;
    }
    if (name == "--port" || name == "--context") address_options.push_back(std::string(name));
    auto value = field_value(raw, name, error);
    if (!value) return usage_error(error);
    if (option->kind == Kind::kPrivProtocol) {
      // Other names of the AES protocols (AES192C for AES192).
      for (const ops::ProtocolAlias& a : ops::kPrivProtocolAliases)
        if (one_of(*value, std::array<std::string_view, 1>{a.alias})) *value = std::u16string(a.name.begin(), a.name.end());
    }
    if (!check_choice(option->kind, *value)) {
      return usage_error(std::string(name) + ": not an accepted value");
    }
    s.*(option->field) = std::move(*value);
  }

  if (compare_wanted > 0) return usage_error("--compare needs two files, A and B");
  if (units && !names) return usage_error("--units goes with --names");
  if (units && (listen || table || watch_seconds > 0 || translate))
    return usage_error("--units is for the result lines of a request: not with --listen, --table, --watch or --translate");
  if (!send.notification.empty() && (listen || translate || !compare.empty()))
    return usage_error("--send-trap and --send-inform do not go with --listen, --translate or --compare");
  if (listen) {
    CommandLine result = listen_command(positional, listen_port, listen_address, trap_users, trap_communities,
                                        table || csv || translate, std::move(mib_dirs), std::move(mib_files), names,
                                        mib_warnings);
    result.device = std::move(device);
    result.credentials = std::move(credentials);
    return result;
  }
  if (listen_port || listen_address || trap_users || trap_communities) {
    return usage_error("--listen-port, --listen-address, --trap-users and --trap-communities need --listen");
  }
  if (translate) {
    // Every word that is no option is one more TEXT.
    CommandLine result;
    result.action = CommandLine::Action::kTranslate;
    result.translate.push_back(std::move(*translate));
    for (std::string& p : positional) result.translate.push_back(std::move(p));
    result.mib_dirs = std::move(mib_dirs);
    result.mib_files = std::move(mib_files);
    result.mib_warnings = mib_warnings;
    return result;
  }
  if (!compare.empty()) {
    if (!positional.empty()) return usage_error("--compare takes no ADDRESS or OID");
    CommandLine result;
    result.action = CommandLine::Action::kCompare;
    result.compare = std::move(compare);
    result.all_changes = all_changes;
    result.moving = std::move(moving);
    result.mib_dirs = std::move(mib_dirs);
    result.mib_files = std::move(mib_files);
    result.mib_warnings = mib_warnings;
    return result;
  }
  if (all_changes || !moving.empty()) return usage_error("--all-changes and --moving go with --compare");
  if (redact && save_snmprec.empty()) return usage_error("--redact needs --save-snmprec");
  if (!device.empty() && !snapshot_file.empty()) return usage_error("--device and --snapshot do not go together");
  if (credentials.size() > 1) return usage_error("--credentials is given twice (more than one goes with --listen)");
  const bool sending = !send.notification.empty();
  if (!sending && (!send.index.empty() || !send.agent_address.empty() || !send.values_from.empty()))
    return usage_error("--index, --agent-address and --values-from go with --send-trap or --send-inform");
  if (sending) {
    const bool request_given = std::find(given.begin(), given.end(), run::kRequestType) != given.end();
    if (request_given || table || csv || watch_seconds > 0 || !save_snmprec.empty() || !snapshot_file.empty() ||
        subtree)
      return usage_error("--send-trap and --send-inform send a notification: not with --request, --table, --csv, "
                         "--watch, --snapshot, --save-snmprec or --subtree");
    // A receiver's port unless one is given.
    if (std::find(given.begin(), given.end(), run::kPort) == given.end()) s.port = u"162";
    // [OID TYPE VALUE ...] ADDRESS: the address goes first, as a Set's does.
    if (device.empty()) {
      if (positional.empty()) return usage_error("ADDRESS is missing");
      std::rotate(positional.begin(), positional.end() - 1, positional.end());
    }
  }
  // With --snapshot the file stands where the address would, and so does --device.
  const std::size_t first_oid = snapshot_file.empty() && device.empty() ? 1 : 0;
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
  if (force && !set && !sending) return usage_error("--force goes with --request Set or a notification");
  if (positional.size() > first_oid + 1 && watch_seconds == 0) return usage_error("too many arguments");
  std::vector<std::u16string> watch_oids;
  for (std::size_t k = first_oid; watch_seconds > 0 && k < positional.size(); ++k) {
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
    if (secret_files[k]) {
      raw = first_line_of(*secret_files[k]);
      source = std::string(secret.file_option);
      if (!raw) return usage_error(source + ": cannot read " + *secret_files[k]);
    } else {
      raw = env(secret.env_name);
      source = secret.env_name;
    }
    if (!raw) continue;
    auto value = field_value(*raw, source, error);
    if (!value) return usage_error(error);
    s.*(secret.field) = std::move(*value);
    given.push_back(secret.control);
  }

  if (tools.any()) {
    // The SNMPv3 tools send requests of their own (cli/v3_tools.h).
    CommandLine result;
    result.settings = std::move(s);
    result.v3_tools = std::move(tools);
    result.mib_dirs = std::move(mib_dirs);
    result.mib_files = std::move(mib_files);
    result.mib_warnings = mib_warnings;
    result.device = std::move(device);
    result.credentials = std::move(credentials);
    result.no_snmp_conf = no_snmp_conf;
    result.given = std::move(given);
    const std::pair<bool, const char*> others[] = {
        {table, "--table"}, {csv, "--csv"}, {watch_seconds > 0, "--watch"}, {!snapshot_file.empty(), "--snapshot"},
        {!save_snmprec.empty(), "--save-snmprec"}, {subtree, "--subtree"}, {names, "--names"}, {set, "--request Set"},
        {!send.notification.empty(), send.inform ? "--send-inform" : "--send-trap"}};
    std::string other;
    for (const auto& [given, option] : others)
      if (given && other.empty()) other = option;
    if (const auto problem = finish_v3_tool_command(result, other, env)) return usage_error(*problem);
    return result;
  }
  if (csv && !table && watch_seconds == 0) return usage_error("--csv needs --table or --watch");
  if (count > 0 && watch_seconds == 0) return usage_error("--count needs --watch");
  if (watch_seconds > 0 && table) return usage_error("--watch and --table do not go together");
  if (watch_seconds > 0 && !snapshot_file.empty()) return usage_error("--watch and --snapshot do not go together");
  if (watch_seconds > 0 && watch_oids.empty()) return usage_error("--watch needs ADDRESS and at least one OID");
  if (watch_seconds > 0 && set) return usage_error("--watch reads values: --request Set does not apply");
  if (table && s.request_type != u"Walk") return usage_error("--table walks: --request must be Walk");
  if (table && s.oid.empty()) return usage_error("--table needs the OID of a table, table entry or column");
  if (!save_snmprec.empty() && s.request_type != u"Walk") return usage_error("--save-snmprec saves a walk: --request must be Walk");
  if (!snapshot_file.empty() && s.version != u"v2c") return usage_error("--snapshot serves SNMPv2c: --snmp-version must be v2c");
  if (!snapshot_file.empty() && set) return usage_error("--snapshot serves what was read: --request Set does not apply");
  if (!snapshot_file.empty() && !address_options.empty()) {
    return usage_error("--snapshot serves the file itself: " + address_options.front() + " does not apply");
  }
  if (subtree && s.request_type != u"Walk") return usage_error("--subtree is for a Walk: --request must be Walk");
  if (fast && (s.request_type != u"Walk" || table || watch_seconds > 0))
    return usage_error("--fast is for a Walk's lines: --request must be Walk, without --table or --watch");
  if (max_repetitions > 0 && ((s.request_type != u"Walk" && s.request_type != u"GetBulk") || table || watch_seconds > 0))
    return usage_error("--max-repetitions is for a GetBulk or a Walk: not with --table or --watch");
  if (max_repetitions > 0 && s.version == u"v1") return usage_error("--max-repetitions: SNMPv1 has no GetBulk");

  CommandLine result;
  result.action = CommandLine::Action::kRun;
  result.settings = std::move(s);
  result.table = table;
  result.csv = csv;
  result.watch_seconds = static_cast<int>(watch_seconds);
  result.count = count;
  result.watch_oids = std::move(watch_oids);
  result.mib_dirs = std::move(mib_dirs);
  result.mib_files = std::move(mib_files);
  result.names = names;
  result.units = units;
  result.mib_warnings = mib_warnings;
  result.save_snmprec = std::move(save_snmprec);
  result.redact = redact;
  result.snapshot = std::move(snapshot_file);
  result.subtree = subtree;
  result.fast = fast;
  if (max_repetitions > 0) result.max_repetitions = static_cast<int>(max_repetitions);
  result.set_arguments = std::move(set_arguments);
  result.force = force;
  result.device = std::move(device);
  result.credentials = std::move(credentials);
  result.no_snmp_conf = no_snmp_conf;
  result.given = std::move(given);
  result.send = std::move(send);
  return result;
}

}  // namespace cli
