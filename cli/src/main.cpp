// snmp-browser-cli: one run of the browser from a terminal, on the same run
// control and workers as the window.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "cli/command_line.h"
#include "cli/console_window.h"
#include "cli/devices_cli.h"
#include "cli/discover_cli.h"
#include "cli/interrupts.h"
#include "cli/many_cli.h"
#include "cli/listen.h"
#include "cli/names.h"
#include "cli/send_notification.h"
#include "cli/set_command.h"
#include "cli/snapshots.h"
#include "cli/text.h"
#include "cli/v3_tools.h"
#include "cli/watch.h"
#include "mib/load.h"
#include "mib/store.h"
#include "ops/outcome.h"
#include "platform/process.h"
#include "run/run_control.h"
#include "table/table.h"

namespace {

constexpr int kRefused = 2;
constexpr int kNoAnswer = 3;
constexpr int kUsage = 64;

// Written by the Ctrl+C watcher and by the end of the run, read by the main thread.
int g_wake_fd = -1;

constexpr char kWakeStop = 's';
constexpr char kWakeFinished = 'f';

void wake(char reason) {
  ssize_t written;
  do {
    written = ::write(g_wake_fd, &reason, 1);
  } while (written < 0 && errno == EINTR);
}

// What --table walks, or nothing (with the reason on standard error) when
// the OID does not name a table, a table entry or a column.
std::optional<table::TableShape> table_to_walk(const std::shared_ptr<const mib::Store>& store,
                                              const std::u16string& oid_text) {
  const std::string text = cli::utf16_to_utf8(oid_text);
  const std::optional<mib::Arcs> oid = store->resolve(text);
  std::optional<table::TableShape> wanted = oid ? table::table_shape(store, *oid) : std::nullopt;
  if (!wanted) {
    std::fprintf(stderr, "snmp-browser-cli: --table: %s is not a table, a table entry or a column the MIB knows\n",
                 text.c_str());
  }
  return wanted;
}

// The exit status of a run that ended with its output written: 0 when it got
// the answer it asked for or the first Ctrl+C stopped it, 2 when its device's
// name has no address (nothing was sent), else 3.
int run_status(ops::RunOutcome outcome, bool interrupted) {
  if (outcome == ops::RunOutcome::unresolved) return kRefused;
  return interrupted || outcome != ops::RunOutcome::failed ? 0 : kNoAnswer;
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
        [&](std::string_view text) { return sources.for_text(text, stderr); }, command.translate, stdin, stdout, stderr);
    if (status != 0) return status;
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  if (cli::needs_names(command) || command.table) {
    // --watch and --listen name what they print with every name.
    const bool every_name = command.watch_seconds > 0 || command.action == cli::CommandLine::Action::kListen;
    if (!names) names = every_name ? sources.all(stderr) : sources.for_text(cli::utf16_to_utf8(settings.oid), stderr);
    mib::set_current(names);
  }
  if (command.action == cli::CommandLine::Action::kCompare) return cli::run_compare(command, stdout, stderr);
  if (command.action == cli::CommandLine::Action::kV3Tool) {
    if (!names) names = sources.for_text(cli::utf16_to_utf8(settings.oid), stderr);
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
    const std::string text = cli::utf16_to_utf8(settings.oid);
    const bool numeric = text.front() == '.' || (text.front() >= '0' && text.front() <= '9');
    const auto oid = numeric ? mib::parse_dotted(text) : names->resolve(text);
    if (!oid && !numeric) {
      std::fprintf(stderr, "snmp-browser-cli: %s\n", cli::unknown_name(*names, text).c_str());
      return kRefused;
    }
    if (oid) settings.oid = cli::utf8_to_utf16(mib::dotted(*oid)).value_or(settings.oid);
  }

  int wake_pipe[2];
  if (::pipe2(wake_pipe, O_CLOEXEC) != 0) {
    std::perror("snmp-browser-cli: pipe");
    return 1;
  }
  g_wake_fd = wake_pipe[1];
  struct Pipe {
    int fds[2];
    ~Pipe() {
      ::close(fds[0]);
      ::close(fds[1]);
    }
  } const pipe_closer{{wake_pipe[0], wake_pipe[1]}};

