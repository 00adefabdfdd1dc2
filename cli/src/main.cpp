// snmp-browser-cli: one run of the browser from a terminal, on the same run
// control and workers as the window.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "cli/command_line.h"
#include "cli/request.h"
#include "cli/terminal.h"
#include "cli/devices_cli.h"
#include "cli/discover_cli.h"
#include "cli/interrupts.h"
#include "cli/many_cli.h"
#include "cli/listen.h"
#include "cli/names.h"
#include "cli/send_notification.h"
#include "cli/set_command.h"
#include "cli/snapshots.h"
#include "present/utf.h"
#include "cli/v3_tools.h"
#include "cli/watch.h"
#include "mib/load.h"
#include "mib/store.h"
#include "ops/outcome.h"
#include "platform/process.h"
#include "table/table.h"

namespace {

constexpr int kRefused = 2;
constexpr int kUsage = 64;


// What --table walks, or nothing (with the reason on standard error) when
// the OID does not name a table, a table entry or a column.
std::optional<table::TableShape> table_to_walk(const std::shared_ptr<const mib::Store>& store,
                                              const std::u16string& oid_text) {
  const std::string text = present::utf8_lone_surrogates_replaced(oid_text);
  const std::optional<mib::Arcs> oid = store->resolve(text);
  std::optional<table::TableShape> wanted = oid ? table::table_shape(store, *oid) : std::nullopt;
  if (!wanted) {
    std::fprintf(stderr, "snmp-browser-cli: --table: %s is not a table, a table entry or a column the MIB knows\n",
                 text.c_str());
  }
  return wanted;
}

bool holds_secret(const cli::CommandLine& command) {
  for (const char* name :
       {"SNMP_COMMUNITY", "SNMP_AUTH_PASSWORD", "SNMP_PRIV_PASSWORD", "SNMP_NEW_AUTH_PASSWORD", "SNMP_NEW_PRIV_PASSWORD"}) {
    if (std::getenv(name) != nullptr) return true;
  }
  const run::RequestSettings& s = command.settings;
  return !s.community.empty() || !s.auth_password.empty() || !s.priv_password.empty() ||
         !command.trap_users.empty() || !command.snapshot.empty() ||
         command.action == cli::CommandLine::Action::kV3Tool;
}

// What main answers, once the output is written out.
int leave(int status) {
  mib::end_loads();
  std::fflush(stdout);
  std::fflush(stderr);
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + (argc > 0 ? argc : 0));
  const cli::EnvLookup env = [](const char* name) -> std::optional<std::string> {
    const char* value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    return std::string(value);
  };
  // "credentials ..." and "devices ...": the saved devices and credential sets.
  if (cli::is_devices_command(args)) return cli::run_devices_command(args, env, stdin, stdout, stderr);
  // --discover: the agents among many addresses.
  if (cli::is_discover_command(args)) return leave(cli::run_discover(args, env, stdin, stdout, stderr));
  // --devices GROUP, or several ADDRESS arguments: one question to many devices.
  if (cli::is_many_devices(args)) return leave(cli::run_many(args, env, stdin, stdout, stderr));
  cli::CommandLine command = cli::parse_command_line(args, env);
  // A community or a pass phrase (in the environment, a file, a users file,
  // or the random community of a snapshot served): no core file holds it,
  // and no other process of the user reads it out of this one.
  if (holds_secret(command)) platform::keep_out_of_core_dumps();
  if (command.action == cli::CommandLine::Action::kHelp) {
    std::fwrite(cli::usage_text().data(), 1, cli::usage_text().size(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  if (command.action == cli::CommandLine::Action::kVersion) {
    std::fwrite(cli::version_text().data(), 1, cli::version_text().size(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  if (command.action == cli::CommandLine::Action::kUsageError) {
    std::fprintf(stderr, "snmp-browser-cli: %s\n\n", command.error.c_str());
    std::fwrite(cli::usage_text().data(), 1, cli::usage_text().size(), stderr);
    return kUsage;
  }
  // --device, --credentials and net-snmp's files fill what no option gave.
  if (const int status = cli::apply_saved_settings(command, env, stdin, stderr); status != 0) return status;

  // The names are read before anything is sent, so a typed name is resolved
  // before Start; a run by numbers alone reads no MIB file.
  // The built-in names answer at once; MIB files are read only when a name
  // needs them (or, for --names output, while the request goes out).
  run::RequestSettings settings = command.settings;
  std::shared_ptr<const mib::Store> names;
  cli::Names sources(command);
  // A MIB file or folder the user named is read first: one that is no MIB
  // source refuses the command before anything is translated or sent.
  if (!command.mib_dirs.empty() || !command.mib_files.empty()) {
    names = sources.all(stderr);
    if (sources.bad_source()) return kRefused;
  }
  if (command.action == cli::CommandLine::Action::kTranslate) {
    const int status = cli::translate_all(
        [&](std::string_view text) { return sources.for_text(text, stderr); }, command.translate, stdin, stdout, stderr, command.json);
    if (status != 0) return status;
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  if (cli::needs_names(command) || command.table) {
    // --watch and --listen name what they print with every name.
    const bool every_name = command.watch_seconds > 0 || command.action == cli::CommandLine::Action::kListen;
    if (!names) names = every_name ? sources.all(stderr) : sources.for_text(present::utf8_lone_surrogates_replaced(settings.oid), stderr);
    mib::set_current(names);
  }
  if (command.action == cli::CommandLine::Action::kCompare) return cli::run_compare(command, stdout, stderr);
  if (command.action == cli::CommandLine::Action::kV3Tool) {
    if (!names) names = sources.for_text(present::utf8_lone_surrogates_replaced(settings.oid), stderr);
    return leave(cli::run_v3_tool(command, names, stdout, stderr));
  }
  if (command.watch_seconds > 0) return leave(cli::run_watch(command, names, stdout, stderr));
  if (command.action == cli::CommandLine::Action::kListen) return leave(cli::run_listen(command, names, stdout, stderr));
  std::optional<table::TableShape> table_shape;
  std::optional<std::vector<snmp::Vb>> set_bindings;
  std::optional<run::OwnRun> notification;
  if (!command.send.notification.empty()) {
    // Made from the MIB and refused before anything is sent.
    if (!names) names = sources.all(stderr);
    mib::set_current(names);
    int status = 0;
    notification = cli::notification_run(command, *names, env, stdin, stderr, status);
    if (!notification) return leave(status);
  } else if (!command.set_arguments.empty()) {
    // Refused before anything is sent.
    set_bindings = cli::set_bindings(command, *names, stderr);
    if (!set_bindings) return kRefused;
  } else if (command.table) {
    // Refused before anything is sent.
    table_shape = table_to_walk(names, settings.oid);
    if (!table_shape) return kRefused;
  } else if (!settings.oid.empty()) {
    // Numbers that do not parse are left to run control, which refuses them as
    // the window does; a leading dot is dropped, a name is looked up.
    const std::string text = present::utf8_lone_surrogates_replaced(settings.oid);
    const bool numeric = text.front() == '.' || (text.front() >= '0' && text.front() <= '9');
    const auto oid = numeric ? mib::parse_dotted(text) : names->resolve(text);
    if (!oid && !numeric) {
      std::fprintf(stderr, "snmp-browser-cli: %s\n", cli::unknown_name(*names, text).c_str());
      return kRefused;
    }
    if (oid) settings.oid = present::utf16_if_valid(mib::dotted(*oid)).value_or(settings.oid);
  }

  // Blocked before any other thread exists, so that every thread inherits
  // the mask and only the watcher takes Ctrl+C.
  cli::InterruptWatcher::block_signals();
  cli::StopSwitch stop;
  const cli::InterruptWatcher interrupts([&stop] { stop.raise(); });

  // A closed pipe is a failed write like any other, not the end of the process.
  ::signal(SIGPIPE, SIG_IGN);

  // --snapshot: the file, served on 127.0.0.1, is the device for this run.
  std::unique_ptr<replay::Responder> responder;
  if (!command.snapshot.empty() && !(responder = cli::serve_snapshot(command, settings, stderr))) return leave(kRefused);

  cli::Request request;
  request.settings = std::move(settings);
  request.table = std::move(table_shape);
  request.set_bindings = std::move(set_bindings);
  request.notification = std::move(notification);
  // A fast walk splits at the subtrees the names know: the built-in ones at
  // least, the files' too when they are read anyway.
  if (command.fast) request.subtrees = names ? names : mib::builtin();
  // --names: the lines wait for the files' names at the first one printed.
  if (command.names) request.names = sources.all_later();
  return leave(cli::run_request(command, std::move(request), stop, stdout, stderr));
}
