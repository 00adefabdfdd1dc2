// Discovery and many devices on the command line, in a network of agents in
// a namespace of the test's own (tests/support/scan_lab.h): the scan finds
// exactly the agents there, with their versions, names and engine IDs; a
// capture of its own on the namespace's loopback shows the rate held and no
// datagram to an address outside the range; a Get across 50 saved devices
// gives each one's lines, the silent one its own error. Where no namespace
// can be made, the tests say so and skip.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <linux/if_packet.h>
#include <net/ethernet.h>
#include <netinet/ip.h>
#include <netinet/udp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "cli_process.h"
#include "scan_lab.h"
#include "temp_dir.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Every UDP datagram sent on the namespace's loopback while it lives: when,
// to which address and port, and its bytes.
class Capture {
 public:
  // The time is taken after the read, not at the send, so it can lag a little behind the wire. The
  // bytes are the UDP payload alone, without IP and UDP headers.
  struct Datagram {
    Clock::time_point at;
    std::string to;
    int port = 0;
    std::string bytes;
  };
  // A socket belongs to the network namespace it was opened in, so only the opening must happen
  // while `in` is alive; the thread can go on reading from it afterwards. If the socket cannot be
  // opened, no thread starts, ok() is false and stop() returns an empty list.
  explicit Capture(const std::string& ns) {
    const testsupport::InNetwork in(ns);
    // SOCK_DGRAM on a packet socket strips the link-layer header, so each buffer begins at the IP
    // header. run() relies on that when it casts the start of the buffer.
    fd_ = ::socket(AF_PACKET, SOCK_DGRAM | SOCK_CLOEXEC, htons(ETH_P_IP));
    if (fd_ < 0) return;
    thread_ = std::thread([this] { run(); });
  }
  ~Capture() { stop(); }
  bool ok() const { return fd_ >= 0; }
  // Joining the thread before seen_ is read is what lets the vector go without a lock. The
  // destructor calls this again; by then the thread is no longer joinable, so the descriptor is
  // not closed twice.
  std::vector<Datagram> stop() {
    if (thread_.joinable()) {
      done_ = true;
      thread_.join();
      ::close(fd_);
    }
    return seen_;
  }

 private:
  void run() {
    std::vector<unsigned char> buf(65536);
    while (!done_) {
      pollfd p{fd_, POLLIN, 0};
      // The 50 ms limit lets the loop look at done_ again when no traffic comes; a poll without
      // end would leave stop() waiting in join().
      if (::poll(&p, 1, 50) <= 0) continue;
      sockaddr_ll from{};
      socklen_t len = sizeof from;
      const ssize_t n = ::recvfrom(fd_, buf.data(), buf.size(), 0, reinterpret_cast<sockaddr*>(&from), &len);
      // The loopback shows each datagram once.
      if (n < static_cast<ssize_t>(sizeof(iphdr))) continue;
      const auto* ip = reinterpret_cast<const iphdr*>(buf.data());
      // The header length is counted in 32-bit words: 5 means 20 bytes, and options make it
      // longer, so the UDP header has no fixed offset.
      const std::size_t header = ip->ihl * 4u;
      // The length check also keeps the unsigned subtraction for the payload below from wrapping.
      // With a 20-byte IP header, 28 bytes is the least accepted and gives an empty payload.
      if (ip->protocol != IPPROTO_UDP || static_cast<std::size_t>(n) < header + sizeof(udphdr)) continue;
      const auto* udp = reinterpret_cast<const udphdr*>(buf.data() + header);
      char to[INET_ADDRSTRLEN] = {};
      ::inet_ntop(AF_INET, &ip->daddr, to, sizeof to);
      seen_.push_back({Clock::now(), to, ntohs(udp->dest),
                       std::string(reinterpret_cast<const char*>(buf.data()) + header + sizeof(udphdr),
                                   static_cast<std::size_t>(n) - header - sizeof(udphdr))});
    }
  }
  int fd_ = -1;
  std::atomic<bool> done_{false};
  std::thread thread_;
  std::vector<Datagram> seen_;
};

