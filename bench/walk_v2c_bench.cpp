// A Walk of the whole view of the test snmpd (about 8 000 objects) through
// run_walk, its blocks going through run control's output sink into a
// recording window, against net-snmp's `snmpbulkwalk -v2c -Cr10` over the same
// agent. BM_WalkRatio alternates the two and reports ours / theirs in wall time
// as the counter "ratio", the median of ours over the median of theirs (at
// most 1.0: ours is no slower). Medians, because the agent now and then
// refills its caches in the middle of a walk, whoever is walking then.
//
//   <build>/bench/walk_v2c_bench
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "agents.h"
#include "ops/v2c/workers.h"
#include "recording_window.h"
#include "run/controls.h"
#include "run/run_control.h"

namespace {

std::size_t walk_theirs();

// The agent, started once and walked once (untimed) so that its caches are filled.
testsupport::SnmpdAgent& agent() {
  static std::unique_ptr<testsupport::SnmpdAgent> a;
  if (!a) {
    a = std::make_unique<testsupport::SnmpdAgent>();
    (void)walk_theirs();
  }
  return *a;
}

// One walk through run_walk; answers the number of lines the panes got.
std::size_t walk_ours() {
  testsupport::RecordingWindow window;
  run::set_main_window(&window);
  ops::run_walk("127.0.0.1", std::to_string(agent().port()), "public", "2", "", &run::append_output,
                &run::finish_run, u"p*******");
  run::set_main_window(nullptr);
  return window.pane(run::kSelectablePane).size();
}

// One walk by snmpbulkwalk; answers the number of lines it printed.
std::size_t walk_theirs() {
  const std::string out = testsupport::run_command(
      {"snmpbulkwalk", "-v2c", "-Cr10", "-c", "public", "-t2", agent().address(), ".1"});
  std::size_t lines = 0;
  for (const char c : out) lines += c == '\n';
  return lines;
}

double seconds_of(std::size_t (*walk)(), std::size_t& lines) {
  const auto start = std::chrono::steady_clock::now();
  lines = walk();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

void BM_WalkOurs(benchmark::State& state) {
  (void)agent();
  std::size_t lines = 0;
  for (auto _ : state) lines = walk_ours();
  state.counters["lines"] = static_cast<double>(lines);
}

void BM_WalkSnmpbulkwalk(benchmark::State& state) {
  (void)agent();
  std::size_t lines = 0;
  for (auto _ : state) lines = walk_theirs();
  state.counters["lines"] = static_cast<double>(lines);
}

void BM_WalkRatio(benchmark::State& state) {
  (void)agent();
  std::vector<double> ours;
  std::vector<double> theirs;
  std::size_t our_lines = 0;
  std::size_t their_lines = 0;
  for (auto _ : state) {
    ours.push_back(seconds_of(&walk_ours, our_lines));
    theirs.push_back(seconds_of(&walk_theirs, their_lines));
  }
  state.counters["ours_ms"] = median(ours) * 1000;
  state.counters["theirs_ms"] = median(theirs) * 1000;
  state.counters["ratio"] = median(theirs) > 0 ? median(ours) / median(theirs) : 0;
  state.counters["our_lines"] = static_cast<double>(our_lines);
  state.counters["their_lines"] = static_cast<double>(their_lines);
}

BENCHMARK(BM_WalkOurs)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_WalkSnmpbulkwalk)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_WalkRatio)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(21);

}  // namespace

BENCHMARK_MAIN();
