// The window's memory for a walk of 10 000 000 objects (a core router's):
// served on loopback from a snapshot, walked through the real (offscreen)
// window, the heap the lines cost per line after the walk and at its peak,
// beside the same for 100 000 objects in the same program. Several GB of
// memory and minutes of time: run by hand, never in CI.
//
//   <build>/bench/window_ten_million_bench
#include <benchmark/benchmark.h>

#include <QApplication>

#include "window_bench_main.h"
#include "window_walk.h"

namespace {

void BM_WindowMemory(benchmark::State& state) { windowbench::snapshot_walk(state); }

BENCHMARK(BM_WindowMemory)->Args({100000, 0})->Args({10000000, 0})->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  windowbench::offscreen_by_default();
  QApplication application(argc, argv);
  windowbench::run_benchmarks(argc, argv);
}
