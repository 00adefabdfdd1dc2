// The window's start-up: from nothing to the main window built, shown and
// painted once (offscreen), as the entry point does it.
//
//   <build>/bench/window_startup_bench
//
// Compare its figure before and after a change to the window: start-up must
// not grow by more than a tenth.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTest>

#include <cstdio>
#include <cstdlib>

#include "main_window.h"

namespace {

void BM_WindowStartup(benchmark::State& state) {
  for (auto _ : state) {
    auto* window = new app::MainWindow;
    window->show();
    if (!QTest::qWaitForWindowExposed(window)) state.SkipWithError("window not exposed");
    window->repaint();
    state.PauseTiming();
    window->close();
    delete window;
    QApplication::processEvents();
    state.ResumeTiming();
  }
}

BENCHMARK(BM_WindowStartup)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::fflush(stdout);
  std::_Exit(0);
}
