// What --names costs a walk: snmp-browser-cli walking snmpd's whole MIB (about
// 8 000 objects) with numeric lines and with --names, side by side. The names
// walk may take at most 1.05x the numeric one. MIBDIRS names an empty
// directory, so both read the built-in table alone. cli_cpu_ms is the program's
// own CPU time per walk, steadier than the wall time on a busy machine.
//
//   <build>/bench/walk_names_bench
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "agents.h"

extern char** environ;

namespace {

testsupport::SnmpdAgent& agent() {
  static testsupport::SnmpdAgent a;
  return a;
}

// Runs the program to its end; `cpu_seconds` gets the user and system time it took.
int run_cli(const std::vector<std::string>& args, double& cpu_seconds) {
  static std::string dir = [] {
    char d[] = "/tmp/mib-bench-XXXXXX";
    return std::string(mkdtemp(d) != nullptr ? d : "/nonexistent");
  }();
  std::vector<char*> argv;
  std::vector<std::string> words = {BROWSER_CLI};
  words.insert(words.end(), args.begin(), args.end());
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  std::string mibdirs = "MIBDIRS=" + dir, community = "SNMP_COMMUNITY=public";
  char* const env[] = {mibdirs.data(), community.data(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), env);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  cpu_seconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  return status;
}

void walk(benchmark::State& state, bool names) {
  const std::string port = std::to_string(agent().port());
  std::vector<std::string> args = {"--port", port, "--timeout", "5", "--request", "Walk"};
  if (names) args.push_back("--names");
  args.push_back("127.0.0.1");
  double cpu = 0;
  for (auto _ : state) {
    double one = 0;
    if (run_cli(args, one) != 0) state.SkipWithError("snmp-browser-cli failed");
    cpu += one;
  }
  // The program's own CPU time per walk: what the names cost it, whatever the
  // agent and the machine's load add to the wall time.
  state.counters["cli_cpu_ms"] = benchmark::Counter(cpu * 1000.0 / static_cast<double>(state.iterations()));
}

void BM_WalkWholeMibNumeric(benchmark::State& state) { walk(state, false); }
void BM_WalkWholeMibNames(benchmark::State& state) { walk(state, true); }
BENCHMARK(BM_WalkWholeMibNumeric)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_WalkWholeMibNames)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

}  // namespace

BENCHMARK_MAIN();
