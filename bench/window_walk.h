// One walk through the real (offscreen) window, measured: its time from the
// Start click to the idle window, the longest time the GUI thread was kept
// from its event loop, the heap the window's lines cost after the walk and at
// its peak, optionally with View > Names in Lines switched while it runs.
// Shared by the window walk benchmarks.
#pragma once

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <malloc.h>
#include <memory>
#include <string>

#include "main_window.h"
#include "panes/output_panes.h"
#include "panes/result_pane.h"
#include "run/controls.h"
#include "run/run_control.h"
#include "replay/responder.h"
#include "snapshot/snapshot.h"

namespace windowbench {

// Heap bytes in use (glibc's count of allocated chunks).
inline double resident_bytes() { return static_cast<double>(mallinfo2().uordblks); }

// A walk of n objects to serve on loopback: an interface-table-like mix of
// strings, integers, counters and addresses, lines of some 60 characters.
inline snapshot::Snapshot interface_walk(std::size_t n) {
  snapshot::Snapshot s;
  s.bindings.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    snapshot::Binding b;
    b.oid = {1, 3, 6, 1, 2, 1, 2, 2, 1, static_cast<std::uint32_t>(1 + i % 22), static_cast<std::uint32_t>(1 + i / 22)};
    switch (i % 4) {
      case 0:
        b.type = snapshot::Type::kOctetString;
        b.bytes = "GigabitEthernet0/" + std::to_string(i);
        break;
      case 1:
        b.type = snapshot::Type::kInteger;
        b.integer = static_cast<std::int64_t>(i);
        break;
      case 2:
        b.type = snapshot::Type::kCounter32;
        b.number = (i * 7919) & 0xFFFFFFFF;
        break;
      default:
        b.type = snapshot::Type::kIpAddress;
        b.bytes = std::string("\x0a\x00\x00\x01", 4);
        break;
    }
    s.bindings.push_back(std::move(b));
  }
  snapshot::sort_bindings(s.bindings);
  return s;
}

// One walk through the real window, from the Start click to the idle window.
struct WindowWalk {
  double seconds = 0;  // from the return of start_run (after its pause) to idle
  qint64 longest_stall_ns = 0;
  std::size_t lines = 0;
  double memory = 0;  // heap growth, the window's lines included
  double peak = 0;    // the largest heap growth seen while it ran
};

// fast: the window's Fast walk checked. switch_names_ms > 0: View > Names in
// Lines is switched every that many milliseconds while the walk runs.
inline WindowWalk walk_real_window(int port, const QString& community, bool fast = false, int switch_names_ms = 0) {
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
  qobject_cast<QCheckBox*>(window->control(run::kFastWalk))->setChecked(fast);
  qobject_cast<QLineEdit*>(window->control(run::kMaxRepetitions))->setText("10");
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
  // The heap's peak, looked at every 10 ms.
  double peak = 0;
  QTimer peak_probe;
  peak_probe.setInterval(10);
  QObject::connect(&peak_probe, &QTimer::timeout, [&] { peak = std::max(peak, resident_bytes() - before); });
  QTimer names;
  names.setInterval(std::max(1, switch_names_ms));
  QObject::connect(&names, &QTimer::timeout, [&] { window->set_names_in_lines(!window->names_in_lines()); });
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
  peak_probe.start();
  if (switch_names_ms > 0) names.start();
  done.start();
  loop.exec();
  probe.stop();
  peak_probe.stop();
  names.stop();
  done.stop();
  result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  result.longest_stall_ns = stall;
  result.lines = static_cast<std::size_t>(window->panes().pane(run::kSelectablePane)->count());
  QApplication::processEvents();
  result.memory = resident_bytes() - before;
  result.peak = std::max(peak, result.memory);
  if (window->names_in_lines()) window->set_names_in_lines(false);
  window->close();
  delete window;
  QApplication::processEvents();
  return result;
}

// A benchmark's counters for the worst of its walks, which took `seconds` in all.
inline void report_walk(benchmark::State& state, const WindowWalk& worst, double seconds) {
  const double lines = static_cast<double>(std::max<std::size_t>(worst.lines, 1));
  state.counters["lines"] = static_cast<double>(worst.lines);
  state.counters["lines_per_s"] = lines * static_cast<double>(state.iterations()) / seconds;
  state.counters["longest_stall_ms"] = static_cast<double>(worst.longest_stall_ns) / 1e6;
  state.counters["bytes_per_line"] = worst.memory / lines;
  state.counters["peak_bytes_per_line"] = worst.peak / lines;
  state.counters["MB_per_100k_lines"] = worst.memory / 1e6 * 100000.0 / lines;
}

// A benchmark of walks served from interface_walk(objects) on loopback; args: objects, and the milliseconds between switches of Names in Lines (0: none).
inline void snapshot_walk(benchmark::State& state) {
  std::string error;
  auto responder =
      replay::Responder::start(windowbench::interface_walk(static_cast<std::size_t>(state.range(0))), error);
  if (!responder) {
    state.SkipWithError(error.c_str());
    return;
  }
  windowbench::WindowWalk worst;
  double seconds = 0;
  for (auto _ : state) {
    const WindowWalk walk = walk_real_window(responder->port(), QString::fromStdString(responder->community()), false,
                                             static_cast<int>(state.range(1)));
    seconds += walk.seconds;
    worst.longest_stall_ns = std::max(worst.longest_stall_ns, walk.longest_stall_ns);
    worst.lines = walk.lines;
    worst.memory = std::max(worst.memory, walk.memory);
    worst.peak = std::max(worst.peak, walk.peak);
  }
  windowbench::report_walk(state, worst, seconds);
}

}  // namespace windowbench
