// The notification receiver under a stream of SNMPv2c traps from a loopback
// sender: as fast as the sender can, and at steady rates. Every run counts
// what was sent against what the kernel dropped (the socket's buffer was
// full: SO_RXQ_OVFL) and what was taken, so "none lost that the kernel
// delivered" reads as lost_after_kernel = 0.
//
//   <build>/bench/notify_throughput_bench
//
// BM_Receiver: the library alone (decoded into the log, nothing printed).
// BM_Cli: snmp-browser-cli --listen, its blocks written to a file; the rate
// counts blocks printed per second, from the first datagram sent to the last
// block written.
// BM_ReceiverMemory: the heap after 20,000 and after 200,000 notifications
// with the default 10,000 kept: flat once N are held.
// BM_CliBiggest: --listen under the biggest traps a sender can make (65,400
// bytes, 9,334 bindings each) at 2,000 a second, printed to /dev/null:
// peak_rss_MB is the program's peak resident memory, for 5 and for 20 seconds
// of the flood (flat: what is printed is let go, and what waits is bounded by
// the 256 MiB budget).
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <malloc.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>

#include "notify/log.h"
#include "notify/receiver.h"
#include "trap_blaster.h"

extern char** environ;

namespace {

using namespace std::chrono_literals;

double heap_bytes() { return static_cast<double>(mallinfo2().uordblks); }

std::uint16_t free_port() {
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  (void)::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  (void)::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  ::close(fd);
  return ntohs(a.sin_port);
}

// Waits until `done` holds, at most `bound`.
template <typename Pred>
bool wait_until(Pred done, std::chrono::milliseconds bound) {
  const auto end = std::chrono::steady_clock::now() + bound;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

// On 127.0.0.1, any free port, no SNMPv3 user.
bool start_on_loopback(notify::Receiver& receiver) {
  notify::Options o;
  o.address = "127.0.0.1";
  o.port = 0;
  o.engine.engine_id = notify::new_engine_id();
  return receiver.start(o).ok();
}

void BM_Receiver(benchmark::State& state) {
  const std::size_t count = static_cast<std::size_t>(state.range(0));
  const double rate = static_cast<double>(state.range(1));
  const auto datagram = benchsupport::v2c_link_down();
  notify::Counts last;
  double seconds = 0;
  for (auto _ : state) {
    auto log = std::make_shared<notify::Log>();
    notify::Receiver receiver(log);
    if (!start_on_loopback(receiver)) state.SkipWithError("cannot listen");
    const auto start = std::chrono::steady_clock::now();
    benchsupport::blast(receiver.port(), datagram, count, rate);
    // Until everything sent is either taken or counted as dropped.
    (void)wait_until(
        [&] {
          const notify::Counts c = receiver.counts();
          return c.datagrams + c.kernel_drops >= count;
        },
        10s);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    receiver.stop();
    last = receiver.counts();
  }
  state.counters["sent"] = static_cast<double>(count);
  state.counters["taken"] = static_cast<double>(last.notifications);
  state.counters["kernel_drops"] = static_cast<double>(last.kernel_drops);
  state.counters["unaccounted"] = static_cast<double>(count - last.notifications - last.kernel_drops);
  state.counters["taken_per_s"] =
      static_cast<double>(last.notifications) * static_cast<double>(state.iterations()) / seconds;
}

struct CliRun {
  std::size_t received = 0;
  std::size_t kernel_drops = 0;
  std::size_t printed = 0;
  double seconds = 0;  // first datagram sent to last block written
  double peak_rss_mb = 0;
  bool ok = false;
};

std::size_t blocks_in(const std::string& path) {
  std::ifstream in(path);
  std::size_t n = 0;
  for (std::string line; std::getline(in, line);) n += line.rfind("Notification ", 0) == 0;
  return n;
}

// With `datagram` sent `count` times at `rate`; the blocks go to a file, or
// to /dev/null (`discard`: then only the summary counts them).
CliRun run_cli(std::size_t count, double rate, const std::vector<std::uint8_t>& datagram, bool discard = false) {
  CliRun run;
  const std::string dir = std::filesystem::temp_directory_path() / ("notify-bench-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string out = discard ? "/dev/null" : dir + "/out.txt", err = dir + "/err.txt";
  const std::uint16_t port = free_port();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const std::string cli = BROWSER_CLI, port_text = std::to_string(port), state = "XDG_STATE_HOME=" + dir;
  const char* argv[] = {cli.c_str(), "--listen", "--listen-address", "127.0.0.1", "--listen-port",
                        port_text.c_str(), nullptr};
  const char* envp[] = {"LC_ALL=C", state.c_str(), nullptr};
  pid_t pid = -1;
  if (posix_spawn(&pid, cli.c_str(), &actions, nullptr, const_cast<char**>(argv), const_cast<char**>(envp)) != 0)
    return run;
  posix_spawn_file_actions_destroy(&actions);
  if (wait_until([&] { return benchsupport::port_taken(port); }, 10s)) {
    const auto start = std::chrono::steady_clock::now();
    benchsupport::blast(port, datagram, count, rate);
    // Until the output has not grown for half a second.
    auto last_growth = std::chrono::steady_clock::now();
    std::uintmax_t size = 0;
    while (!discard && std::chrono::steady_clock::now() - last_growth < 500ms) {
      std::this_thread::sleep_for(20ms);
      const std::uintmax_t now = std::filesystem::file_size(out);
      if (now != size) {
        size = now;
        last_growth = std::chrono::steady_clock::now();
      }
    }
    if (discard) std::this_thread::sleep_for(1s);  // what the kernel holds is read
    run.seconds = std::chrono::duration<double>(last_growth - start).count();
  }
  ::kill(pid, SIGINT);
  int status = 0;
  rusage usage{};
  ::wait4(pid, &status, 0, &usage);
  run.peak_rss_mb = static_cast<double>(usage.ru_maxrss) / 1024.0;
  std::ifstream e(err);
  std::stringstream text;
  text << e.rdbuf();
  std::smatch m;
  const std::string summary = text.str();
  if (std::regex_search(summary, m, std::regex(R"((\d+) notifications received)"))) run.received = std::stoul(m[1]);
  if (std::regex_search(summary, m, std::regex(R"((\d+) dropped by the kernel)"))) run.kernel_drops = std::stoul(m[1]);
  run.printed = discard ? run.received : blocks_in(out);
  run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  std::filesystem::remove_all(dir);
  return run;
}

void BM_Cli(benchmark::State& state) {
  const std::size_t count = static_cast<std::size_t>(state.range(0));
  const double rate = static_cast<double>(state.range(1));
  CliRun last;
  double seconds = 0;
  for (auto _ : state) {
    last = run_cli(count, rate, benchsupport::v2c_link_down());
    if (!last.ok) state.SkipWithError("snmp-browser-cli did not end with status 0");
    seconds += last.seconds;
  }
  state.counters["sent"] = static_cast<double>(count);
  state.counters["received"] = static_cast<double>(last.received);
  state.counters["kernel_drops"] = static_cast<double>(last.kernel_drops);
  state.counters["printed"] = static_cast<double>(last.printed);
  state.counters["lost_after_kernel"] = static_cast<double>(last.received) - static_cast<double>(last.printed);
  state.counters["printed_per_s"] = static_cast<double>(last.printed) * static_cast<double>(state.iterations()) / seconds;
}

void BM_CliBiggest(benchmark::State& state) {
  const std::size_t count = static_cast<std::size_t>(state.range(0));
  const double rate = static_cast<double>(state.range(1));
  CliRun last;
  for (auto _ : state) {
    last = run_cli(count, rate, benchsupport::v2c_biggest_trap(), true);
    if (!last.ok) state.SkipWithError("snmp-browser-cli did not end with status 0");
  }
  state.counters["sent"] = static_cast<double>(count);
  state.counters["received"] = static_cast<double>(last.received);
  state.counters["kernel_drops"] = static_cast<double>(last.kernel_drops);
  state.counters["peak_rss_MB"] = last.peak_rss_mb;
}

void BM_ReceiverMemory(benchmark::State& state) {
  const auto datagram = benchsupport::v2c_link_down();
  double after_first = 0, after_all = 0;
  std::size_t held = 0;
  for (auto _ : state) {
    auto log = std::make_shared<notify::Log>();
    notify::Receiver receiver(log);
    if (!start_on_loopback(receiver)) state.SkipWithError("cannot listen");
    const double base = heap_bytes();
    std::size_t sent = 0;
    for (int round = 1; round <= 10; ++round) {
      // Paced well below what the receiver takes, so that none is dropped.
      benchsupport::blast(receiver.port(), datagram, 20000, 100000);
      sent += 20000;
      (void)wait_until([&] { return receiver.counts().datagrams + receiver.counts().kernel_drops >= sent; }, 10s);
      if (round == 1) after_first = heap_bytes() - base;
    }
    after_all = heap_bytes() - base;
    held = log->size();
  }
  state.counters["held"] = static_cast<double>(held);
  state.counters["heap_MB_after_20k"] = after_first / 1e6;
  state.counters["heap_MB_after_200k"] = after_all / 1e6;
}

// {count, rate per second (0: as fast as the sender can)}
BENCHMARK(BM_Receiver)->Args({200000, 0})->Args({100000, 20000})->Args({200000, 100000})
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_Cli)->Args({200000, 0})->Args({100000, 20000})->Args({200000, 50000})
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_ReceiverMemory)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_CliBiggest)->Args({10000, 2000})->Args({40000, 2000})
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
