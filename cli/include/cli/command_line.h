// The command line of snmp-browser-cli: options, positional arguments and the
// secrets, which come only from the environment or from files.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/option_table.h"
#include "cli/v3_tools.h"
#include "run/settings.h"

namespace cli {

// The most a window field other than the OID and the address holds, in
// UTF-16 units. Longer values are refused, never cut. The OID and ADDRESS are
// taken whole: run control's validation refuses a text that is not a valid
// OID or device address (exit status 2).
inline constexpr std::size_t kFieldLimit = 79;

struct CommandLine {
  enum class Action { kRun, kTranslate, kCompare, kListen, kV3Tool, kHelp, kVersion, kUsageError };
  Action action = Action::kUsageError;
  // The thirteen fields as the window would hold them; the derived
  // community_sent and masked_community are left to run control.
  run::RequestSettings settings;
  // --table: walk the table, entry or column the OID names and print it as
  // rows and columns instead of the lines; --csv (only with --table) as CSV.
  bool table = false;
  bool csv = false;
  // --watch SECONDS (1 to 3600): poll the OIDs after ADDRESS (one or more,
  // all in watch_oids) every SECONDS and print each sample; --count N ends
  // after N polls (0: at Ctrl+C). With --csv the samples are CSV rows.
  int watch_seconds = 0;
  long count = 0;
  std::vector<std::u16string> watch_oids;
  // For kUsageError: what is wrong. Never holds a secret.
  std::string error;
  // MIB modules: --mib-dir and --mib-file, in the order given.
  std::vector<std::string> mib_dirs;
  std::vector<std::string> mib_files;
  bool names = false;         // --names: binding lines print MODULE::name.index
  bool units = false;         // --units: --names adds each object's UNITS to its value
  bool mib_warnings = false;  // --mib-warnings: problems of the default directories too
  bool subtree = false;       // --subtree: a Walk ends past its start OID's subtree
  bool json = false;          // --json: JSON Lines (cli/json_lines.h) instead of text
  bool fast = false;          // --fast: a fast Walk (ops::WalkOptions::fast)
  int max_repetitions = 10;   // --max-repetitions: what a GetBulk asks for
  std::vector<std::string> translate;  // for kTranslate: the names or OIDs to print in their other form ("-": read from standard input)
  // Snapshots: --save-snmprec FILE keeps the walk's bindings in FILE, --redact
  // first replaces names, places, people and addresses; --snapshot FILE
  // serves FILE in place of a device (no ADDRESS then).
  std::string save_snmprec;
  bool redact = false;
  std::string snapshot;
  // For kCompare: --compare A B; --all-changes also lists the values that
  // always move, --moving OID (repeatable) counts OID's values among them.
  std::vector<std::string> compare;
  bool all_changes = false;
  std::vector<std::string> moving;
  // --request Set: the OID TYPE VALUE triples after ADDRESS, as typed (TYPE
  // one of net-snmp's letters, checked here); --force sends values the MIB
  // refuses.
  struct SetArgument {
    std::string object;
    std::string type;
    std::string value;
  };
  std::vector<SetArgument> set_arguments;
  bool force = false;
  // For kListen (--listen): where to receive notifications, and the file of
  // SNMPv3 users (--trap-users; empty: none).
  std::uint16_t listen_port = 162;
  std::string listen_address = "0.0.0.0";
  std::string trap_users;
  std::string trap_communities;  // --trap-communities FILE: the v1/v2c communities taken; empty: every one
  // Saved devices and credential sets (cli/devices_cli.h): --device NAME
  // stands for ADDRESS and fills what no option gives; --credentials NAME
  // (with --listen: once per set, each an SNMPv3 user) fills the
  // credentials; --no-snmp-conf leaves net-snmp's files unread.
  std::string device;
  std::vector<std::string> credentials;
  bool no_snmp_conf = false;
  // --send-trap / --send-inform NOTIFICATION (cli/send_notification.h): the
  // notification sent to ADDRESS in place of a request, the OID TYPE VALUE
  // triples before ADDRESS in set_arguments (--force as for a Set).
  struct Send {
    bool inform = false;
    std::string notification;  // empty: nothing to send
    std::string index;         // --index: the instance of the objects that are columns
    std::string agent_address; // --agent-address: an SNMPv1 trap's agent-addr
    std::string values_from;   // --values-from: the saved device (or address) the values are read from
  } send;
  // The window's fields (run/controls.h numbers) an option, a variable or a
  // file gave: what a saved device or net-snmp's files fill is the rest.
  std::vector<int> given;
  // For kV3Tool: --check, --change-password, --clone-user, --delete-user and
  // their options (cli/v3_tools.h).
  V3ToolOptions v3_tools;
};

// Looks an environment variable up; nothing when it is not set.
using EnvLookup = std::function<std::optional<std::string>(const char* name)>;

// args: the arguments after the program name, as the terminal gives them (UTF-8).
CommandLine parse_command_line(const std::vector<std::string>& args, const EnvLookup& env);

// --help: the usage lines, every option by group, the exit statuses.
std::string_view usage_text();

// The bash completion of snmp-browser-cli, from the same definitions.
std::string completion_script();

// The commands that keep saved devices and credential sets: the words after
// "COMMAND VERB" (args holds the whole line, "devices", "add", ...), by the
// same definitions as every option. Throws UsageError (no such verb, an
// option it does not take, a value missing or given twice).
VerbWords parse_verb_words(const std::vector<std::string>& args);

// The exit statuses --help lists, with what each means.
struct ExitStatus {
  int code;
  std::string_view meaning;
};
std::span<const ExitStatus> exit_statuses();

// The titles of the groups --help shows the options in, in order.
std::vector<std::string> help_groups();

// "snmp-browser-cli", a space and the project's version, on one line.
std::string_view version_text();

}  // namespace cli
