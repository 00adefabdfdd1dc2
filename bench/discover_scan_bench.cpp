// Discovery of a /24 in a network namespace of agents (tests/support/
// scan_lab.h; run as root): the whole scan at the default rate (200
// requests a second) with a 1 s and a 5 s time-out, one community and the SNMPv3
// engine discovery; and how soon Stop ends a scan under way.
//   <build>/bench/discover_scan_bench
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <optional>
#include <thread>

#include "discover/scan.h"
#include "discover/targets.h"
#include "scan_lab.h"

namespace {

using Clock = std::chrono::steady_clock;

class Quiet final : public discover::ScanSink {
 public:
  void found(const discover::Device&) override { ++found_; }
  std::size_t found_ = 0;
};

testsupport::ScanLab& lab() {
  static testsupport::ScanLab lab("i44-bench");
  return lab;
}

// The lab's /24, or nothing when the lab could not be made (the benchmark
// then says why).
std::optional<discover::Targets> slash24(benchmark::State& state) {
  if (!lab().problem().empty()) {
    state.SkipWithError(lab().problem().c_str());
    return std::nullopt;
  }
  std::string error;
  return discover::parse_targets("198.18.1.0/24", false, error);
}

discover::ScanOptions options() {
  discover::ScanOptions o;
  o.communities.push_back({"public", snmp::version2c, "public"});
  o.timeout = std::chrono::milliseconds(1000);
  o.reverse_names = false;
  return o;
}

void BM_ScanSlash24(benchmark::State& state) {
  const std::optional<discover::Targets> targets = slash24(state);
  if (!targets) return;
  const testsupport::InNetwork in(lab().name());
  discover::Summary s;
  Quiet sink;
  for (auto _ : state) {
    sink.found_ = 0;
    discover::ScanOptions o = options();
    o.timeout = std::chrono::milliseconds(state.range(0));
    s = discover::scan(*targets, o, sink);
  }
  state.counters["found"] = static_cast<double>(sink.found_);
  state.counters["requests"] = static_cast<double>(s.requests);
  state.counters["datagrams"] = static_cast<double>(s.datagrams);
}
// The argument: the time-out in milliseconds.
BENCHMARK(BM_ScanSlash24)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3)->Arg(1000)->Arg(5000);

void BM_StopDuringScan(benchmark::State& state) {
  const std::optional<discover::Targets> targets = slash24(state);
  if (!targets) return;
  const testsupport::InNetwork in(lab().name());
  double worst = 0;
  for (auto _ : state) {
    discover::ScanOptions o = options();
    o.timeout = std::chrono::milliseconds(5000);
    o.cancel = snmp::Cancel::make();
    Quiet sink;
    Clock::time_point ended;
    std::thread scan([&] {
      (void)discover::scan(*targets, o, sink);
      ended = Clock::now();
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    const Clock::time_point stopped = Clock::now();
    o.cancel->trigger();
    scan.join();
    const double ms = std::chrono::duration<double, std::milli>(ended - stopped).count();
    worst = std::max(worst, ms);
    state.SetIterationTime(ms / 1000.0);
  }
  state.counters["worst_stop_ms"] = worst;
}
BENCHMARK(BM_StopDuringScan)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
