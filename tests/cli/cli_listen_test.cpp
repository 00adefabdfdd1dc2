// snmp-browser-cli --listen as a program: blocks as notifications arrive from
// net-snmp's snmptrap and snmpinform on 127.0.0.1, names with --names, SNMPv3
// users from --trap-users, the counts at Ctrl+C, and the refusals that end it
// with exit status 2.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <regex>
#include <thread>

#include "agents.h"
#include "cli_process.h"
#include "message.h"
#include "snmp/pdu.h"

namespace {

using namespace std::chrono_literals;
using clitest::CliProcess;
using clitest::CliResult;

// Gives each test its own temporary directory and UDP port. A test starts the program on that
// port, waits until the port is held, sends to it with net-snmp's tools or a raw socket, then
// sends SIGINT and reads exit status, blocks and counts. The wait must come before the first send:
// a trap is not answered, so one sent too early would be lost without the sender reporting it.
class CliListenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char templ[] = "/tmp/browser-listen-XXXXXX";
    ASSERT_NE(::mkdtemp(templ), nullptr);
    dir_ = templ;
    ::setenv("SNMP_PERSISTENT_DIR", dir_.c_str(), 1);  // the senders' own state
    ::setenv("SNMPCONFPATH", dir_.c_str(), 1);
    // The program has to bind this number itself later, so nothing in the test may keep hold of
    // it. Tests that start the program twice use it again, once the first run has ended.
    port_ = testsupport::free_udp_port();
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // Keeps the program's saved state inside dir_, where the SNMPv3 test looks for the engine file
  // and TearDown removes it with the rest.
  std::vector<std::string> env() const { return {"XDG_STATE_HOME=" + dir_ + "/state"}; }
  std::string target() const { return "127.0.0.1:" + std::to_string(port_); }

  // True once something holds the port (on 127.0.0.1, or ipv6: on ::1): the program is listening.
  bool wait_listening(bool ipv6 = false) const { return clitest::wait_udp_bound(port_, ipv6); }

  // Returns the command's exit status; its error text is collected and dropped. The status starts
  // at -1 so that a command which never reports one does not pass for 0. For a trap, 0 says only
  // that it was sent. For an inform, it says that the answer came back.
  static int run(const std::vector<std::string>& argv) {
    int status = -1;
    std::string err;
    testsupport::run_command(argv, &status, &err);
    return status;
  }

  // The search goes on one character after each hit, so overlapping matches count too: "aa" is
  // found twice in "aaa". "Notification " cannot overlap itself, so for the tests this is the
  // number of headers.
  static std::size_t count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  }

  // Once `notifications` blocks are printed, Ctrl+C and the end.
  static CliResult end_after(CliProcess& cli, std::size_t notifications) {
    // EXPECT, as ASSERT cannot be used in a function that returns a value; it also lets the
    // program still be signalled and collected after a timeout. The count is compared for
    // equality, so output that already holds too many blocks does not satisfy the wait.
    EXPECT_TRUE(cli.wait_for_output(
        [notifications](const std::string& out) { return count(out, "Notification ") == notifications; }, 30s))
        << cli.out();
    cli.signal(SIGINT);
    return cli.finish(30s);
  }

  // What follows the sender in each header line that `header` matches (its first group).
  static std::vector<std::string> heads(const std::string& out, const std::regex& header) {
    std::vector<std::string> found;
    for (const std::string& line : clitest::lines_of(out)) {
      std::smatch m;
      // regex_match wants the whole line, so binding lines drop out here. The caller's pattern
      // must have a first group, which is the part kept.
      if (std::regex_match(line, m, header)) found.push_back(m[1]);
    }
    return found;
  }

  std::string dir_;
  int port_ = 0;
};

