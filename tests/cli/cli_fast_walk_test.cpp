// --fast and --max-repetitions on the command line: the fast walk prints the
// plain walk's lines, and the bulk size goes on the wire and into the header.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "agents.h"
#include "cli_process.h"
#include "message.h"
#include "snmp/pdu.h"

namespace {

using clitest::CliProcess;
using clitest::CliResult;
using clitest::lines_of;
using clitest::run_cli;
using namespace std::chrono_literals;

// Runs the same walk twice against one agent, the second time with --fast, and compares the two
// runs with each other rather than with fixed text.
TEST(CliFastWalk, PrintsThePlainWalksLines) {
  testsupport::ScriptedAgent agent("vendor_table", 300);
  const std::string port = std::to_string(agent.port());
  // The three cases are a walk with no OID given, one kept to a subtree, and one with a bulk size
  // and a starting OID.
  for (const std::vector<std::string>& where : {std::vector<std::string>{"127.0.0.1"},
                                                {"--subtree", "127.0.0.1", "1.3.6.1.4.1.99999.2.1.2"},
                                                {"--max-repetitions", "25", "127.0.0.1", "1.3.6.1.4.1.99999.1.1.7"}}) {
    std::vector<std::string> plain{"--port", port};
    plain.insert(plain.end(), where.begin(), where.end());
    std::vector<std::string> fast = plain;
    fast.insert(fast.begin(), "--fast");
    const CliResult a = run_cli(plain, {"SNMP_COMMUNITY=public"});
    const CliResult b = run_cli(fast, {"SNMP_COMMUNITY=public"});
    EXPECT_EQ(a.status, 0) << a.err;
    EXPECT_EQ(b.status, 0) << b.err;
    EXPECT_EQ(b.err, a.err);
    // Two empty outputs would also be equal, so this makes sure there was something to compare.
    EXPECT_GT(lines_of(a.out).size(), 20u);
    // The request total is left out of the comparison because the two ways of walking may need
    // different numbers of requests for the same lines.
    EXPECT_EQ(clitest::lines_but_request_total(b.out), clitest::lines_but_request_total(a.out));
  }
}

// A UDP socket of the test's own on 127.0.0.1 that reads what the program sends.
class Listener {
 public:
  // The port stays 0 in the zeroed address, so the kernel picks a free one, and getsockname reads
  // back which. The listener never answers what it receives.
  Listener() {
    fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    socklen_t len = sizeof a;
    EXPECT_EQ(::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len), 0);
    port_ = ntohs(a.sin_port);
  }
  ~Listener() { ::close(fd_); }
  int port() const { return port_; }
  // The request in the first datagram that comes within 10 s.
  snmp::Pdu first_request() {
    pollfd p{fd_, POLLIN, 0};
    snmp::Pdu pdu;
    // The wait has a limit, so a program that sends nothing fails the test instead of hanging it;
    // the caller then gets a default Pdu.
    if (::poll(&p, 1, 10000) != 1) {
      ADD_FAILURE() << "nothing came";
      return pdu;
    }
    std::vector<std::uint8_t> buffer(65536);
    const ssize_t n = ::recv(fd_, buffer.data(), buffer.size(), 0);
    std::int32_t version = 0;
    std::span<const std::uint8_t> community;
    EXPECT_EQ(snmp::detail::decode_community_message(std::span(buffer.data(), static_cast<std::size_t>(n)), version,
                                                      community, pdu),
              snmp::ber::Error::none);
    return pdu;
  }

 private:
  int fd_ = -1;
  int port_ = 0;
};

TEST(CliFastWalk, MaxRepetitionsGoesIntoEveryGetBulkAndTheHeader) {
  for (const char* request : {"GetBulk", "Walk"}) {
    SCOPED_TRACE(request);
    // A new listener for each request type gives each run its own port, so no datagram left over
    // from the GetBulk run can be taken for the Walk's first.
    Listener listener;
    CliProcess cli({"--port", std::to_string(listener.port()), "--request", request, "--max-repetitions", "50",
                    "127.0.0.1", "1.3.6.1.2.1.1"},
                   {"SNMP_COMMUNITY=public"});
    const snmp::Pdu pdu = listener.first_request();
    EXPECT_EQ(pdu.get_type(), snmp::sNMP_PDU_GETBULK);
    // A GetBulk PDU carries non-repeaters and max-repetitions in the places where other PDUs have
    // error-status and error-index, hence the getters used here.
    EXPECT_EQ(pdu.get_error_status(), 0) << "non-repeaters";
    EXPECT_EQ(pdu.get_error_index(), 50) << "max-repetitions";
    // Nothing answers, so the program must give up by itself: one try and one retry of 1000 ms
    // each, well within 30 s, ending with status 3.
    const CliResult result = cli.finish(30s);
    EXPECT_EQ(result.status, 3);
    const std::vector<std::string> lines = lines_of(result.out);
    ASSERT_FALSE(lines.empty());
    // Only the GetBulk header shows the bulk size; for Walk, the PDU checked above is the proof
    // that the option took effect.
    const std::string header = std::string(request) == "GetBulk"
                                   ? "SNMP++ GetBulk to 127.0.0.1 SNMPV2 Retries=1 Timeout=1000ms Non Reptrs=0 Max Reps=50"
                                   : "SNMP++ snmpWalk to 127.0.0.1 SNMPV2 Retries=1 Timeout=1000ms";
    EXPECT_EQ(lines.front(), header);
  }
}

TEST(CliFastWalk, OptionsThatDoNotFitAreUsageErrors) {
  const std::vector<std::vector<std::string>> cases = {
      {"--fast", "--request", "GetBulk", "127.0.0.1", "1.3"},
      {"--fast", "--table", "127.0.0.1", "ifTable"},
      {"--max-repetitions", "0", "127.0.0.1"},
      {"--max-repetitions", "10001", "127.0.0.1"},
      {"--max-repetitions", "ten", "127.0.0.1"},
      {"--max-repetitions", "20", "--request", "Get", "127.0.0.1", "1.3.6.1.2.1.1.1.0"},
      {"--max-repetitions", "20", "--snmp-version", "v1", "127.0.0.1"},
  };
  // No agent runs here, since the options must be refused before anything is asked. The community
  // is supplied so that its absence cannot be the cause of the failure.
  for (const auto& args : cases) {
    const CliResult result = run_cli(args, {"SNMP_COMMUNITY=public"});
    EXPECT_EQ(result.status, 64) << args[0] << " " << args[1];
    EXPECT_EQ(result.out, "");
  }
}

}  // namespace
