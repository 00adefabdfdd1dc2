// A Walk of 100 000 bindings from the scripted agent through the real window
// (offscreen) against the same walk through the recording window, which does
// no drawing at all. Reports both throughputs in lines per second, their
// ratio, the longest time the GUI thread was kept from its event loop while
// the walk ran, and the heap the lines cost per 100 000 of them (the lines
// kept for Save included).
//
//   <build>/bench/window_walk_bench
//
// Both walks start with run control's start_run. The recording window's walk
// includes its 100-millisecond pause before the worker starts; the real
// window's walk and its stall are measured from the moment start_run returns
// (its pause is a stall by design, not counted). A real window's walk starts
// once the window has loaded its MIB modules (its start-up's background work).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <malloc.h>
#include <memory>
#include <string>

#include "agents.h"
#include "main_window.h"
#include "panes/result_pane.h"
#include "recording_window.h"
#include "run/controls.h"
#include "run/run_control.h"

namespace {

constexpr int kObjects = 100000;

testsupport::ScriptedAgent& agent() {
  static auto* a = new testsupport::ScriptedAgent("normal", kObjects);
  return *a;
}

// Heap bytes in use (glibc's count of allocated chunks).
double resident_bytes() { return static_cast<double>(mallinfo2().uordblks); }

void BM_WalkRecordingWindow(benchmark::State& state) {
  std::size_t lines = 0;
  double seconds = 0;
  double memory = 0;
  for (auto _ : state) {
    testsupport::RecordingWindow window;
    const std::string port = std::to_string(agent().port());
    window.set_v2c_form(u"Walk", std::u16string(port.begin(), port.end()));
    window.set_text(run::kOid, u"");
    window.set_text(run::kTimeout, u"5");
    const double before = resident_bytes();
    const auto start = std::chrono::steady_clock::now();
    window.control().start_run();
    if (!window.wait_idle(std::chrono::minutes(10))) state.SkipWithError("walk did not finish");
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    lines = window.pane(run::kSelectablePane).size();
    memory = std::max(memory, resident_bytes() - before);
  }
  state.counters["lines"] = static_cast<double>(lines);
  state.counters["lines_per_s"] = static_cast<double>(lines) * static_cast<double>(state.iterations()) / seconds;
  state.counters["MB_per_100k_lines"] = memory / 1e6 * 100000.0 / std::max<std::size_t>(lines, 1);
}

// One walk through the real window, from the Start click to the idle window.
struct WindowWalk {
  double seconds = 0;  // from the return of start_run (after its pause) to idle
  qint64 longest_stall_ns = 0;
  std::size_t lines = 0;
  double memory = 0;  // heap growth, the window's lines included
};

WindowWalk walk_real_window(int port, const QString& community) {
  WindowWalk result;
  auto* window = new app::MainWindow;
  window->show();
  // The window loads its MIB modules once, at start-up, in the background; a
  // walk measured here is one started once that is done, as an operator's is.
  if (window->mib_loading()) {
    QEventLoop loaded;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, [&] {
      if (!window->mib_loading()) loaded.quit();
    });
    check.start(20);
    loaded.exec();
  }
  QApplication::processEvents();
  qobject_cast<QLineEdit*>(window->control(run::kAddress))->setText("127.0.0.1");
  qobject_cast<QLineEdit*>(window->control(run::kPort))->setText(QString::number(port));
  qobject_cast<QLineEdit*>(window->control(run::kCommunity))->setText(community);
  qobject_cast<QLineEdit*>(window->control(run::kTimeout))->setText("5");
  const double before = resident_bytes();

  // A timer that fires as often as it can: the longest gap between two of
  // its firings is the longest time the GUI thread could not get to it.
  QElapsedTimer clock;
  qint64 last = 0;
  qint64 stall = 0;
  QTimer probe;
  probe.setTimerType(Qt::PreciseTimer);
  probe.setInterval(1);
  QObject::connect(&probe, &QTimer::timeout, [&] {
    const qint64 now = clock.nsecsElapsed();
    stall = std::max(stall, now - last);
    last = now;
  });
  QEventLoop loop;
  QTimer done;
  done.setInterval(5);
  QObject::connect(&done, &QTimer::timeout, [&] {
    if (!window->run_control().run_active()) loop.quit();
  });

  qobject_cast<QPushButton*>(window->control(run::kStart))->click();  // returns after start_run
  const auto start = std::chrono::steady_clock::now();
  clock.start();
  probe.start();
  done.start();
  loop.exec();
  probe.stop();
  done.stop();
  result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  result.longest_stall_ns = stall;
  result.lines = static_cast<std::size_t>(window->pane(run::kSelectablePane)->count());
  QApplication::processEvents();
  result.memory = resident_bytes() - before;
  window->close();
  delete window;
  QApplication::processEvents();
  return result;
}

void BM_WalkRealWindow(benchmark::State& state) {
  std::size_t lines = 0;
  double seconds = 0;
  double memory = 0;
  qint64 longest_stall_ns = 0;
  for (auto _ : state) {
    const WindowWalk walk = walk_real_window(agent().port(), QStringLiteral("public"));
    seconds += walk.seconds;
    longest_stall_ns = std::max(longest_stall_ns, walk.longest_stall_ns);
    lines = walk.lines;
    memory = std::max(memory, walk.memory);
  }
  state.counters["lines"] = static_cast<double>(lines);
  state.counters["lines_per_s"] = static_cast<double>(lines) * static_cast<double>(state.iterations()) / seconds;
  state.counters["longest_stall_ms"] = static_cast<double>(longest_stall_ns) / 1e6;
  state.counters["MB_per_100k_lines"] = memory / 1e6 * 100000.0 / std::max<std::size_t>(lines, 1);
}

// For bench/compare_netsnmp.sh: walks the agent at 127.0.0.1:WINDOW_WALK_PORT
// WINDOW_WALK_COUNT times through the real window, each walk when a line
// arrives on standard input, and prints "seconds longest_stall_ms lines" after
// each, so that another program's runs can go in between.
int walk_on_request(int port, const QString& community, int count) {
  std::string line;
  for (int i = 0; i < count && std::getline(std::cin, line); ++i) {
    const WindowWalk walk = walk_real_window(port, community);
    std::printf("%.3f %.1f %zu\n", walk.seconds, static_cast<double>(walk.longest_stall_ns) / 1e6, walk.lines);
    std::fflush(stdout);
  }
  return 0;
}

BENCHMARK(BM_WalkRecordingWindow)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_WalkRealWindow)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  if (!qEnvironmentVariableIsEmpty("WINDOW_WALK_PORT")) {
    const int status = walk_on_request(qEnvironmentVariableIntValue("WINDOW_WALK_PORT"),
                                       qEnvironmentVariable("WINDOW_WALK_COMMUNITY", QStringLiteral("public")),
                                       qEnvironmentVariableIntValue("WINDOW_WALK_COUNT"));
    std::fflush(stdout);
    std::_Exit(status);
  }
  benchmark::Initialize(&argc, argv);
  agent();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  delete &agent();
  std::fflush(stdout);
  std::_Exit(0);
}