class CliDiscover : public ::testing::Test {
 protected:
  // The lab is built once and shared by the tests of this suite, while home_ is new for each test,
  // so credential sets and saved devices do not leak from one test to the next.
  static void SetUpTestSuite() { lab_ = new testsupport::ScanLab("i44-cli"); }
  static void TearDownTestSuite() {
    delete lab_;
    lab_ = nullptr;
  }
  void SetUp() override {
    // A skip in SetUp keeps the test body from running, so the bodies can use the lab without
    // asking about problem() again.
    if (!lab_->problem().empty()) GTEST_SKIP() << "no network namespace: " << lab_->problem();
  }
  // A user of this HOME with no D-Bus session: sets are kept without their
  // secrets, which are asked for on standard input.
  std::vector<std::string> env(std::vector<std::string> more = {}) const {
    more.push_back("HOME=" + home_.path());
    more.push_back("XDG_RUNTIME_DIR=" + home_.path());
    return more;
  }
  // Runs the program with the lab's exec() prefix. Credential sets are added through run_cli
  // without it, but with the same env(), so both find the same HOME.
  clitest::CliResult run(const std::vector<std::string>& args, const std::vector<std::string>& more = {},
                         const std::string& input = "") {
    clitest::CliProcess p(args, env(more), input, lab_->exec());
    return p.finish(120s);
  }
  static testsupport::ScanLab* lab_;
  testsupport::TempDir home_;
};

testsupport::ScanLab* CliDiscover::lab_ = nullptr;

