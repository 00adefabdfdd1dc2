// The window's memory for a walk of 10 000 000 objects (a core router's):
// served on loopback from a snapshot, walked through the real (offscreen)
// window, the heap the lines cost per line after the walk and at its peak,
// beside the same for 100 000 objects in the same program. Several GB of
// memory and minutes of time: run by hand, never in CI.
//
//   <build>/bench/window_ten_million_bench
#include <benchmark/benchmark.h>

#include <QApplication>

#include "replay/responder.h"
#include "window_bench_main.h"
#include "window_walk.h"

namespace {

void BM_WindowMemory(benchmark::State& state) {
  std::string error;
  auto responder =
      replay::Responder::start(windowbench::interface_walk(static_cast<std::size_t>(state.range(0))), error);
  if (!responder) {
    state.SkipWithError(error.c_str());
    return;
  }
  windowbench::WindowWalk walk;
  for (auto _ : state) walk = windowbench::walk_real_window(responder->port(), QString::fromStdString(responder->community()));
  const double lines = static_cast<double>(std::max<std::size_t>(walk.lines, 1));
  state.counters["lines"] = static_cast<double>(walk.lines);
  state.counters["bytes_per_line"] = walk.memory / lines;
  state.counters["peak_bytes_per_line"] = walk.peak / lines;
  state.counters["lines_per_s"] = lines / walk.seconds;
  state.counters["longest_stall_ms"] = static_cast<double>(walk.longest_stall_ns) / 1e6;
}

BENCHMARK(BM_WindowMemory)->Arg(100000)->Arg(10000000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  windowbench::offscreen_by_default();
  QApplication application(argc, argv);
  windowbench::run_benchmarks(argc, argv);
}
