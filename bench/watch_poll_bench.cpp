// What watching costs: 100 objects polled every second for 20 seconds, the
// poller's whole process CPU time over the wall time, as a percentage of one
// core ("core_percent"; under 2 is the aim). Against the watch tests' own
// agent (100 Counter64 objects, one Get a poll), and against snmpd over
// v2c and over v3 (SHA and AES: a v3MP, an engine-ID discovery and the
// keys of the user made anew for every poll). The agents run in processes
// of their own and are not counted.
//
//   <build>/bench/watch_poll_bench
#include <benchmark/benchmark.h>
#include <time.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "agents.h"
#include "watch/poller.h"

namespace {

constexpr int kObjects = 100;
constexpr int kPolls = 20;

double process_cpu_seconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

watch::Target target(int port) {
  watch::Target t;
  t.address = "127.0.0.1";
  t.port = static_cast<std::uint16_t>(port);
  t.community = "public";
  return t;
}

// Watches for kPolls polls; the share of one core the process used meanwhile.
void measure(benchmark::State& state, const watch::Target& t, const std::vector<watch::Watched>& objects) {
  for (auto _ : state) {
    std::mutex mutex;
    std::condition_variable changed;
    int polls = 0;
    int gaps = 0;
    const double cpu_before = process_cpu_seconds();
    const auto wall_before = std::chrono::steady_clock::now();
    {
      watch::Poller poller(t, objects, std::chrono::seconds(1), [&](watch::Poll poll) {
        std::lock_guard lock(mutex);
        for (const watch::Sample& s : poll.samples) gaps += s.kind == watch::ValueKind::none ? 1 : 0;
        ++polls;
        changed.notify_all();
        return polls < kPolls;
      });
      std::unique_lock lock(mutex);
      changed.wait_for(lock, std::chrono::seconds(kPolls * 3), [&] { return polls >= kPolls; });
    }
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_before).count();
    const double cpu = process_cpu_seconds() - cpu_before;
    state.SetIterationTime(wall);
    state.counters["core_percent"] = 100.0 * cpu / wall;
    state.counters["polls"] = polls;
    state.counters["gaps"] = gaps;
  }
}

void BM_Watch100ObjectsScriptedAgent(benchmark::State& state) {
  std::string plan = R"({"objects": [)";
  std::vector<watch::Watched> objects;
  for (int i = 1; i <= kObjects; ++i) {
    const std::string oid = "1.3.6.1.4.1.99999.4." + std::to_string(i) + ".0";
    plan += (i > 1 ? "," : "") + std::string("[\"") + oid + "\", \"Counter64\"]";
    objects.push_back({snmp::Oid(oid), false});
  }
  plan += R"(], "steps": [)";
  for (int step = 0; step < 3; ++step) {
    plan += std::string(step ? "," : "") + R"({"uptime": )" + std::to_string(100 * (step + 1)) + R"(, "values": [)";
    for (int i = 1; i <= kObjects; ++i) plan += (i > 1 ? "," : "") + std::to_string(1000000ull * i * (step + 1));
    plan += "]}";
  }
  plan += "]}";
  testsupport::PysnmpAgent agent("watch_agent.py", {"--plan", plan});
  measure(state, target(agent.port()), objects);
}

// The first 100 instances snmpd serves from the interfaces group on.
std::vector<watch::Watched> snmpd_objects(const testsupport::SnmpdAgent& agent) {
  std::vector<watch::Watched> objects;
  for (const std::string& oid : testsupport::snmpbulkwalk_oids({"-v2c", "-c", "public", agent.address(), "1.3.6.1.2.1.2"})) {
    if (objects.size() == kObjects) break;
    objects.push_back({snmp::Oid(oid), false});
  }
  return objects;
}

void BM_Watch100ObjectsSnmpdV2c(benchmark::State& state) {
  testsupport::SnmpdAgent agent;
  measure(state, target(agent.port()), snmpd_objects(agent));
}

void BM_Watch100ObjectsSnmpdV3(benchmark::State& state) {
  testsupport::SnmpdAgent agent;
  watch::Target t = target(agent.port());
  t.version = watch::Version::v3;
  t.user = "sha_aes";
  t.auth_protocol = "SHA1";
  t.auth_password = "auth-pass-sha_aes";
  t.priv_protocol = "AES128";
  t.priv_password = "priv-pass-sha_aes";
  measure(state, t, snmpd_objects(agent));
}

BENCHMARK(BM_Watch100ObjectsScriptedAgent)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_Watch100ObjectsSnmpdV2c)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_Watch100ObjectsSnmpdV3)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
