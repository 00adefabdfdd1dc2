// What names cost at start-up: the built-in table, the default MIB directories,
// and snmp-browser-cli from exec to exit with them (--translate).
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <memory>
#include <string>

#include "builtin.h"
#include "mib/load.h"
#include "mib/store.h"

extern char** environ;

namespace {

// The compiled built-in table made a store and one name looked up, as a process
// that needs names does once.
void BM_BuiltinTable(benchmark::State& state) {
  for (auto _ : state) {
    auto store = std::make_shared<const mib::Store>(mib::detail::builtin_table());
    benchmark::DoNotOptimize(store->resolve("sysName.0"));
  }
}
BENCHMARK(BM_BuiltinTable)->Unit(benchmark::kMillisecond);

// Every node of the built-in table made (what the window's MIB tree asks for).
void BM_BuiltinTableEveryNode(benchmark::State& state) {
  for (auto _ : state) {
    auto store = std::make_shared<const mib::Store>(mib::detail::builtin_table());
    benchmark::DoNotOptimize(store->nodes().size());
  }
}
BENCHMARK(BM_BuiltinTableEveryNode)->Unit(benchmark::kMillisecond);

// The built-in table plus every module of the default directories, as the window
// and the command line load them.
void BM_LoadDefaultDirectories(benchmark::State& state) {
  for (auto _ : state) {
    auto store = mib::load(mib::LoadOptions{});
    benchmark::DoNotOptimize(store);
  }
}
BENCHMARK(BM_LoadDefaultDirectories)->Unit(benchmark::kMillisecond);

int run_cli(const char* const* argv, char* const* env = environ) {
  pid_t pid = 0;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", 1, 0);
  if (posix_spawn(&pid, argv[0], &actions, nullptr, const_cast<char* const*>(argv), env) != 0) return -1;
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  waitpid(pid, &status, 0);
  return status;
}

// snmp-browser-cli --translate sysName.0: start-up with the built-in table and
// the default directories, one name resolved, exit.
void BM_CliStartupWithNames(benchmark::State& state) {
  const char* const argv[] = {BROWSER_CLI, "--translate", "sysName.0", nullptr};
  for (auto _ : state) {
    if (run_cli(argv) != 0) state.SkipWithError("snmp-browser-cli failed");
  }
}
BENCHMARK(BM_CliStartupWithNames)->Unit(benchmark::kMillisecond);

// --translate sysName.0 with the built-in table alone: MIBDIRS names an empty
// directory, so no MIB file is read. To compare with --help below (at most 3x).
void BM_CliTranslateBuiltinTable(benchmark::State& state) {
  char dir[] = "/tmp/mib-bench-XXXXXX";
  if (mkdtemp(dir) == nullptr) {
    state.SkipWithError("no temporary directory");
    return;
  }
  std::string mibdirs = std::string("MIBDIRS=") + dir;
  char* const env[] = {mibdirs.data(), nullptr};
  const char* const argv[] = {BROWSER_CLI, "--translate", "sysName.0", nullptr};
  for (auto _ : state) {
    if (run_cli(argv, env) != 0) state.SkipWithError("snmp-browser-cli failed");
  }
  rmdir(dir);
}
BENCHMARK(BM_CliTranslateBuiltinTable)->Unit(benchmark::kMillisecond);

// The same program with a numeric OID that reads no MIB file, for comparison
// (--help: exits before any request).
void BM_CliStartupWithoutNames(benchmark::State& state) {
  const char* const argv[] = {BROWSER_CLI, "--help", nullptr};
  for (auto _ : state) {
    if (run_cli(argv) != 0) state.SkipWithError("snmp-browser-cli failed");
  }
}
BENCHMARK(BM_CliStartupWithoutNames)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