  // Blocked before any other thread exists, so that every thread, the workers
  // included, inherits the mask and only the watcher takes Ctrl+C.
  cli::InterruptWatcher::block_signals();
  const cli::InterruptWatcher interrupts([] { wake(kWakeStop); });

  // A closed pipe is a failed write like any other, not the end of the process.
  ::signal(SIGPIPE, SIG_IGN);

  // --snapshot: the file, served on 127.0.0.1, is the device for this run.
  std::unique_ptr<replay::Responder> responder;
  if (!command.snapshot.empty() && !(responder = cli::serve_snapshot(command, settings, stderr))) return leave(kRefused);

  // Output that can no longer be written asks for a stop, on the thread
  // that wrote, before the worker hears the answer to its hand-over.
  std::atomic<run::RunControl*> stopper{nullptr};
  cli::ConsoleWindow window(
      settings, stdout, stderr, [] { wake(kWakeFinished); },
      [&stopper] {
        if (run::RunControl* c = stopper.load()) c->request_stop();
      });
  // The terminal's run control; it ends before the window it drives.
  run::RunControl control(window);
  stopper.store(&control);
  window.hold_quick_blocks(true);
  if (!command.save_snmprec.empty()) cli::record_walk(control);
  // No window to settle before the worker starts, and no Save: no pause, and
  // no line kept once it is printed.
  run::RunOptions options;
  options.pause_before_worker = false;
  options.keep_lines = false;
  // --names: the lines wait for the files' names at the first one printed.
  if (command.names) {
    options.names_later = sources.all_later();
    options.names_form.units = command.units;
    window.write_apart(true);
  }
  options.subtree_only = command.subtree;
  options.retries = command.settings.retries;  // a saved device's own
  options.fast = command.fast;
  options.max_repetitions = command.max_repetitions;
  // A fast walk splits at the subtrees the names know: the built-in ones at
  // least, the files' too when they are read anyway.
  if (command.fast) options.subtrees = names ? names : mib::builtin();
  // The table of a --table run, handed over by run control at its end.
  std::mutex table_mutex;
  std::optional<table::Table> walked;
  if (table_shape) {
    window.set_table_mode(true);
    control.start_table_run(
        std::move(*table_shape),
        [&](table::Table t) {
          std::lock_guard lock(table_mutex);
          walked = std::move(t);
        },
        options);
  } else if (set_bindings) {
    (void)control.start_set_run(std::move(*set_bindings), options);
  } else if (notification) {
    (void)control.start_own_run(std::move(*notification), options);
  } else {
    control.start_run(options);
  }
  if (window.warnings() > 0) return leave(kRefused);

  bool interrupted = false;
  for (;;) {
    char reason = 0;
    const ssize_t got = ::read(wake_pipe[0], &reason, 1);
    if (got < 0 && errno == EINTR) continue;
    if (got != 1) return leave(1);
    if (reason == kWakeStop) {
      interrupted = true;
      window.keep_stopping();
      control.request_stop();
    }
    if (reason == kWakeFinished) {
      const ops::RunOutcome outcome = control.last_run_outcome();
      if (command.table) {
        std::lock_guard lock(table_mutex);
        if (walked) window.print_text(command.csv ? table::table_csv(*walked) : table::table_text(*walked));
        // Its reason went to standard error with the walk's lines.
        if (walked && !walked->unfinished.empty()) {
          std::fprintf(stderr, "snmp-browser-cli: --table: %s\n", walked->unfinished.c_str());
        }
      }
      if (!window.output_ok()) {
        std::fprintf(stderr, "snmp-browser-cli: the output could not be written: %s\n",
                     std::strerror(window.output_error()));
        return leave(1);
      }
      if (!command.save_snmprec.empty() && !cli::save_recorded_walk(command, stderr)) return leave(1);
      return leave(run_status(outcome, interrupted));
    }
  }
}