TEST_F(CliListenTest, PrintsEachNotificationAsABlockByName) {
  CliProcess cli({"--listen", "--listen-address", "127.0.0.1", "--listen-port", std::to_string(port_), "--names"},
                 env());
  ASSERT_TRUE(wait_listening());
  // The empty argument stands where snmptrap takes the uptime and makes it use its own. Next come
  // the trap's OID and one binding as OID, type and value: here ifIndex.2 as the integer 2.
  ASSERT_EQ(run({"snmptrap", "-v2c", "-c", "public", target(), "", "1.3.6.1.6.3.1.1.5.3", "1.3.6.1.2.1.2.2.1.1.2",
                 "i", "2"}),
            0);
  // snmpinform waits for a response and fails without one, so status 0 shows that the program
  // acknowledged it.
  EXPECT_EQ(run({"snmpinform", "-v2c", "-c", "public", target(), "", "1.3.6.1.6.3.1.1.5.4"}), 0);
  ASSERT_EQ(run({"snmptrap", "-v1", "-c", "public", target(), "1.3.6.1.4.1.8072.3.2.10", "192.0.2.5", "0", "0", ""}),
            0);
  const CliResult r = end_after(cli, 3);
  EXPECT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> lines = clitest::lines_of(r.out);
  const std::regex header(
      R"(Notification \d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}[+-]\d\d:\d\d from 127\.0\.0\.1:\d+ (.*))");
  // Comparing whole vectors checks the number of blocks and their order as well as the text. A
  // community is shown as its first letter and seven asterisks whatever its length: six-letter
  // "public" gives p*******, and seven-letter "ops-net" in the next test gives o*******.
  EXPECT_EQ(heads(r.out, header), (std::vector<std::string>{"v2c community p******* Trap IF-MIB::linkDown",
                                             "v2c community p******* Inform IF-MIB::linkUp",
                                             "v1 community p******* Trap SNMPv2-MIB::coldStart"}));
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Oid = IF-MIB::ifIndex.2  Value = 2"), lines.end()) << r.out;
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Oid = SNMP-COMMUNITY-MIB::snmpTrapAddress.0  Value = 192.0.2.5"),
            lines.end())
      << r.out;
  // Every line of a block is the header or a binding.
  for (const std::string& line : lines)
    EXPECT_TRUE(line.rfind("Notification ", 0) == 0 || line.rfind("Oid = ", 0) == 0) << line;
  // The community may appear in neither stream, not even in the messages around the blocks.
  EXPECT_EQ(r.out.find("public"), std::string::npos);
  EXPECT_EQ(r.err.find("public"), std::string::npos);
  // The inform is counted twice over: as one of the 3 received and as the 1 acknowledged. The text
  // is matched in one piece, so the order and wording of the counters are part of what is tested.
  EXPECT_NE(r.err.find("snmp-browser-cli: 3 notifications received (1 informs acknowledged). Refused: 0 undecodable, "
                       "0 not a notification, 0 unknown community, 0 unknown engine ID, 0 unknown user, 0 unsupported "
                       "security level, 0 wrong digest, 0 not in time window, 0 decryption error; 0 dropped by the "
                       "kernel; 0 repeats not shown again\n"),
            std::string::npos)
      << r.err;
}

