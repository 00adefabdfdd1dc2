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
#include "walk_ratio.h"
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
  run::RunControl& control = window.control();
  ops::run_walk("127.0.0.1", std::to_string(agent().port()), "public", "2", "",
                [&control](std::u16string block) { return control.append_output(std::move(block)); },
                [&control](std::u16string text) { control.finish_run(std::move(text)); }, u"p*******");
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
  benchwalk::walk_ratio(state, &walk_ours, &walk_theirs);
}

BENCHMARK(BM_WalkOurs)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_WalkSnmpbulkwalk)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_WalkRatio)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(21);

}  // namespace

BENCHMARK_MAIN();
