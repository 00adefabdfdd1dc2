// snmp-browser-cli --watch: against the watch tests' own agent (counters that
// follow a plan) the printed rates and gaps are exact; against snmpd the
// loopback interface's octet counters rise with the traffic the test sends.
#include <arpa/inet.h>
#include <signal.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "agents.h"
#include "cli_process.h"

namespace {

using clitest::CliResult;
using clitest::lines_of;
using clitest::run_cli;
using namespace std::chrono_literals;

const std::vector<std::string> kEnv = {"SNMP_COMMUNITY=public", "TZ=UTC"};

const char* const kA = "1.3.6.1.4.1.99999.2.1.0";
const char* const kB = "1.3.6.1.4.1.99999.2.2.0";

// "2026-12-16T10:00:01.250" in UTC to milliseconds since 1970.
std::int64_t parse_time(const std::string& text) {
  std::tm tm{};
  int ms = 0;
  EXPECT_EQ(std::sscanf(text.c_str(), "%d-%d-%dT%d:%d:%d.%d", &tm.tm_year, &tm.tm_mon, &tm.tm_mday, &tm.tm_hour,
                        &tm.tm_min, &tm.tm_sec, &ms),
            7)
      << text;
  tm.tm_year -= 1900;
  tm.tm_mon -= 1;
  return static_cast<std::int64_t>(timegm(&tm)) * 1000 + ms;
}

// One printed sample line.
struct Line {
  std::int64_t time = 0;
  std::string oid;
  std::uint64_t value = 0;
  std::string rate;  // "-", "1234.5/s", or "" for a value without rate
  std::string rest;  // what follows the rate
};

std::vector<Line> sample_lines(const std::string& out, std::vector<std::string>* others) {
  static const std::regex kLine(R"(^(\S+)  Oid = (\S+)  Value = (\d+)(?:  Rate = (\S+))?(.*)$)");
  std::vector<Line> lines;
  for (const std::string& text : lines_of(out)) {
    std::smatch m;
    if (!std::regex_match(text, m, kLine)) {
      others->push_back(text);
      continue;
    }
    lines.push_back({parse_time(m[1]), m[2], std::stoull(m[3]), m[4], m[5]});
  }
  return lines;
}

// The rise a printed rate stands for over the printed times: exact but for
// the rounding of the rate and of the times to milliseconds.
void expect_rise(const Line& before, const Line& after, double rise) {
  ASSERT_NE(after.rate, "-");
  const double rate = std::stod(after.rate);
  const double seconds = static_cast<double>(after.time - before.time) / 1000.0;
  EXPECT_NEAR(rate * seconds, rise, rise * 0.003 + 0.1) << after.rate << " over " << seconds << " s";
}

TEST(CliWatch, ScriptedCountersPrintExactRatesAndGaps) {
  testsupport::PysnmpAgent agent(
      "watch_agent.py",
      {"--plan", std::string(R"({"objects": [[")") + kA + R"(", "Counter32"], [")" + kB + R"(", "Counter64"]],
      "steps": [{"uptime": 100, "values": [4294967000, 18446744073709551000]},
                {"uptime": 200, "values": [200, 100]},
                "silent",
                {"uptime": 400, "values": [1200, 1100]},
                {"uptime": 50, "values": [10, 10]},
                {"uptime": 150, "values": [1010, 2010]}]})"});
  const CliResult r = run_cli({"--port", std::to_string(agent.port()), "--watch", "1", "--count", "6", "127.0.0.1",
                               kA, kB},
                              kEnv, 60s);
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<std::string> others;
  const std::vector<Line> l = sample_lines(r.out, &others);
  // Five polls answered (two lines each) and one that was not.
  ASSERT_EQ(l.size(), 10u) << r.out;
  ASSERT_EQ(others.size(), 1u) << r.out;
  EXPECT_NE(others[0].find("  SNMP++ Get Error, SNMP++: SNMP request timed out (-5)"), std::string::npos) << others[0];
  for (std::size_t i = 0; i < l.size(); ++i) EXPECT_EQ(l[i].oid, i % 2 == 0 ? kA : kB);
  // First values: no rate yet.
  EXPECT_EQ(l[0].value, 4294967000u);
  EXPECT_EQ(l[0].rate, "-");
  EXPECT_EQ(l[1].rate, "-");
  // Counter32 and Counter64 wrap once.
  expect_rise(l[0], l[2], 496);
  expect_rise(l[1], l[3], 716);
  // After the gap: no rate until the next sample.
  EXPECT_EQ(l[4].value, 1200u);
  EXPECT_EQ(l[4].rate, "-");
  EXPECT_EQ(l[4].rest, "");
  // sysUpTime went back: the agent restarted; no spike.
  EXPECT_EQ(l[6].rate, "-");
  EXPECT_EQ(l[6].rest, "  (agent restarted)");
  EXPECT_EQ(l[7].rest, "  (agent restarted)");
  expect_rise(l[6], l[8], 1000);
  expect_rise(l[7], l[9], 2000);
}

TEST(CliWatch, CsvRowsByName) {
  testsupport::SnmpdAgent agent;
  const CliResult r = run_cli({"--port", std::to_string(agent.port()), "--watch", "1", "--count", "2", "--csv",
                               "--names", "127.0.0.1", "sysUpTime.0", "1.3.6.1.2.1.2.2.1.10.1"},
                              kEnv, 60s);
  ASSERT_EQ(r.status, 0) << r.err;
  const auto lines = lines_of(r.out);
  ASSERT_EQ(lines.size(), 5u) << r.out;
  EXPECT_EQ(lines[0], "time,oid,value,rate\r");
  const std::regex uptime(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}[+-]\d\d:\d\d,[^,]+,\d+:\d\d:\d\d\.\d\d,\r$)");
  const std::regex in_first(R"(^[^,]+,IF-MIB::ifInOctets\.1,\d+,\r$)");
  const std::regex in_then(R"(^[^,]+,IF-MIB::ifInOctets\.1,\d+,\d+\.\d+\r$)");
  EXPECT_TRUE(std::regex_match(lines[1], uptime)) << lines[1];
  EXPECT_TRUE(std::regex_match(lines[2], in_first)) << lines[2];
  EXPECT_TRUE(std::regex_match(lines[4], in_then)) << lines[4];
}

TEST(CliWatch, WithoutCountCtrlCEndsIt) {
  testsupport::PysnmpAgent agent(
      "watch_agent.py", {"--plan", std::string(R"({"objects": [[")") + kA + R"(", "Counter32"]],
      "steps": [{"uptime": 100, "values": [1]}]})"});
  clitest::CliProcess cli({"--port", std::to_string(agent.port()), "--watch", "1", "127.0.0.1", kA}, kEnv);
  ASSERT_TRUE(cli.wait_for_output([](const std::string& out) { return lines_of(out).size() >= 2; }, 30s));
  cli.signal(SIGINT);
  const CliResult r = cli.finish(30s);
  EXPECT_EQ(r.status, 0) << r.err;
  for (const std::string& line : lines_of(r.out)) EXPECT_NE(line.find("  Oid = 1.3.6.1.4.1.99999.2.1.0  Value = 1"), std::string::npos);
}

TEST(CliWatch, RefusalsBeforeAnythingIsSent) {
  const std::vector<std::pair<std::vector<std::string>, int>> cases = {
      {{"--watch", "0", "127.0.0.1", "1.3.6.1.2.1.1.3.0"}, 64},
      {{"--watch", "3601", "127.0.0.1", "1.3.6.1.2.1.1.3.0"}, 64},
      {{"--watch", "1", "127.0.0.1"}, 64},
      {{"--count", "2", "127.0.0.1", "1.3.6.1.2.1.1.3.0"}, 64},
      {{"--watch", "1", "--table", "127.0.0.1", "ifTable"}, 64},
      {{"--watch", "1", "127.0.0.1", "1.3.6.1.2.1.1.3.0", "noSuchName.0"}, 2},
      {{"--watch", "1", "127.0.0.1", "1.3.6..1"}, 2},
      {{"--watch", "1", "300.0.0.1", "1.3.6.1.2.1.1.3.0"}, 2},
  };
  for (const auto& [args, status] : cases) {
    const CliResult r = run_cli(args, kEnv, 30s);
    EXPECT_EQ(r.status, status) << args[0] << " " << args.back() << ": " << r.err;
    EXPECT_EQ(r.out, "");
  }
}

// Sends UDP datagrams to a socket of its own on 127.0.0.1 and keeps, for each,
// the wall time it was sent.
class LoopbackTraffic {
 public:
  static constexpr std::size_t kPayload = 1000;

  LoopbackTraffic() {
    sink_ = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    ::bind(sink_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::getsockname(sink_, reinterpret_cast<sockaddr*>(&a), &len);
    thread_ = std::thread([this, a] {
      const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
      const std::vector<char> payload(kPayload, 'x');
      char drain[2048];
      while (!stop_) {
        if (::sendto(fd, payload.data(), payload.size(), 0, reinterpret_cast<const sockaddr*>(&a), sizeof a) > 0) {
          const auto now = std::chrono::system_clock::now().time_since_epoch();
          std::lock_guard lock(mutex_);
          sent_.push_back(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
        }
        while (::recv(sink_, drain, sizeof drain, MSG_DONTWAIT) > 0) {
        }
        std::this_thread::sleep_for(500us);
      }
      ::close(fd);
    });
  }
  ~LoopbackTraffic() {
    stop_ = true;
    thread_.join();
    ::close(sink_);
  }
  // Payload bytes sent strictly between the two times (milliseconds since 1970).
  std::uint64_t bytes_between(std::int64_t from, std::int64_t to) {
    std::lock_guard lock(mutex_);
    std::uint64_t n = 0;
    for (const std::int64_t t : sent_) n += (t > from && t < to) ? kPayload : 0;
    return n;
  }

 private:
  int sink_ = -1;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::vector<std::int64_t> sent_;
  std::thread thread_;
};

TEST(CliWatch, SnmpdLoopbackOctetsRiseWithTheTrafficSent) {
  testsupport::SnmpdOptions options;
  options.extra_config = {"rwcommunity cache-setter 127.0.0.1"};
  testsupport::SnmpdAgent agent(options);
  // snmpd keeps ifTable for 3 seconds by default (NET-SNMP-AGENT-MIB::nsCacheTimeout.ifTable):
  // read afresh at every Get, its counters are those of the moment.
  int status = -1;
  testsupport::run_command({"snmpset", "-v2c", "-c", "cache-setter", agent.address(),
                            "1.3.6.1.4.1.8072.1.5.3.1.2.1.3.6.1.2.1.2.2", "i", "0"},
                           &status);
  ASSERT_EQ(status, 0);
  LoopbackTraffic traffic;
  const CliResult r = run_cli({"--port", std::to_string(agent.port()), "--watch", "1", "--count", "3", "127.0.0.1",
                               "1.3.6.1.2.1.2.2.1.10.1", "1.3.6.1.2.1.2.2.1.16.1"},
                              kEnv, 60s);
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<std::string> others;
  const std::vector<Line> l = sample_lines(r.out, &others);
  ASSERT_EQ(l.size(), 6u) << r.out;
  EXPECT_TRUE(others.empty()) << r.out;
  for (std::size_t i = 2; i < l.size(); ++i) {
    SCOPED_TRACE(l[i].oid);
    const Line& before = l[i - 2];
    const Line& after = l[i];
    // The rate is the counters' own rise (Counter32: modulo 2^32) over the time between the answers.
    const double rise = static_cast<double>((after.value - before.value) & 0xFFFFFFFFu);
    expect_rise(before, after, rise);
    // Every datagram goes out of and into the loopback interface; the
    // answers arrive a moment after the agent read its counters.
    EXPECT_GE(rise, static_cast<double>(traffic.bytes_between(before.time + 20, after.time - 20)));
    EXPECT_GT(rise, 0);
  }
}

}  // namespace