TEST_F(CliDiscover, FindsExactlyTheAgentsAtTheRateAndNowhereElse) {
  const testsupport::V3User& u = testsupport::ScanLab::user();
  const clitest::CliResult added = clitest::run_cli({"credentials", "add", "lab-v3", "--snmp-version", "v3", "--user",
                                                     u.name, "--auth-protocol", "SHA1", "--priv-protocol", "AES128"},
                                                    env());
  ASSERT_EQ(added.status, 0) << added.err;

  // The capture has to be open before the scan starts and be stopped after it ends, or requests
  // would be missing from the counts below.
  Capture capture(lab_->name());
  ASSERT_TRUE(capture.ok()) << "no packet socket in the namespace";
  // The set was saved without its secrets, so standard input carries them, one a line: first the
  // authentication password, then the privacy password.
  const clitest::CliResult r = run({"--discover", "198.18.1.0/24", "--credentials", "lab-v3", "--json", "--timeout", "3"},
                                   {"SNMP_COMMUNITY=public"}, u.auth_pass + "\n" + u.priv_pass + "\n");
  const std::vector<Capture::Datagram> sent = capture.stop();
  ASSERT_EQ(r.status, 0) << r.err;

  std::map<std::string, nlohmann::json> rows;
  for (const std::string& line : clitest::lines_of(r.out)) {
    const nlohmann::json row = nlohmann::json::parse(line);
    rows[row["address"]] = row;
  }
  std::set<std::string> found;
  for (const auto& [address, row] : rows) found.insert(address);
  // Four named agents and the 49 addresses from .101 to .149 make the 53 devices the summary must
  // report.
  std::set<std::string> wanted{"198.18.1.10", "198.18.1.11", "198.18.1.20", "198.18.1.30"};
  for (int i = 101; i <= 149; ++i) wanted.insert("198.18.1." + std::to_string(i));
  // This must be an ASSERT: operator[] on rows would quietly add a null row for a missing address
  // in the checks that follow.
  ASSERT_EQ(found, wanted) << r.out;

  // dump() writes object keys in sorted order and without spaces, but keeps the order of arrays.
  // The expected strings therefore also fix that the v2c entry comes before the v3 one.
  const auto versions = [&](const std::string& a) { return rows[a]["versions"].dump(); };
  EXPECT_EQ(versions("198.18.1.10"), R"([{"set":"SNMP_COMMUNITY","version":"v2c"},{"set":"lab-v3","version":"v3"}])");
  EXPECT_EQ(versions("198.18.1.11"), versions("198.18.1.10"));
  EXPECT_EQ(versions("198.18.1.20"), R"([{"set":"lab-v3","version":"v3"}])");
  EXPECT_EQ(versions("198.18.1.101"), R"([{"set":"SNMP_COMMUNITY","version":"v2c"}])");
  EXPECT_EQ(rows["198.18.1.30"]["versions_text"], "SNMPv3, credentials unknown");
  EXPECT_TRUE(rows["198.18.1.30"]["credentials_unknown"]);
  EXPECT_FALSE(rows["198.18.1.20"]["credentials_unknown"]);
  EXPECT_EQ(rows["198.18.1.10"]["sys_name"], "agent-a");
  EXPECT_EQ(rows["198.18.1.20"]["sys_name"], "agent-b");
  EXPECT_EQ(rows["198.18.1.30"]["sys_name"], "");
  EXPECT_EQ(rows["198.18.1.10"]["name"], "core-sw1.test");
  EXPECT_EQ(rows["198.18.1.11"]["name"], "");
  EXPECT_EQ(rows["198.18.1.10"]["sys_object_id"], "NET-SNMP-TC::linux");
  EXPECT_EQ(rows["198.18.1.10"]["vendor"], "netSnmp");
  for (const auto& [address, engine] : std::map<std::string, std::string>{
           {"198.18.1.10", "i44-agent-a"}, {"198.18.1.11", "i44-agent-a"}, {"198.18.1.20", "i44-agent-b"},
           {"198.18.1.30", "i44-agent-c"}}) {
    EXPECT_EQ(rows[address]["engine_id_hex"], testsupport::ScanLab::engine_hex(engine)) << address;
    const std::string words = rows[address]["engine_id"];
    EXPECT_NE(words.find("(enterprise 8072 NET-SNMP-MIB::netSnmp, format 4: the text \"" + engine + "\")"),
              std::string::npos)
        << address;
  }
  // A /24 has 256 addresses; without the network address .0 and the broadcast address .255, 254
  // are left.
  EXPECT_NE(r.err.find("254 addresses scanned"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("53 devices found (1 SNMPv3, credentials unknown)"), std::string::npos) << r.err;

  // Nothing but the range's own addresses on port 161 (and the replies).
  std::vector<Clock::time_point> requests;
  std::set<std::string> seen;
  for (const Capture::Datagram& d : sent) {
    // Replies go back to the port the scan sent from, so port 161 as the destination picks out the
    // requests.
    if (d.port != 161) continue;
    ASSERT_TRUE(d.to.starts_with("198.18.1.") && d.to != "198.18.1.0" && d.to != "198.18.1.255") << d.to;
    // A resend repeats its request's bytes: the rate bounds new requests.
    if (seen.insert(d.to + d.bytes).second) requests.push_back(d.at);
  }
  for (const Capture::Datagram& d : sent) EXPECT_TRUE(d.to.starts_with("198.18.1.") || d.to == "127.0.0.1") << d.to;
  // 508 is 254 addresses times two different requests each, as the scan has both a community and
  // an SNMPv3 set to try.
  ASSERT_GE(requests.size(), 508u);
  // Within any second, at most the rate (200) and the 20 ms burst it may save up.
  std::size_t most = 0;
  // A sliding window over the times, which are in ascending order: j moves up to the first request
  // less than a second before request i, and i - j + 1 is the count between them. With requests at
  // 0.0, 0.4, 0.9 and 1.1 s, the last one moves j to 0.4 and counts 3.
  for (std::size_t i = 0, j = 0; i < requests.size(); ++i) {
    while (requests[i] - requests[j] >= 1s) ++j;
    most = std::max(most, i - j + 1);
  }
  // 200 in a second plus 20 ms of burst (4 more) is 204; the other 2 allow for jitter in the
  // capture's times.
  EXPECT_LE(most, 206u);
  // The lower bound fails a scan that keeps under the rate only by being slow. 508 requests at 200
  // a second last over two seconds, so a full window exists.
  EXPECT_GE(most, 150u);
}

TEST_F(CliDiscover, RefusesWhatItMayNotScan) {
  // The two statuses differ: 64 is for options that are wrong in themselves, 2 for a range or
  // credential set that is refused. A /15 is 131072 addresses, twice the limit, and 5001 is one
  // above the highest rate.
  const struct {
    std::vector<std::string> args;
    int status;
    const char* says;
  } cases[] = {
      {{"--discover", "10.0.0.0/15"}, 2, "more than 65536 addresses (a /16)"},
      {{"--discover", "255.255.255.255"}, 2, "never scanned"},
      {{"--discover", "198.18.1.0/24", "--rate", "5001"}, 64, "--rate: 1 to 5000"},
      {{"--discover", "198.18.1.0/24", "--csv", "--json"}, 64, "do not go together"},
      {{"--discover", "198.18.1.0/24", "--credentials", "nosuch"}, 2, "no credential set called nosuch"},
  };
  for (const auto& c : cases) {
    const clitest::CliResult r = run(c.args);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    // Empty output shows that the refusal comes before any result is printed.
    EXPECT_EQ(r.out, "") << r.out;
  }
}

// One engine holds one user of a name: of two sets with the same user, the
// second is not tried, and the scan says so.
TEST_F(CliDiscover, SetsOfOneUserNameAreTriedOnce) {
  const testsupport::V3User& u = testsupport::ScanLab::user();
  for (const char* name : {"first-v3", "second-v3"}) {
    ASSERT_EQ(clitest::run_cli({"credentials", "add", name, "--snmp-version", "v3", "--user", u.name,
                                "--auth-protocol", "SHA1", "--priv-protocol", "AES128"},
                               env())
                  .status,
              0);
  }
  const std::string secrets = u.auth_pass + "\n" + u.priv_pass + "\n";
  // The secrets are given twice, because both sets have theirs read from standard input even
  // though only the first set is tried.
  const clitest::CliResult r = run({"--discover", "198.18.1.20", "--credentials", "first-v3", "--credentials",
                                    "second-v3", "--no-names", "--csv", "--timeout", "3"},
                                   {}, secrets + secrets);
  EXPECT_EQ(r.status, 0) << r.err;
  // The empty field after the address is the host name, left out by --no-names.
  EXPECT_NE(r.out.find("198.18.1.20,,v3 (first-v3),agent-b,"), std::string::npos) << r.out;
  EXPECT_NE(r.err.find("not tried: second-v3: its user name is that of set first-v3"), std::string::npos) << r.err;
}

TEST_F(CliDiscover, AsksFiftySavedDevicesOneSilent) {
  nlohmann::json book{{"format", 1}, {"credential_sets", nlohmann::json::array()}};
  book["devices"] = nlohmann::json::array();
  // No agent answers at .150, the last address; it is the silent device. The groups alternate
  // between lab/rack-0 and lab/rack-1, so --devices lab has to take in the groups below it.
  for (int i = 101; i <= 150; ++i) {
    book["devices"].push_back({{"name", "dev-" + std::to_string(i)},
                               {"address", "198.18.1." + std::to_string(i)},
                               {"version", "v2c"},
                               {"group", "lab/rack-" + std::to_string(i % 2)}});
  }
  std::filesystem::create_directories(home_ / ".config/snmp-browser");
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before the program reads it.
  std::ofstream(home_ / ".config/snmp-browser/devices.json") << book.dump();

  const clitest::CliResult r =
      run({"--devices", "lab", "--request", "Get", "sysName.0", "sysUpTime.0"}, {"SNMP_COMMUNITY=public"});
  // One device without an answer is enough for status 3, though 49 answered.
  EXPECT_EQ(r.status, 3) << r.err;
  const std::vector<std::string> lines = clitest::lines_of(r.out);
  for (int i = 101; i <= 149; ++i) {
    const std::string name = "dev-" + std::to_string(i) + ": ";
    // Lines are counted rather than compared by position, so the order in which devices answer
    // does not matter; a count of 1 still catches a line that is lost or printed twice.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), name + "Oid = 1.3.6.1.2.1.1.5.0  Value = agent-d"), 1) << name;
    // The uptime changes from run to run, so only the part before the value is compared.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [&](const std::string& l) { return l.starts_with(name + "Oid = 1.3.6.1.2.1.1.3.0  Value = "); }),
              1)
        << name;
  }
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "dev-150: SNMP++ Get Error, SNMP++: SNMP request timed out (-5)"), 1)
      << r.out;
  EXPECT_NE(r.err.find("50 devices asked: 49 answered, 1 did not (dev-150)"), std::string::npos) << r.err;

  // JSON: one object a binding, and the silent one's error.
  const clitest::CliResult j = run({"--request", "Get", "198.18.1.101", "198.18.1.150", "198.18.1.102", "sysName.0",
                                    "--json", "--at-once", "2"},
                                   {"SNMP_COMMUNITY=public"});
  EXPECT_EQ(j.status, 3) << j.err;
  // A multiset ignores the order of the answers, yet a device reported twice would still make the
  // comparison fail.
  std::multiset<std::string> devices;
  for (const std::string& line : clitest::lines_of(j.out)) {
    const nlohmann::json o = nlohmann::json::parse(line);
    devices.insert(o["device"].get<std::string>() + (o.contains("error") ? " error" : " " + o["value"].get<std::string>()));
  }
  EXPECT_EQ(devices, (std::multiset<std::string>{"198.18.1.101 agent-d", "198.18.1.102 agent-d", "198.18.1.150 error"}));
  // All answered: 0.
  EXPECT_EQ(run({"--request", "Get", "198.18.1.101", "198.18.1.102", "sysName.0"}, {"SNMP_COMMUNITY=public"}).status, 0);
}

}  // namespace