TEST_F(CliListenTest, TakesTheCommunitiesOfAFileOnly) {
  const std::string communities = dir_ + "/communities";
  std::ofstream(communities) << "# ours\nops-net\n";
  ::chmod(communities.c_str(), 0600);
  // Without --trap-communities the test above had "public" accepted. With the file, only the
  // communities it lists are taken.
  CliProcess cli({"--listen", "--listen-address", "127.0.0.1", "--listen-port", std::to_string(port_),
                  "--trap-communities", communities},
                 env());
  ASSERT_TRUE(wait_listening());
  // The trap to be refused goes first. Once the block of the second one is out, the first has been
  // through the program, and its refusal is in the counts.
  ASSERT_EQ(run({"snmptrap", "-v2c", "-c", "public", target(), "", "1.3.6.1.6.3.1.1.5.3"}), 0);
  ASSERT_EQ(run({"snmptrap", "-v2c", "-c", "ops-net", target(), "", "1.3.6.1.6.3.1.1.5.4"}), 0);
  ASSERT_TRUE(cli.wait_for_output([](const std::string& out) { return count(out, "Notification ") == 1; }, 30s))
      << cli.out();
  cli.signal(SIGINT);
  const CliResult r = cli.finish(30s);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find(" v2c community o******* Trap 1.3.6.1.6.3.1.1.5.4\n"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("1.3.6.1.6.3.1.1.5.3"), std::string::npos) << r.out;
  // The comment line "# ours" is not counted, so the file gives 1 community.
  EXPECT_NE(r.err.find(", SNMPv1/v2c of 1 community; Ctrl+C ends"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("0 not a notification, 1 unknown community,"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("ops-net"), std::string::npos);

  // A file others may read, or one that lists none, ends it with status 2.
  for (const char* text : {"ops-net\n", "# none\n"}) {
    // Rewriting the file keeps its mode, so each round sets the mode again. Each round has one
    // cause for refusal: the first has a valid list but mode 0644, the second has mode 0600 but
    // only a comment inside.
    std::ofstream(communities) << text;
    ::chmod(communities.c_str(), std::string(text) == "ops-net\n" ? 0644 : 0600);
    const CliResult refused = clitest::run_cli({"--listen", "--listen-address", "127.0.0.1", "--listen-port",
                                                std::to_string(port_), "--trap-communities", communities},
                                               env());
    EXPECT_EQ(refused.status, 2) << refused.err;
    EXPECT_NE(refused.err.find("--trap-communities: "), std::string::npos) << refused.err;
  }
}

TEST_F(CliListenTest, TakesSnmpv3UsersFromAFileAndCountsRefusals) {
  const std::string users = dir_ + "/users";
  // The fields are user, authentication protocol and its pass phrase, privacy protocol and its
  // pass phrase. SHA1 and AES128 here are what net-snmp's options below call SHA and AES.
  std::ofstream(users) << "# user for the test\nops SHA1 ops-auth-pass AES128 ops-priv-pass\n";
  ::chmod(users.c_str(), 0600);
  CliProcess cli({"--listen", "--listen-address", "127.0.0.1", "--listen-port", std::to_string(port_), "--trap-users",
                  users},
                 env());
  ASSERT_TRUE(wait_listening());
  const std::vector<std::string> ops{"-v3", "-l", "authPriv", "-u", "ops", "-a", "SHA", "-A", "ops-auth-pass",
                                     "-x", "AES", "-X", "ops-priv-pass"};
  // In SNMPv3 the sender of a trap is the authoritative engine, so the trap brings its own engine
  // ID with -e. For an inform the receiver is authoritative, and snmpinform asks it for its ID, so
  // the inform below has no -e. The user's keys therefore have to work under both engines.
  std::vector<std::string> trap{"snmptrap", "-e", "0x80001F8880DEADBEEF"};
  trap.insert(trap.end(), ops.begin(), ops.end());
  trap.insert(trap.end(), {target(), "", "1.3.6.1.6.3.1.1.5.1"});
  ASSERT_EQ(run(trap), 0);
  std::vector<std::string> inform{"snmpinform", "-r", "1"};
  inform.insert(inform.end(), ops.begin(), ops.end());
  inform.insert(inform.end(), {target(), "", "1.3.6.1.6.3.1.1.5.2"});
  EXPECT_EQ(run(inform), 0) << "the inform was not acknowledged";
  std::vector<std::string> wrong = trap;
  // Three elements stand before the ops options and the pass phrase is at index 8 of those, so 3 +
  // 8 = 11. Adding or moving an option in front of it changes this index.
  wrong[11] = "not-the-pass-phrase";  // after -A
  // The sender gets no answer to a trap and so ends with 0 even here; the refusal shows only in
  // the receiver's count.
  ASSERT_EQ(run(wrong), 0);
  // Two blocks for three notifications, as the last trap prints none. It may still be waiting in
  // the socket when SIGINT comes, so the wrong digest count relies on the program reading the
  // socket empty before it ends.
  ASSERT_TRUE(cli.wait_for_output([](const std::string& out) { return count(out, "Notification ") == 2; }, 30s))
      << cli.out();
  cli.signal(SIGINT);
  const CliResult r = cli.finish(30s);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find(" v3 authPriv user ops Trap 1.3.6.1.6.3.1.1.5.1\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(" v3 authPriv user ops Inform 1.3.6.1.6.3.1.1.5.2\n"), std::string::npos) << r.out;
  EXPECT_NE(r.err.find("1 wrong digest"), std::string::npos) << r.err;
  // Each pass phrase used here, the wrong one included, contains "pass", so one search covers them
  // all. It also means that no message of this run may use the word.
  EXPECT_EQ(r.err.find("pass"), std::string::npos) << r.err;
  // The receiver's engine is kept for the next run.
  EXPECT_TRUE(std::filesystem::exists(dir_ + "/state/snmp-browser/notify-engine"));
}

// On IPv6: ::1 takes snmptrap's SNMPv2c and SNMPv3 traps and an inform sent
// to udp6:[::1]:PORT, the senders shown as [::1]:PORT; :: takes IPv4 senders
// too where the system lets it, shown by their IPv4 address.
TEST_F(CliListenTest, ListensOnIpv6) {
  if (const std::string why = testsupport::ipv6_loopback_missing(); !why.empty())
    GTEST_SKIP() << "no IPv6 loopback here: " << why;
  const std::string users = dir_ + "/users";
  std::ofstream(users) << "ops6 SHA1 ops6-auth-pass AES128 ops6-priv-pass\n";
  ::chmod(users.c_str(), 0600);
  const std::string to = "udp6:[::1]:" + std::to_string(port_);
  const std::regex from_v6(R"(Notification \S+ from \[::1\]:\d+ (.*))");
  {
    // The inner block ends this program's object before the second one is started on the same
    // port.
    CliProcess cli({"--listen", "--listen-address", "::1", "--listen-port", std::to_string(port_), "--trap-users", users},
                   env());
    ASSERT_TRUE(wait_listening(true));
    ASSERT_EQ(run({"snmptrap", "-v2c", "-c", "public", to, "", "1.3.6.1.6.3.1.1.5.3"}), 0);
    EXPECT_EQ(run({"snmpinform", "-v2c", "-c", "public", to, "", "1.3.6.1.6.3.1.1.5.4"}), 0)
        << "the inform was not acknowledged over IPv6";
    ASSERT_EQ(run({"snmptrap", "-e", "0x80001F8880CAFE0006", "-v3", "-l", "authPriv", "-u", "ops6", "-a", "SHA", "-A",
                   "ops6-auth-pass", "-x", "AES", "-X", "ops6-priv-pass", to, "", "1.3.6.1.6.3.1.1.5.1"}),
              0);
    const CliResult r = end_after(cli, 3);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(heads(r.out, from_v6), (std::vector<std::string>{"v2c community p******* Trap 1.3.6.1.6.3.1.1.5.3",
                                               "v2c community p******* Inform 1.3.6.1.6.3.1.1.5.4",
                                               "v3 authPriv user ops6 Trap 1.3.6.1.6.3.1.1.5.1"}))
        << r.out;
    EXPECT_NE(r.err.find("listening on [::1]:" + std::to_string(port_) + ","), std::string::npos) << r.err;
  }
  {
    CliProcess cli({"--listen", "--listen-address", "::", "--listen-port", std::to_string(port_)}, env());
    ASSERT_TRUE(wait_listening(true));
    ASSERT_EQ(run({"snmptrap", "-v2c", "-c", "public", to, "", "1.3.6.1.6.3.1.1.5.3"}), 0);
    ASSERT_TRUE(cli.wait_for_output([](const std::string& out) { return count(out, "Notification ") == 1; }, 30s))
        << cli.out();
    // IPv4 too, where the system lets one socket take both families.
    ASSERT_EQ(run({"snmptrap", "-v2c", "-c", "public", target(), "", "1.3.6.1.6.3.1.1.5.4"}), 0);
    // A short wait, because where IPv6 sockets take only IPv6 it runs its full length. The result
    // is only kept here; whether it had to be true is decided below, from what the program says it
    // listens on.
    const bool both = cli.wait_for_output([](const std::string& out) { return count(out, "Notification ") == 2; }, 5s);
    cli.signal(SIGINT);
    const CliResult r = cli.finish(30s);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(std::regex_search(r.out, std::regex(R"(from \[::1\]:\d+ v2c community p\*{7} Trap 1\.3\.6\.1\.6\.3\.1\.1\.5\.3)")))
        << r.out;
    // The program's own message decides. If it claims both families, a missing IPv4 block is a
    // failure; if not, a note is enough.
    if (r.err.find("(IPv6 and IPv4)") != std::string::npos) {
      EXPECT_TRUE(both) << r.out;
      EXPECT_TRUE(std::regex_search(r.out, std::regex(R"(from 127\.0\.0\.1:\d+ v2c community p\*{7} Trap 1\.3\.6\.1\.6\.3\.1\.1\.5\.4)")))
          << r.out;
    } else {
      std::cerr << "note: this system keeps IPv6 sockets to IPv6; :: took no IPv4 sender\n";
    }
  }
}

// Stops the program, sends more than its socket can hold, lets it go on and ends it while
// datagrams may still be queued. Each datagram must then be accounted for, either as a printed
// block or in the kernel's drop count.
TEST_F(CliListenTest, EveryDatagramIsPrintedOrCountedAsDroppedByTheKernel) {
  CliProcess cli({"--listen", "--listen-address", "127.0.0.1", "--listen-port", std::to_string(port_)}, env());
  ASSERT_TRUE(wait_listening());
  // Stopped, the program reads nothing: the socket's buffer fills and the
  // kernel drops the rest.
  cli.signal(SIGSTOP);
  // A v2c coldStart trap.
  snmp::Pdu pdu;
  pdu.set_type(snmp::sNMP_PDU_TRAP);
  snmp::Vb up(snmp::Oid("1.3.6.1.2.1.1.3.0"));
  up.set_uint32(snmp::sNMP_SYNTAX::TIMETICKS, 5);
  snmp::Vb trap(snmp::Oid("1.3.6.1.6.3.1.1.4.1.0"));
  trap.set_oid_value(snmp::Oid("1.3.6.1.6.3.1.1.5.1"));
  // An SNMPv2c trap starts with sysUpTime.0 and then snmpTrapOID.0, so the order of these two
  // additions matters.
  pdu += up;
  pdu += trap;
  const std::uint8_t community[] = {'p', 'u', 'b', 'l', 'i', 'c'};
  // The 1 is the version number that SNMPv2c has on the wire. The same bytes are sent each time,
  // and the checks below expect a block for each one received, so equal traps must not be merged
  // as repeats.
  const std::vector<std::uint8_t> datagram = snmp::detail::encode_community_message(1, community, pdu, false);
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<std::uint16_t>(port_));
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Has to be more than the socket's buffer holds, or nothing is dropped and the check for dropped
  // > 0 fails.
  constexpr int kSent = 20000;
  for (int i = 0; i < kSent; ++i)
    ASSERT_EQ(::sendto(fd, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to),
              static_cast<ssize_t>(datagram.size()));
  ::close(fd);
  cli.signal(SIGCONT);
  // What the kernel holds when Ctrl+C comes is still read and printed.
  ASSERT_TRUE(cli.wait_for_output([](const std::string& out) { return count(out, "Notification ") > 0; }, 30s));
  cli.signal(SIGINT);
  const CliResult r = cli.finish(30s);
  ASSERT_EQ(r.status, 0) << r.err;
  std::smatch m;
  ASSERT_TRUE(std::regex_search(r.err, m, std::regex(R"((\d+) notifications received)"))) << r.err;
  const std::size_t received = std::stoul(m[1]);
  // This search overwrites m, which is why the first number is taken out before it.
  ASSERT_TRUE(std::regex_search(r.err, m, std::regex(R"(; (\d+) dropped by the kernel)"))) << r.err;
  const std::size_t dropped = std::stoul(m[1]);
  EXPECT_GT(dropped, 0u);
  // With 300 received, for example, 19700 must be reported as dropped. The next check ties the
  // received count to the blocks actually printed.
  EXPECT_EQ(received + dropped, static_cast<std::size_t>(kSent)) << r.err;
  EXPECT_EQ(count(r.out, "Notification "), received);
  EXPECT_NE(r.out.find(" v2c community p******* Trap 1.3.6.1.6.3.1.1.5.1\n"), std::string::npos);
}

TEST_F(CliListenTest, AUsersFileOthersMayReadIsRefused) {
  const std::string users = dir_ + "/users";
  std::ofstream(users) << "ops SHA1 ops-auth-pass None None\n";
  // Readable by its group is refused as well: the message asks for its owner alone.
  ::chmod(users.c_str(), 0640);
  const CliResult r = clitest::run_cli({"--listen", "--listen-port", std::to_string(port_), "--trap-users", users},
                                       env(), 30s);
  EXPECT_EQ(r.status, 2);
  // The whole of standard error is compared, so nothing else may be printed. The line in the file
  // is valid, which leaves the mode 0640 as the only cause.
  EXPECT_EQ(r.err, "snmp-browser-cli: --trap-users: " + users + " may be used by others than its owner; allow its "
                       "owner alone (chmod 600 " + users + ")\n");
  // A misordered line names the line and the field it wants, never the pass phrase there.
  ::chmod(users.c_str(), 0600);
  // The pass phrase stands where the protocol belongs. A message that quoted the field it could
  // not use would therefore print the secret.
  std::ofstream(users) << "ops MyAuthSecret99 SHA1 None None\n";
  const CliResult misordered = clitest::run_cli(
      {"--listen", "--listen-port", std::to_string(port_), "--trap-users", users}, env(), 30s);
  EXPECT_EQ(misordered.status, 2);
  EXPECT_EQ(misordered.err.find("MyAuthSecret99"), std::string::npos) << misordered.err;
  EXPECT_NE(misordered.err.find("line 1: the authentication protocol is none of MD5, SHA1,"), std::string::npos)
      << misordered.err;
}

TEST_F(CliListenTest, APortItMayNotBindNamesTheFix) {
  // Port 162 needs CAP_NET_BIND_SERVICE: as root, run the program as nobody
  // without any capability; as anybody else, as is.
  std::vector<std::string> argv;
  if (::geteuid() == 0) {
    if (::access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "no setpriv to drop root's rights";
    // Changing the user is not enough: the capability to bind low ports must also be gone from the
    // inheritable and bounding sets, so that the program cannot gain it when it is executed.
    argv = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--inh-caps=-all", "--bounding-set=-all"};
  } else {
    std::ifstream start("/proc/sys/net/ipv4/ip_unprivileged_port_start");
    // Stays 1024 if the file cannot be opened, since reading from an unopened stream leaves the
    // variable alone. A system set to 80 skips the test, as 80 <= 162.
    int first = 1024;
    start >> first;
    if (first <= 162) GTEST_SKIP() << "anybody may bind port 162 here";
  }
  // No --listen-port, so the program tries its default, which the message below shows to be 162.
  argv.insert(argv.end(), {clitest::cli_path(), "--listen", "--listen-address", "127.0.0.1"});
  int status = -1;
  std::string err;
  testsupport::run_command(argv, &status, &err);
  // Tells a program that could not be started from one that ran and was refused the port. Only the
  // second prints "cannot listen", and that one must go on to the checks.
  if (err.find("Permission denied") != std::string::npos && err.find("cannot listen") == std::string::npos)
    GTEST_SKIP() << "nobody cannot run the program from this build folder: " << err;
  EXPECT_EQ(status, 2) << err;
  EXPECT_NE(err.find("snmp-browser-cli: cannot listen on 127.0.0.1:162: permission denied\n"), std::string::npos)
      << err;
  // The message has to offer both ways out: another port, or the capability for the program file.
  EXPECT_NE(err.find("--listen-port"), std::string::npos) << err;
  EXPECT_NE(err.find("setcap cap_net_bind_service=+ep "), std::string::npos) << err;
}

}  // namespace
