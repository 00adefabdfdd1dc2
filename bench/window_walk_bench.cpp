// A Walk of 100 000 bindings from the scripted agent through the real window
// (offscreen) against the same walk through the recording window, which does
// no drawing at all. Reports both throughputs in lines per second, their
// ratio, the longest time the GUI thread was kept from its event loop while
// the walk ran, and the heap the lines cost per 100 000 of them (the lines
// kept for Save included). Then walks of 100 000 and 2 000 000 objects served
// on loopback from a snapshot (the responder is much quicker than the
// scripted agent): bytes of heap per line after the walk and at its peak, the
// longest stall, lines per second; and the 2 000 000-line walk once more with
// View > Names in Lines switched every 300 ms while it runs.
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
#include <QCheckBox>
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
#include "replay/responder.h"
#include "window_walk.h"
#include "run/controls.h"
#include "run/run_control.h"

namespace {

constexpr int kObjects = 100000;

testsupport::ScriptedAgent& agent() {
  static auto* a = new testsupport::ScriptedAgent("normal", kObjects);
  return *a;
}

using windowbench::resident_bytes;
using windowbench::walk_real_window;
using windowbench::WindowWalk;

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

// The walk of the scripted agent through the real window, plain (0) or with Fast walk checked (1).
void BM_WalkRealWindow(benchmark::State& state) {
  std::size_t lines = 0;
  double seconds = 0;
  double memory = 0;
  qint64 longest_stall_ns = 0;
  for (auto _ : state) {
    const WindowWalk walk = walk_real_window(agent().port(), QStringLiteral("public"), state.range(0) != 0);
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

void BM_WalkSnapshotWindow(benchmark::State& state) { windowbench::snapshot_walk(state); }

// For bench/compare_netsnmp.sh: walks the agent at 127.0.0.1:WINDOW_WALK_PORT
// WINDOW_WALK_COUNT times through the real window (Fast walk checked when
// WINDOW_WALK_FAST is 1), each walk when a line arrives on standard input,
// and prints "seconds longest_stall_ms lines" after each, so that another
// program's runs can go in between.
int walk_on_request(int port, const QString& community, int count, bool fast) {
  std::string line;
  for (int i = 0; i < count && std::getline(std::cin, line); ++i) {
    const WindowWalk walk = walk_real_window(port, community, fast);
    std::printf("%.3f %.1f %zu\n", walk.seconds, static_cast<double>(walk.longest_stall_ns) / 1e6, walk.lines);
    std::fflush(stdout);
  }
  return 0;
}

BENCHMARK(BM_WalkRecordingWindow)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_WalkRealWindow)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_WalkSnapshotWindow)
    ->Args({100000, 0})
    ->Args({2000000, 0})
    ->Args({2000000, 300})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  if (!qEnvironmentVariableIsEmpty("WINDOW_WALK_PORT")) {
    const int status = walk_on_request(qEnvironmentVariableIntValue("WINDOW_WALK_PORT"),
                                       qEnvironmentVariable("WINDOW_WALK_COMMUNITY", QStringLiteral("public")),
                                       qEnvironmentVariableIntValue("WINDOW_WALK_COUNT"),
                                       qEnvironmentVariableIntValue("WINDOW_WALK_FAST") == 1);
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
