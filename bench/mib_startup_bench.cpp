// What names cost at start-up: the built-in table, the default MIB directories
// (read by the MIB reader at a first start, from the cache at a later one), and
// snmp-browser-cli from exec to exit with them (--translate).
//
// BENCH_CLI=PATH runs another snmp-browser-cli in the program benchmarks (an
// earlier build, to compare with).
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "builtin.h"
#include "mib/load.h"
#include "mib/store.h"

extern char** environ;

namespace {

// A cache folder of the benchmark's own, removed at the end.
struct CacheDir {
  CacheDir() {
    std::string templ = (std::filesystem::temp_directory_path() / "mib-bench-cache-XXXXXX").string();
    if (::mkdtemp(templ.data()) != nullptr) path = templ;
  }
  ~CacheDir() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  std::string path;
};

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
// and the command line load them at a first start (an empty cache): every file
// read by the reader.
void BM_LoadDefaultDirectoriesFirstStart(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto cache = std::make_unique<CacheDir>();
    mib::LoadOptions options;
    options.cache_dir = cache->path;
    state.ResumeTiming();
    auto store = mib::load(options);
    benchmark::DoNotOptimize(store);
    state.PauseTiming();
    cache.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_LoadDefaultDirectoriesFirstStart)->Unit(benchmark::kMillisecond);

// The same with no cache at all (no HOME): each load reads every file.
void BM_LoadDefaultDirectoriesNoCache(benchmark::State& state) {
  for (auto _ : state) {
    auto store = mib::load(mib::LoadOptions{});
    benchmark::DoNotOptimize(store);
  }
}
BENCHMARK(BM_LoadDefaultDirectoriesNoCache)->Unit(benchmark::kMillisecond);

// The same at a later start: every file from the cache, no MIB text read.
void BM_LoadDefaultDirectoriesCached(benchmark::State& state) {
  CacheDir cache;
  mib::LoadOptions options;
  options.cache_dir = cache.path;
  mib::LoadReport report;
  (void)mib::load(options, &report);
  for (auto _ : state) {
    auto store = mib::load(options, &report);
    benchmark::DoNotOptimize(store);
  }
  if (report.parsed != 0 || report.read_texts != 0) state.SkipWithError("a MIB file was read again");
}
BENCHMARK(BM_LoadDefaultDirectoriesCached)->Unit(benchmark::kMillisecond);

const char* cli() {
  const char* other = std::getenv("BENCH_CLI");
  return other != nullptr && *other != '\0' ? other : BROWSER_CLI;
}

// Runs snmp-browser-cli with ARGS and the environment given (nullptr: this one's).
int run_cli(std::vector<const char*> args, char* const* env = environ) {
  args.insert(args.begin(), cli());
  args.push_back(nullptr);
  pid_t pid = 0;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", 1, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", 1, 0);
  if (posix_spawn(&pid, args[0], &actions, nullptr, const_cast<char* const*>(args.data()), env) != 0) return -1;
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  waitpid(pid, &status, 0);
  return status;
}

// snmp-browser-cli --translate sysName.0: start-up, one built-in name resolved, exit.
void BM_CliStartupWithNames(benchmark::State& state) {
  for (auto _ : state) {
    if (run_cli({"--translate", "sysName.0"}) != 0) state.SkipWithError("snmp-browser-cli failed");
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
  for (auto _ : state) {
    if (run_cli({"--translate", "sysName.0"}, env) != 0) state.SkipWithError("snmp-browser-cli failed");
  }
  rmdir(dir);
}
BENCHMARK(BM_CliTranslateBuiltinTable)->Unit(benchmark::kMillisecond);

// --translate with --mib-warnings, which has every file of the default
// directories read (the built-in table holds their modules, so a name alone
// would read none): at a first start (an empty cache) the reader parses them ...
void BM_CliEveryFileFirstStart(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto cache = std::make_unique<CacheDir>();
    std::string xdg = "XDG_CACHE_HOME=" + cache->path;
    char* env[] = {xdg.data(), nullptr};
    state.ResumeTiming();
    if (run_cli({"--mib-warnings", "--translate", "memTotalReal.0"}, env) != 0) {
      state.SkipWithError("snmp-browser-cli failed");
    }
    state.PauseTiming();
    cache.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_CliEveryFileFirstStart)->Unit(benchmark::kMillisecond);

// ... and with a cache, a later start reads none.
void BM_CliEveryFileCached(benchmark::State& state) {
  CacheDir cache;
  std::string xdg = "XDG_CACHE_HOME=" + cache.path;
  char* env[] = {xdg.data(), nullptr};
  (void)run_cli({"--mib-warnings", "--translate", "memTotalReal.0"}, env);
  for (auto _ : state) {
    if (run_cli({"--mib-warnings", "--translate", "memTotalReal.0"}, env) != 0) {
      state.SkipWithError("snmp-browser-cli failed");
    }
  }
}
BENCHMARK(BM_CliEveryFileCached)->Unit(benchmark::kMillisecond);

// The same program with no names at all, for comparison (--help: exits before
// any request).
void BM_CliStartupWithoutNames(benchmark::State& state) {
  for (auto _ : state) {
    if (run_cli({"--help"}) != 0) state.SkipWithError("snmp-browser-cli failed");
  }
}
BENCHMARK(BM_CliStartupWithoutNames)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
