// SNMPv1 and Set against the test snmpd:
// - BM_WalkV1Ratio: a Walk of the whole view over SNMPv1 (one GetNext a
//   request) through run_walk_v1 and run control's output sink into a
//   recording window, alternated with net-snmp's `snmpwalk -v1` of the same
//   view; the counter "ratio" is the median of ours over the median of
//   theirs (below 1.0: ours is faster).
// - BM_SetV2c, BM_SetV3: one SetRequest of an INTEGER through run_set, the
//   whole run (session, for SNMPv3 the discovery and the keys) each time.
//
//   <build>/bench/walk_v1_set_bench
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "agents.h"
#include "walk_ratio.h"
#include "ops/set.h"
#include "ops/v1/workers.h"
#include "recording_window.h"
#include "run/controls.h"
#include "run/run_control.h"

namespace {

std::size_t walk_theirs();

// The agent, started once and walked once (untimed) so that its caches are filled.
testsupport::SnmpdAgent& agent() {
  static std::unique_ptr<testsupport::SnmpdAgent> a;
  if (!a) {
    testsupport::SnmpdOptions options;
    // A writable object of the agent's that does nothing but keep its value:
    // the time measured is the request's, not the agent's work behind it.
    options.extra_config = {"rwcommunity private 127.0.0.1",
                            "createUser benchsetter SHA bench-auth-pass AES bench-priv-pass",
                            "rwuser benchsetter priv", "override -rw .1.3.6.1.4.1.99999.20.1.0 integer 1"};
    a = std::make_unique<testsupport::SnmpdAgent>(options);
    (void)walk_theirs();
  }
  return *a;
}

std::size_t walk_ours() {
  testsupport::RecordingWindow window;
  run::RunControl& control = window.control();
  ops::run_walk_v1("127.0.0.1", std::to_string(agent().port()), "public", "2", "",
                   [&control](std::u16string block) { return control.append_output(std::move(block)); },
                   [&control](std::u16string text) { control.finish_run(std::move(text)); }, u"p*******");
  return window.pane(run::kSelectablePane).size();
}

std::size_t walk_theirs() {
  const std::string out =
      testsupport::run_command({"snmpwalk", "-v1", "-c", "public", "-t2", "-On", agent().address(), ".1"});
  std::size_t lines = 0;
  for (const char c : out) lines += c == '\n';
  return lines;
}

void BM_WalkV1Ratio(benchmark::State& state) {
  (void)agent();
  benchwalk::walk_ratio(state, &walk_ours, &walk_theirs);
}

bool no_stop(std::u16string) { return false; }
void finished(std::u16string) {}

void set_once(snmp::snmp_version version) {
  ops::Device d;
  d.version = version;
  d.address = "127.0.0.1";
  d.port = std::to_string(agent().port());
  d.timeout = "2";
  d.masked_community = u"p*******";
  if (version != snmp::version3) d.community = "private";  // for SNMPv3 this is the context: none
  if (version == snmp::version3) {
    d.auth_protocol = "SHA1";
    d.user_name = "benchsetter";
    d.auth_password = "bench-auth-pass";
    d.priv_protocol = "AES128";
    d.priv_password = "bench-priv-pass";
  }
  snmp::Vb value{snmp::Oid("1.3.6.1.4.1.99999.20.1.0")};
  value.set_int32(2);
  ops::run_set(d, {value}, &no_stop, &finished);
}

void BM_SetV2c(benchmark::State& state) {
  (void)agent();
  for (auto _ : state) set_once(snmp::version2c);
}

void BM_SetV3(benchmark::State& state) {
  (void)agent();
  for (auto _ : state) set_once(snmp::version3);
}

BENCHMARK(BM_WalkV1Ratio)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(7);
BENCHMARK(BM_SetV2c)->Unit(benchmark::kMicrosecond)->UseRealTime()->Iterations(200);
BENCHMARK(BM_SetV3)->Unit(benchmark::kMicrosecond)->UseRealTime()->Iterations(100);

}  // namespace

BENCHMARK_MAIN();
