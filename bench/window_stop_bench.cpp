// How long Stop takes to end a request that waits for its answer: from the
// click on Stop (or run control's request_stop) to the idle window, with a
// device that never answers and a 30-second time-out. Get and Walk, SNMPv2c
// and SNMPv3, through the real window (offscreen) and through the recording
// window (run control alone). Reports the median and the longest in ms.
//
//   <build>/bench/window_stop_bench
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "agents.h"
#include "main_window.h"
#include "recording_window.h"
#include "run/controls.h"
#include "run/run_control.h"
#include "window_bench_main.h"

namespace {

// One case to measure. `request` is the text chosen in the request-type box of the real window;
// BM_StopRunControl looks at its first letter alone. It points at a string literal, so copies of a
// Form stay valid.
struct Form {
  const char* request;
  bool v3;
};

// Fills the real window's form by control id, so each id has to name a widget of the type it is
// cast to. The version decides which field gets the name: the user for v3, the community for v2c.
void fill(app::MainWindow& window, const Form& form, int port) {
  auto text = [&](int control, const QString& value) { qobject_cast<QLineEdit*>(window.control(control))->setText(value); };
  text(run::kAddress, "127.0.0.1");
  text(run::kPort, QString::number(port));
  // Far longer than a stop should take, so a run that ends at once was ended by Stop and not by
  // its own time-out.
  text(run::kTimeout, "30");
  text(run::kOid, "1.3.6.1.2.1.1.1.0");
  qobject_cast<QComboBox*>(window.control(run::kRequestType))->setCurrentText(form.request);
  qobject_cast<QComboBox*>(window.control(run::kVersion))->setCurrentText(form.v3 ? "v3" : "v2c");
  text(form.v3 ? run::kAuthUser : run::kCommunity, form.v3 ? "operator" : "public");
  if (form.v3) text(run::kAuthPassword, "Auth-pass-5521");
}

// Runs the event loop until pred holds (checked every millisecond).
void spin_until(const std::function<bool()>& pred) {
  QEventLoop loop;
  QTimer check;
  check.setTimerType(Qt::PreciseTimer);
  QObject::connect(&check, &QTimer::timeout, [&] {
    if (pred()) loop.quit();
  });
  check.start(1);
  // Checked once before the loop starts, so a condition that already holds costs no timer tick.
  // There is no upper limit: a condition that never holds keeps the benchmark here.
  if (!pred()) loop.exec();
}

// Takes its own copy because it sorts. With nine times the median is ms[4], the fifth; an even
// count gives the upper of the middle two.
void report(benchmark::State& state, std::vector<double> ms) {
  std::sort(ms.begin(), ms.end());
  state.counters["median_ms"] = ms.empty() ? 0 : ms[ms.size() / 2];
  state.counters["longest_ms"] = ms.empty() ? 0 : ms.back();
}

void BM_StopRealWindow(benchmark::State& state, Form form) {
  auto* window = new app::MainWindow;
  window->show();
  // The background load has to be over first, or its work on the event loop could add to the first
  // times.
  spin_until([&] { return !window->mib_loading(); });
  std::vector<double> ms;
  for (auto _ : state) {
    // A new peer for each round, so the datagrams counted belong to this run; its port may differ,
    // hence the form is filled again.
    testsupport::SilentPeer peer;
    fill(*window, form, peer.port());
    qobject_cast<QPushButton*>(window->control(run::kStart))->click();
    // Stop is clicked only once a request has gone out, so the run is really waiting for an
    // answer.
    spin_until([&] { return peer.datagrams() > 0; });
    QElapsedTimer clock;
    // Started before the click, so the time spent in the click's own handler counts too. The end
    // is seen by a 1 ms timer, which limits how fine the figure can be.
    clock.start();
    qobject_cast<QPushButton*>(window->control(run::kStop))->click();
    spin_until([&] { return !window->run_control().run_active(); });
    ms.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
    state.SetIterationTime(static_cast<double>(clock.nsecsElapsed()) / 1e9);
  }
  report(state, ms);
  window->close();
  delete window;
  QApplication::processEvents();
}

void BM_StopRunControl(benchmark::State& state, Form form) {
  std::vector<double> ms;
  for (auto _ : state) {
    testsupport::SilentPeer peer;
    testsupport::RecordingWindow window;
    // "Get" starts with G; any other request becomes a Walk. The v2c form is set first and the v3
    // fields then override its version.
    window.set_v2c_form(form.request[0] == 'G' ? u"Get" : u"Walk", testsupport::widen(std::to_string(peer.port())));
    window.set_text(run::kTimeout, u"30");
    if (form.v3) {
      window.set_text(run::kVersion, u"v3");
      window.set_text(run::kAuthUser, u"operator");
      window.set_text(run::kAuthPassword, u"Auth-pass-5521");
    }
    window.control().start_run();
    if (!peer.wait_datagrams(1, std::chrono::seconds(30))) state.SkipWithError("nothing was sent");
    const auto start = std::chrono::steady_clock::now();
    window.control().request_stop();
    if (!window.wait_idle(std::chrono::seconds(60))) state.SkipWithError("the run did not end");
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    ms.push_back(took.count() * 1e3);
    state.SetIterationTime(took.count());
  }
  report(state, ms);
}

// Manual time keeps the set-up of each round, such as the peer and the wait for its first
// datagram, out of the reported time.
BENCHMARK_CAPTURE(BM_StopRealWindow, v2c_get, Form{"Get", false})->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(9);
BENCHMARK_CAPTURE(BM_StopRealWindow, v2c_walk, Form{"Walk", false})->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(9);
BENCHMARK_CAPTURE(BM_StopRealWindow, v3_get, Form{"Get", true})->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(9);
BENCHMARK_CAPTURE(BM_StopRealWindow, v3_walk, Form{"Walk", true})->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(9);
BENCHMARK_CAPTURE(BM_StopRunControl, v2c_get, Form{"Get", false})->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(9);
BENCHMARK_CAPTURE(BM_StopRunControl, v3_walk, Form{"Walk", true})->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(9);

}  // namespace

int main(int argc, char** argv) {
  // Has to come before the QApplication, which picks its platform when it is made.
  windowbench::offscreen_by_default();
  QApplication application(argc, argv);
  windowbench::run_benchmarks(argc, argv);
}
