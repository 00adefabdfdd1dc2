// The window's start-up: from nothing to the main window built, shown and
// painted once (offscreen), as the entry point does it.
//
//   <build>/bench/window_startup_bench
//
// Compare its figure before and after a change to the window: start-up must
// not grow by more than a tenth. The window's MIB modules load on a thread of
// their own; the time until that load is in is not part of start-up.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QWindow>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>

#include "main_window.h"
#include "window_bench_main.h"

namespace {

// Runs events until the condition holds, for at most `ms` milliseconds.
bool wait_until(const std::function<bool()>& condition, int ms = 60000) {
  QElapsedTimer clock;
  clock.start();
  while (!condition()) {
    if (clock.elapsed() > ms) return false;
    QApplication::processEvents();
  }
  return true;
}

void BM_WindowStartup(benchmark::State& state) {
  for (auto _ : state) {
    auto* window = new app::MainWindow;
    window->show();
    if (!wait_until([window] { return window->windowHandle() && window->windowHandle()->isExposed(); }))
      state.SkipWithError("window not exposed");
    window->repaint();
    state.PauseTiming();
    // The MIB modules load in the background, not in the start-up measured
    // here; let each load end before the next window starts its own.
    wait_until([window] { return !window->mib_loading(); }, 60000);
    window->close();
    delete window;
    QApplication::processEvents();
    state.ResumeTiming();
  }
}

BENCHMARK(BM_WindowStartup)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// From nothing to the window's names ready (its MIB load delivered) with the
// built-in table alone: MIBDIRS names an empty directory. At most 100 ms.
void BM_WindowNamesReady(benchmark::State& state) {
  const QByteArray old = qgetenv("MIBDIRS");
  char dir[] = "/tmp/mib-bench-XXXXXX";
  if (mkdtemp(dir) == nullptr) {
    state.SkipWithError("no temporary directory");
    return;
  }
  qputenv("MIBDIRS", dir);
  for (auto _ : state) {
    auto* window = new app::MainWindow;
    window->show();
    if (!wait_until([window] { return !window->mib_loading(); })) state.SkipWithError("names never ready");
    state.PauseTiming();
    window->close();
    delete window;
    QApplication::processEvents();
    state.ResumeTiming();
  }
  qputenv("MIBDIRS", old);
  rmdir(dir);
}
BENCHMARK(BM_WindowNamesReady)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
  windowbench::offscreen_by_default();
  QApplication application(argc, argv);
  windowbench::run_benchmarks(argc, argv);
}
