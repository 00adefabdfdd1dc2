// snmp-browser-cli: one run of the browser from a terminal, on the same run
// control and workers as the window.
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "cli/command_line.h"
#include "cli/console_window.h"
#include "cli/text.h"
#include "mib/load.h"
#include "mib/store.h"
#include "run/run_control.h"
#include "run/table.h"

namespace {

constexpr int kRefused = 2;
constexpr int kUsage = 64;
constexpr int kInterrupted = 130;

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

// SIGINT is blocked in every thread and taken here with sigwait, so no signal
// handler runs anywhere: the first Ctrl+C is the Stop button, the second ends
// the program at once.
void watch_interrupts() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  int signal_number = 0;
  while (sigwait(&set, &signal_number) != 0) {
  }
  wake(kWakeStop);
  while (sigwait(&set, &signal_number) != 0) {
  }
  ::_exit(kInterrupted);
}

// The table of a --table run, handed over by run control at its end.
std::mutex g_table_mutex;
std::optional<run::Table> g_table;

// What --table walks, or nothing (with the reason on standard error) when
// the OID does not name a table, a table entry or a column.
std::optional<run::TableSpec> table_to_walk(const std::u16string& oid_text) {
  const std::string text = cli::utf16_to_utf8(oid_text);
  // With no names loaded yet, the built-in modules name the columns.
  if (mib::current()->nodes().empty()) mib::set_current(mib::builtin());
  const std::shared_ptr<const mib::Store> store = mib::current();
  const std::optional<mib::Arcs> oid = store->resolve(text);
  std::optional<run::TableSpec> spec = oid ? run::table_spec(store, *oid) : std::nullopt;
  if (!spec) {
    std::fprintf(stderr, "snmp-browser-cli: --table: %s is not a table, a table entry or a column the MIB knows\n",
                 text.c_str());
  }
  return spec;
}

// Leaves without running destructors: the detached worker may still be
// releasing its own objects after finish_run.
[[noreturn]] void leave(int status) {
  std::fflush(stdout);
  std::fflush(stderr);
  std::_Exit(status);
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + (argc > 0 ? argc : 0));
  const cli::CommandLine command = cli::parse_command_line(args, [](const char* name) -> std::optional<std::string> {
    const char* value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    return std::string(value);
  });
  if (command.action == cli::CommandLine::Action::kHelp) {
    std::fwrite(cli::usage_text().data(), 1, cli::usage_text().size(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  if (command.action == cli::CommandLine::Action::kUsageError) {
    std::fprintf(stderr, "snmp-browser-cli: %s\n\n", command.error.c_str());
    std::fwrite(cli::usage_text().data(), 1, cli::usage_text().size(), stderr);
    return kUsage;
  }

  std::optional<run::TableSpec> table_spec;
  if (command.table) {
    // Refused before anything is sent.
    table_spec = table_to_walk(command.settings.oid);
    if (!table_spec) return kRefused;
  }

  int wake_pipe[2];
  if (::pipe2(wake_pipe, O_CLOEXEC) != 0) {
    std::perror("snmp-browser-cli: pipe");
    return 1;
  }
  g_wake_fd = wake_pipe[1];

  // Blocked before any other thread exists, so that every thread, the workers
  // included, inherits the mask and only the watcher takes Ctrl+C.
  sigset_t interrupt;
  sigemptyset(&interrupt);
  sigaddset(&interrupt, SIGINT);
  pthread_sigmask(SIG_BLOCK, &interrupt, nullptr);
  std::thread(watch_interrupts).detach();

  cli::ConsoleWindow window(command.settings, stdout, stderr, [] { wake(kWakeFinished); });
  run::set_main_window(&window);
  if (table_spec) {
    window.set_table_mode(true);
    run::start_table_run(std::move(*table_spec), [](run::Table table) {
      std::lock_guard lock(g_table_mutex);
      g_table = std::move(table);
    });
  } else {
    run::start_run();
  }
  if (window.warnings() > 0) leave(kRefused);

  for (;;) {
    char reason = 0;
    const ssize_t got = ::read(wake_pipe[0], &reason, 1);
    if (got < 0 && errno == EINTR) continue;
    if (got != 1) leave(1);
    if (reason == kWakeStop) run::request_stop();
    if (reason == kWakeFinished) {
      if (command.table) {
        std::lock_guard lock(g_table_mutex);
        if (g_table) window.write_out(command.csv ? run::table_csv(*g_table) : run::table_text(*g_table));
      }
      leave(window.output_ok() ? 0 : 1);
    }
  }
}
