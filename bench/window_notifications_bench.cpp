// The notifications window (offscreen) under a steady stream of SNMPv2c
// traps, 2,000 a second for five seconds and faster: does the list keep up,
// and how long was the GUI thread kept from its event loop?
//
//   <build>/bench/window_notifications_bench
//
// longest_stall_ms is the longest gap between two firings of a 1 ms timer
// while the traps arrive; listed counts the rows the list shows at the end
// (all of them: the window keeps 10,000).
//
// BM_WindowFlood: the biggest traps a sender can make (65,400 bytes, 9,334
// bindings each) at 300 a second, about 20 MB/s: peak_rss_MB is the process's
// peak resident memory during the flood (counted from its start), with the
// longest stall and the rows listed at the end.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QSettings>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>

#include <fstream>
#include <string>
#include <thread>

#include "mib/load.h"
#include "notify/names.h"
#include "notify/notification_model.h"
#include "notify/notifications_window.h"
#include "settings.h"
#include "trap_blaster.h"
#include "window_bench_main.h"

namespace {

// The longest the GUI thread was kept from its event loop: the longest gap
// between two firings of a 1 ms timer, in nanoseconds.
class StallProbe {
 public:
  StallProbe() {
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(1);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      const qint64 now = clock_.nsecsElapsed();
      longest_ = std::max(longest_, now - last_);
      last_ = now;
    });
  }
  void start() {
    clock_.start();
    timer_.start();
  }
  void stop() { timer_.stop(); }
  qint64 longest() const { return longest_; }

 private:
  QElapsedTimer clock_;
  QTimer timer_;
  qint64 last_ = 0;
  qint64 longest_ = 0;
};

// Shown and receiving on 127.0.0.1, on a port the system picks.
void start_on_loopback(app::NotificationsWindow& window, benchmark::State& state) {
  window.show();
  window.findChild<QComboBox*>(QStringLiteral("listenAddress"))->setCurrentText(QStringLiteral("127.0.0.1"));
  window.findChild<QSpinBox*>(QStringLiteral("listenPort"))->setValue(0);
  if (!window.start()) state.SkipWithError("cannot listen");
  QApplication::processEvents();
}

// The peak resident memory since the last reset, in MB (VmHWM).
double peak_rss_mb() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  }
  return 0;
}
void reset_peak_rss() { std::ofstream("/proc/self/clear_refs") << "5"; }

void BM_WindowFlood(benchmark::State& state) {
  const std::size_t count = static_cast<std::size_t>(state.range(0));
  const double rate = static_cast<double>(state.range(1));
  const auto datagram = benchsupport::v2c_biggest_trap();
  qint64 stall = 0;
  int listed = 0;
  double peak = 0;
  for (auto _ : state) {
    app::NotificationsWindow window(nullptr);
    start_on_loopback(window, state);
    reset_peak_rss();
    StallProbe probe;
    std::atomic<bool> sent{false};
    std::thread sender([&] {
      benchsupport::blast(window.port(), datagram, count, rate);
      sent = true;
    });
    QEventLoop loop;
    QTimer done;
    done.setInterval(100);
    // Until everything sent is in and the list has taken it (two turns without a change).
    int settled = 0;
    int rows = -1;
    QObject::connect(&done, &QTimer::timeout, [&] {
      const int now = window.model()->rowCount();
      settled = sent && now == rows ? settled + 1 : 0;
      rows = now;
      if (settled >= 5) loop.quit();
    });
    probe.start();
    done.start();
    loop.exec();
    probe.stop();
    sender.join();
    stall = std::max(stall, probe.longest());
    listed = window.model()->rowCount();
    peak = std::max(peak, peak_rss_mb());
    window.stop();
  }
  state.counters["sent"] = static_cast<double>(count);
  state.counters["listed"] = listed;
  state.counters["longest_stall_ms"] = static_cast<double>(stall) / 1e6;
  state.counters["peak_rss_MB"] = peak;
}

void BM_WindowTrapStream(benchmark::State& state) {
  const std::size_t count = static_cast<std::size_t>(state.range(0));
  const double rate = static_cast<double>(state.range(1));
  qint64 stall = 0;
  int listed = 0;
  for (auto _ : state) {
    app::NotificationsWindow window(nullptr);
    start_on_loopback(window, state);

    StallProbe probe;
    std::atomic<bool> sent{false};
    std::thread sender([&] {
      benchsupport::blast(window.port(), benchsupport::v2c_link_down(), count, rate);
      sent = true;
    });
    QEventLoop loop;
    QTimer done;
    done.setInterval(5);
    QObject::connect(&done, &QTimer::timeout, [&] {
      if (sent && window.model()->rowCount() >= static_cast<int>(std::min<std::size_t>(count, 10000))) loop.quit();
    });
    QTimer bound;
    bound.setSingleShot(true);
    QObject::connect(&bound, &QTimer::timeout, &loop, &QEventLoop::quit);
    probe.start();
    done.start();
    bound.start(static_cast<int>(count / std::max(rate, 1.0) * 1000) + 10000);
    loop.exec();
    probe.stop();
    sender.join();
    stall = std::max(stall, probe.longest());
    listed = window.model()->rowCount();
    window.stop();
  }
  state.counters["sent"] = static_cast<double>(count);
  state.counters["listed"] = listed;
  state.counters["longest_stall_ms"] = static_cast<double>(stall) / 1e6;
}

// What one turn of the window's poll costs at 2,000 a second: 100
// notifications named by the built-in MIB and added to a list of 10,000.
void BM_ListTurn(benchmark::State& state) {
  mib::LoadOptions options;
  options.default_path = false;
  const notify::Naming naming = notify::mib_naming(mib::load(options));
  std::int32_t version = 0;
  std::span<const std::uint8_t> community;
  snmp::Pdu pdu;
  const auto datagram = benchsupport::v2c_link_down();
  (void)snmp::detail::decode_community_message(datagram, version, community, pdu);
  std::vector<notify::EntryPtr> batch;
  for (int i = 0; i < 100; ++i) {
    auto e = std::make_shared<notify::Entry>();
    e->time = std::chrono::system_clock::now();
    e->notification.version = 1;
    e->notification.vbs = pdu.vbs();
    e->notification.trap_oid = snmp::Oid("1.3.6.1.6.3.1.1.5.3");
    batch.push_back(std::move(e));
  }
  app::NotificationModel model;
  for (int i = 0; i < 100; ++i) model.append(batch, naming);
  for (auto _ : state) model.append(batch, naming);
  state.counters["rows"] = model.rowCount();
}

// {count, rate per second}
BENCHMARK(BM_ListTurn)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WindowTrapStream)->Args({10000, 2000})->Args({50000, 10000})
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_WindowFlood)->Args({3000, 300})->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  windowbench::offscreen_by_default();
  // The window remembers where it listened: in a folder of the run's own.
  QTemporaryDir settings;
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
  app::Settings::set_folder(settings.path());
  QApplication application(argc, argv);
  windowbench::run_benchmarks(argc, argv);
}
