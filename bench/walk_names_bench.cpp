// What --names costs a walk: snmp-browser-cli walking snmpd's whole MIB (about
// 8 000 objects) with numeric lines and with --names, side by side. The names
// walk may take at most 1.05x the numeric one. MIBDIRS names an empty
// directory, so both read the built-in table alone.
//
//   <build>/bench/walk_names_bench
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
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

int run_cli(const std::vector<std::string>& args) {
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
  waitpid(pid, &status, 0);
  return status;
}

void walk(benchmark::State& state, bool names) {
  const std::string port = std::to_string(agent().port());
  std::vector<std::string> args = {"--port", port, "--timeout", "5", "--request", "Walk"};
  if (names) args.push_back("--names");
  args.push_back("127.0.0.1");
  for (auto _ : state) {
    if (run_cli(args) != 0) state.SkipWithError("snmp-browser-cli failed");
  }
}

void BM_WalkWholeMibNumeric(benchmark::State& state) { walk(state, false); }
void BM_WalkWholeMibNames(benchmark::State& state) { walk(state, true); }
BENCHMARK(BM_WalkWholeMibNumeric)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_WalkWholeMibNames)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

}  // namespace

BENCHMARK_MAIN();
