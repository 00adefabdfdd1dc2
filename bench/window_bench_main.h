// The end of a window benchmark's main(): its benchmarks run under the
// QApplication that main() made, then the program leaves at once, without
// tearing its windows and agents down one by one.
#pragma once

#include <benchmark/benchmark.h>

#include <QtGlobal>
#include <cstdio>
#include <cstdlib>
#include <functional>

namespace windowbench {

// Offscreen unless the environment names a platform (a real display).
inline void offscreen_by_default() {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
}

// Runs the benchmarks the command line picks; `prepare` runs once before them.
[[noreturn]] inline void run_benchmarks(int& argc, char** argv, const std::function<void()>& prepare = {}) {
  benchmark::Initialize(&argc, argv);
  if (prepare) prepare();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::fflush(stdout);
  std::_Exit(0);
}

}  // namespace windowbench
