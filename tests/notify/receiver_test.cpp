// The receiver on a real socket, against net-snmp's snmptrap and snmpinform
// on 127.0.0.1: every version, the SNMPv3 protocols net-snmp has, informs
// acknowledged (snmpinform exits 0 only then), refusals counted and never
// shown, and the log bounded.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "agents.h"
#include "message.h"
#include "notify/format.h"
#include "notify/receiver.h"
#include "snmp/pdu.h"

namespace {

using namespace std::chrono_literals;
using notify::Counts;
using notify::EntryPtr;
using snmp::Refusal;

// Drives a notify::Receiver on a loopback port with net-snmp's own tools and with raw datagrams,
// then checks what reached the log and the counters. A test that sends calls start() first,
// because target() and send_raw() read the port the receiver was given. Receiving runs beside the
// test, so results are awaited through wait_for() on the log or wait_counts() on the counters
// before they are compared. The users() table feeds both sides: make_user() gets our protocol
// names, security_args() the tools' names, and the pass phrases are derived from the user's name
// for both.
const std::vector<std::uint8_t> kEngine{0x80, 0x00, 0x00, 0x00, 0x05, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xA8};

// One user of the test's users file: net-snmp's protocol names beside ours.
struct User {
  std::string name;
  std::string auth;      // ours
  std::string priv;      // ours
  std::string net_auth;  // snmptrap -a
  std::string net_priv;  // snmptrap -x
  // Derived from the two protocols, with None for authentication deciding first: sha gives
  // authNoPriv, shaaes authPriv, plain noAuthNoPriv. The same word serves as the tools' -l
  // argument and as the level expected in security_text().
  std::string level() const {
    if (auth == "None") return "noAuthNoPriv";
    return priv == "None" ? "authNoPriv" : "authPriv";
  }
  // Built from the name so that the receiver's user and the tool's arguments agree without a
  // second table. Even the shortest, md5-auth-pass, is above the eight characters net-snmp asks
  // for.
  std::string auth_pass() const { return name + "-auth-pass"; }
  std::string priv_pass() const { return name + "-priv-pass"; }
};

// Tests pick users by position: 0 is md5, 3 sha, 5 shaaes and 9 plain. A new user belongs at the
// end, or those indexes must be changed with it.
const std::vector<User>& users() {
  static const std::vector<User> all = {
      {"md5", "MD5", "None", "MD5", ""},           {"md5des", "MD5", "DES", "MD5", "DES"},
      {"md5aes", "MD5", "AES128", "MD5", "AES"},   {"sha", "SHA1", "None", "SHA", ""},
      {"shades", "SHA1", "DES", "SHA", "DES"},     {"shaaes", "SHA1", "AES128", "SHA", "AES"},
      {"sha256", "HMAC192SHA256", "None", "SHA-256", ""},
      {"sha256des", "HMAC192SHA256", "DES", "SHA-256", "DES"},
      {"sha256aes", "HMAC192SHA256", "AES128", "SHA-256", "AES"},
      {"plain", "None", "None", "", ""},
  };
  return all;
}

// An empty auth_pass means the user's own; another one yields a message whose digest does not
// verify while user and privacy stay right. Callers append -e and an engine ID for traps, whose
// sender is the authoritative engine; informs go without it.
std::vector<std::string> security_args(const User& u, const std::string& auth_pass = {}) {
  std::vector<std::string> a{"-v3", "-l", u.level(), "-u", u.name};
  if (u.auth != "None") a.insert(a.end(), {"-a", u.net_auth, "-A", auth_pass.empty() ? u.auth_pass() : auth_pass});
  if (u.priv != "None") a.insert(a.end(), {"-x", u.net_priv, "-X", u.priv_pass()});
  return a;
}

// googletest makes a new fixture object for each test, so log, receiver and socket start afresh,
// while the directory in dir_ is shared by the whole suite.
class ReceiverTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // net-snmp's tools keep their own engine's boots here, not in the home.
    char templ[] = "/tmp/browser-notify-XXXXXX";
    // mkdtemp writes the name it chose over the XXXXXX, which is why the template is a writable
    // array and is copied to dir_ only afterwards.
    ASSERT_NE(::mkdtemp(templ), nullptr);
    dir_ = templ;
    ::setenv("SNMP_PERSISTENT_DIR", dir_.c_str(), 1);
    ::setenv("SNMPCONFPATH", dir_.c_str(), 1);
  }
  static void TearDownTestSuite() { std::filesystem::remove_all(dir_); }

  void start(std::size_t keep = notify::Log::kDefaultKeep, std::vector<snmp::OctetStr> communities = {}) {
    // The log is held by the test as well as by the receiver, so entries can be read here while
    // the receiver adds to it.
    log_ = std::make_shared<notify::Log>(keep);
    receiver_ = std::make_unique<notify::Receiver>(log_);
    notify::Options o;
    o.address = "127.0.0.1";
    // Port 0 lets the system pick a free one, so that tests do not collide with each other or with
    // a real trap receiver; receiver_->port() tells which it was.
    o.port = 0;
    o.communities = std::move(communities);
    for (const User& u : users()) {
      std::string error;
      auto user = notify::make_user(u.name, u.auth, u.auth_pass(), u.priv, u.priv_pass(), error);
      ASSERT_TRUE(user) << error;
      o.users.push_back(std::move(*user));
    }
    // For an inform the receiver is the authoritative engine, so snmpinform has to learn this ID
    // and these boots from it before it can sign anything.
    o.engine.engine_id = kEngine;
    o.engine.boots = 5;
    const notify::StartResult r = receiver_->start(o);
    ASSERT_TRUE(r.ok()) << r.message;
  }

  std::string target() const { return "127.0.0.1:" + std::to_string(receiver_->port()); }

  // Runs a net-snmp tool; its exit status.
  static int run(std::vector<std::string> argv) {
    // Starts at -1 so that a status never filled in cannot pass for the 0 of success.
    int status = -1;
    std::string err;
    testsupport::run_command(argv, &status, &err);
    return status;
  }
  // Exit status 0 says only that the trap was sent, since nothing answers a trap; whether it was
  // taken has to be read from the log or the counts. The empty argument after the target is the
  // uptime, which snmptrap then fills in itself.
  int trap(const std::vector<std::string>& head, const std::string& trap_oid,
           const std::vector<std::string>& bindings = {}) {
    std::vector<std::string> argv{"snmptrap", "-r", "0"};
    argv.insert(argv.end(), head.begin(), head.end());
    argv.insert(argv.end(), {target(), "", trap_oid});
    argv.insert(argv.end(), bindings.begin(), bindings.end());
    return run(argv);
  }
  // Fails unless an acknowledgement comes. One retry after two seconds means that a single call
  // may send the same inform twice.
  int inform(const std::vector<std::string>& head, const std::string& trap_oid) {
    std::vector<std::string> argv{"snmpinform", "-r", "1", "-t", "2"};
    argv.insert(argv.end(), head.begin(), head.end());
    argv.insert(argv.end(), {target(), "", trap_oid});
    return run(argv);
  }

  // Waits until the log holds `n` entries after `after` (or 10 s pass).
  std::vector<EntryPtr> wait_for(std::size_t n, std::uint64_t after = 0) {
    // On a timeout the entries found so far are returned, possibly fewer than n, so callers check
    // the size before they index.
    const auto end = std::chrono::steady_clock::now() + 10s;
    std::vector<EntryPtr> got;
    while (std::chrono::steady_clock::now() < end) {
      // Read anew on each turn: an entry that slips in between this call and last_seq() below does
      // not end the wait, and the 100 ms limit is what brings the loop back to see it.
      got = log_->since(after, 100000);
      if (got.size() >= n) break;
      (void)log_->wait_after(log_->last_seq(), 100ms);
    }
    return got;
  }
  // Waits until the counts satisfy `pred`.
  bool wait_counts(const std::function<bool(const Counts&)>& pred) {
    // Refused messages add no log entry that could end a wait, so the counts are polled every 10
    // ms.
    const auto end = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < end) {
      if (pred(receiver_->counts())) return true;
      std::this_thread::sleep_for(10ms);
    }
    // One more look after the deadline, for counts that came right during the last sleep.
    return pred(receiver_->counts());
  }

  // Datagrams from a socket of the test's own (one port for the whole test).
  void send_raw(const std::vector<std::uint8_t>& bytes) {
    // Opened on first use and then kept, so that all datagrams come from one source port and the
    // answers to informs can be read from fd_. A test that wants another port closes it and sets
    // fd_ to -1.
    if (fd_ < 0) fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(receiver_->port());
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::sendto(fd_, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to),
              static_cast<ssize_t>(bytes.size()));
  }
  void TearDown() override {
    if (fd_ >= 0) ::close(fd_);
  }

  // Each binding as OID=value in the order kept, so that a whole notification can be compared as
  // one list.
  static std::vector<std::string> texts(const notify::Entry& e) {
    std::vector<std::string> out;
    for (const snmp::Vb& vb : e.notification.vbs) out.push_back(vb.get_printable_oid() + "=" + vb.get_printable_value());
    return out;
  }

  static inline std::string dir_;
  std::shared_ptr<notify::Log> log_;
  std::unique_ptr<notify::Receiver> receiver_;
  int fd_ = -1;
};

// A minimal SNMPv2c trap with the two bindings that have to come first, sysUpTime.0 and then
// snmpTrapOID.0. The request ID lets a test tell one trap from another, and the leading 1 in the
// encoding call is SNMPv2c's version number.
std::vector<std::uint8_t> v2c_trap(std::int32_t request_id) {
  snmp::Pdu pdu;
  pdu.set_type(snmp::sNMP_PDU_TRAP);
  pdu.set_request_id(request_id);
  snmp::Vb up(snmp::Oid("1.3.6.1.2.1.1.3.0"));
  up.set_uint32(snmp::sNMP_SYNTAX::TIMETICKS, 1);
  snmp::Vb trap(snmp::Oid("1.3.6.1.6.3.1.1.4.1.0"));
  trap.set_oid_value(snmp::Oid("1.3.6.1.6.3.1.1.5.1"));
  pdu += up;
  pdu += trap;
  const std::uint8_t community[] = {'p', 'u', 'b'};
  return snmp::detail::encode_community_message(1, community, pdu, false);
}

TEST_F(ReceiverTest, V1TrapsGenericAndOfAVendor) {
  start();
  // Generic number 6 means a trap of the vendor's own, so its notification OID is the enterprise,
  // a 0 and the specific number: 1.3.6.1.4.1.8072.3.2.10.0.17.
  ASSERT_EQ(run({"snmptrap", "-v1", "-c", "public", target(), "1.3.6.1.4.1.8072.3.2.10", "192.0.2.5", "6", "17",
                 "55", "1.3.6.1.2.1.1.5.0", "s", "hello"}),
            0);
  // A generic trap maps to the standard OID whose last arc is its number plus one: 3 becomes
  // 1.3.6.1.6.3.1.1.5.4, whatever enterprise was sent.
  ASSERT_EQ(run({"snmptrap", "-v1", "-c", "public", target(), "1.3.6.1.4.1.8072.3.2.10", "192.0.2.6", "3", "0",
                 "66", "1.3.6.1.2.1.2.2.1.1.4", "i", "4"}),
            0);
  const auto got = wait_for(2);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(notify::sender_text(*got[0]).rfind("127.0.0.1:", 0), 0u);
  EXPECT_EQ(notify::security_text(got[0]->notification), "v1 community p*******");
  // An SNMPv1 trap is shown in SNMPv2c form: uptime (55 hundredths) and trap OID first, then the
  // trap's own bindings, then the agent address and the enterprise, which have no other place
  // there.
  EXPECT_EQ(texts(*got[0]), (std::vector<std::string>{
                                "1.3.6.1.2.1.1.3.0=0:00:00.55", "1.3.6.1.6.3.1.1.4.1.0=1.3.6.1.4.1.8072.3.2.10.0.17",
                                "1.3.6.1.2.1.1.5.0=hello", "1.3.6.1.6.3.18.1.3.0=192.0.2.5",
                                "1.3.6.1.6.3.1.1.4.3.0=1.3.6.1.4.1.8072.3.2.10"}));
  EXPECT_EQ(got[1]->notification.trap_oid.get_printable(), "1.3.6.1.6.3.1.1.5.4");  // linkUp
  // Index 3 is the agent address: uptime, trap OID and the one binding sent come before it.
  EXPECT_EQ(texts(*got[1])[3], "1.3.6.1.6.3.18.1.3.0=192.0.2.6");
  EXPECT_EQ(receiver_->counts().refused_total(), 0u);
}

TEST_F(ReceiverTest, V2cTrapAndAcknowledgedInform) {
  start();
  ASSERT_EQ(trap({"-v2c", "-c", "public"}, "1.3.6.1.6.3.1.1.5.3", {"1.3.6.1.2.1.2.2.1.1.2", "i", "2"}), 0);
  EXPECT_EQ(inform({"-v2c", "-c", "public"}, "1.3.6.1.6.3.1.1.5.4"), 0) << "the inform was not acknowledged";
  const auto got = wait_for(2);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(notify::kind_text(got[0]->notification), "Trap");
  EXPECT_EQ(notify::security_text(got[0]->notification), "v2c community p*******");
  EXPECT_EQ(got[0]->notification.trap_oid.get_printable(), "1.3.6.1.6.3.1.1.5.3");
  // A trap that came as SNMPv2c gets nothing appended, so the binding given to the tool is still
  // the last.
  EXPECT_EQ(texts(*got[0]).back(), "1.3.6.1.2.1.2.2.1.1.2=2");
  EXPECT_EQ(notify::kind_text(got[1]->notification), "Inform");
  EXPECT_EQ(receiver_->counts().informs, 1u);
}

// With a list of communities, SNMPv1 and SNMPv2c notifications of any other
// are refused, counted and never answered; the one that came is shown masked.
TEST_F(ReceiverTest, OnlyTheCommunitiesListed) {
  std::vector<snmp::OctetStr> accepted;
  for (const char* c : {"ops-net", "lab"}) accepted.emplace_back(reinterpret_cast<const unsigned char*>(c), std::strlen(c));
  start(notify::Log::kDefaultKeep, std::move(accepted));
  struct Case {
    const char* what;
    std::vector<std::string> argv;
    int status;        // the tool's
    const char* shown;  // security_text of what was taken; nullptr: refused
  };
  const std::string v1_trap_oid = "1.3.6.1.4.1.8072.3.2.10";
  // Built after start(), since target() needs the port. The community ops is only the beginning of
  // the listed ops-net and must be refused, so a match has to be on the whole string. The inform
  // that gets no answer runs with -r 0, as a retry would be counted as one more refusal.
  const Case cases[] = {
      {"v2c trap, listed", {"snmptrap", "-r", "0", "-v2c", "-c", "ops-net", target(), "", "1.3.6.1.6.3.1.1.5.3"}, 0,
       "v2c community o*******"},
      {"v1 trap, listed", {"snmptrap", "-r", "0", "-v1", "-c", "lab", target(), v1_trap_oid, "192.0.2.5", "6", "1", ""},
       0, "v1 community l*******"},
      {"v2c inform, listed", {"snmpinform", "-r", "0", "-t", "2", "-v2c", "-c", "lab", target(), "", "1.3.6.1.6.3.1.1.5.4"},
       0, "v2c community l*******"},
      {"v2c trap, not listed", {"snmptrap", "-r", "0", "-v2c", "-c", "public", target(), "", "1.3.6.1.6.3.1.1.5.3"}, 0,
       nullptr},
      {"v1 trap, a listed one's start", {"snmptrap", "-r", "0", "-v1", "-c", "ops", target(), v1_trap_oid, "", "6", "1", ""},
       0, nullptr},
      // No answer: snmpinform times out.
      {"v2c inform, not listed",
       {"snmpinform", "-r", "0", "-t", "1", "-v2c", "-c", "public", target(), "", "1.3.6.1.6.3.1.1.5.4"}, 1, nullptr},
  };
  std::size_t taken = 0, refused = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Taken before the tool runs, so that wait_for() sees this case's entry and not those of
    // earlier cases.
    const std::uint64_t before = log_->last_seq();
    EXPECT_EQ(run(c.argv), c.status);
    if (c.shown != nullptr) {
      const auto got = wait_for(1, before);
      ASSERT_EQ(got.size(), 1u);
      // The mask is one letter and seven stars for ops-net and for lab alike, so it does not give
      // away the community's length.
      EXPECT_EQ(notify::security_text(got[0]->notification), c.shown);
      ++taken;
    } else {
      ++refused;
      // Waiting for the exact running total makes each refusal land before the next case starts.
      EXPECT_TRUE(wait_counts([&](const Counts& n) {
        return n.refused[static_cast<std::size_t>(Refusal::unknown_community)] == refused;
      }));
    }
  }
  const Counts counts = receiver_->counts();
  // Three cases are taken and three refused. Only one inform is counted, because the one with an
  // unlisted community was refused.
  EXPECT_EQ(counts.notifications, taken);
  EXPECT_EQ(counts.informs, 1u);
  EXPECT_EQ(counts.refused_total(), refused);
  EXPECT_NE(notify::refusal_summary(counts).find(", 3 unknown community,"), std::string::npos);
  // SNMPv3 is taken by its users, as before.
  std::vector<std::string> head = security_args(users()[0]);
  head.insert(head.end(), {"-e", "0x80001F8880C0FFEE0100"});
  EXPECT_EQ(trap(head, "1.3.6.1.6.3.1.1.5.3"), 0);
  // Counted from the start of the log: the three entries taken above and this one make four.
  EXPECT_EQ(wait_for(taken + 1).size(), taken + 1);
}

TEST_F(ReceiverTest, V3TrapsAndInformsForEveryProtocol) {
  start();
  int engine = 0;
  for (const User& u : users()) {
    SCOPED_TRACE(u.name);
    const std::uint64_t before = log_->last_seq();
    // Each trap from an engine ID never seen before, and nothing configured for it.
    char engine_id[32];
    // The counter makes the ID new for each user, from ...FFEE0001 to ...FFEE000A for the ten of
    // them. The receiver then has to work with an engine it learns of from the trap itself.
    std::snprintf(engine_id, sizeof engine_id, "0x80001F8880C0FFEE%04X", ++engine);
    std::vector<std::string> head = security_args(u);
    head.insert(head.end(), {"-e", engine_id});
    ASSERT_EQ(trap(head, "1.3.6.1.6.3.1.1.5.3", {"1.3.6.1.2.1.2.2.1.1.7", "i", "7"}), 0);
    // Sent without -e: snmpinform first asks the receiver for its engine ID and then signs for
    // that one.
    EXPECT_EQ(inform(security_args(u), "1.3.6.1.6.3.1.1.5.4"), 0) << "the inform was not acknowledged";
    const auto got = wait_for(2, before);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(notify::security_text(got[0]->notification), "v3 " + u.level() + " user " + u.name);
    EXPECT_EQ(notify::kind_text(got[0]->notification), "Trap");
    EXPECT_EQ(texts(*got[0]).back(), "1.3.6.1.2.1.2.2.1.1.7=7");
    EXPECT_EQ(notify::kind_text(got[1]->notification), "Inform");
    // Shows the difference in authority: the inform carries the receiver's own engine ID, where a
    // trap carries its sender's.
    EXPECT_EQ(got[1]->notification.engine_id, kEngine);
    EXPECT_EQ(got[1]->notification.trap_oid.get_printable(), "1.3.6.1.6.3.1.1.5.4");
  }
  const Counts c = receiver_->counts();
  // The questions snmpinform asks to discover the engine must not be counted as refusals, or this
  // would not be zero.
  EXPECT_EQ(c.refused_total(), 0u) << notify::refusal_summary(c);
  EXPECT_EQ(c.informs, users().size());
}

TEST_F(ReceiverTest, RefusalsAreCountedNotShown) {
  start();
  const User& u = users()[5];  // shaaes
  std::vector<std::string> wrong = security_args(u, "not-the-pass-phrase");
  wrong.insert(wrong.end(), {"-e", "0x80001F8880AB"});
  // Status 0 although the trap is refused: its sender never learns of it. The inform below does
  // fail, for want of an acknowledgement.
  ASSERT_EQ(trap(wrong, "1.3.6.1.6.3.1.1.5.1"), 0);
  User stranger = u;
  stranger.name = "stranger";
  std::vector<std::string> unknown = security_args(stranger);
  unknown.insert(unknown.end(), {"-e", "0x80001F8880AB"});
  ASSERT_EQ(trap(unknown, "1.3.6.1.6.3.1.1.5.1"), 0);
  EXPECT_NE(inform(security_args(u, "not-the-pass-phrase"), "1.3.6.1.6.3.1.1.5.1"), 0);
  // The first of four datagrams that cannot be decoded: an empty one, one whose length promises
  // more bytes than follow, a run of 0xFF, and a valid trap without its last byte.
  send_raw({});
  send_raw({0x30, 0x03, 0x02, 0x01});
  send_raw(std::vector<std::uint8_t>(1000, 0xFF));
  std::vector<std::uint8_t> cut = v2c_trap(5);
  cut.pop_back();
  send_raw(cut);
  // The digest count is a lower bound because the trap gives one refusal and snmpinform may send
  // its inform more than once. The other two kinds come from single datagrams and are exact.
  EXPECT_TRUE(wait_counts([](const Counts& c) {
    return c.refused[static_cast<std::size_t>(Refusal::undecodable)] == 4 &&
           c.refused[static_cast<std::size_t>(Refusal::unknown_user)] == 1 &&
           c.refused[static_cast<std::size_t>(Refusal::wrong_digest)] >= 2;
  })) << notify::refusal_summary(receiver_->counts());
  EXPECT_EQ(log_->size(), 0u);
  // Still receiving.
  send_raw(v2c_trap(6));
  // A good trap after all the bad ones shows that none of them ended the receiving.
  EXPECT_EQ(wait_for(1).size(), 1u);
}

TEST_F(ReceiverTest, KeepsTheLastNAndCountsEveryOne) {
  start(5);
  // Each trap has its own request ID; equal datagrams from one port could be taken for repeats and
  // not be counted as notifications.
  for (int i = 1; i <= 40; ++i) send_raw(v2c_trap(i));
  // The log's size is no use for waiting here, as it stops at 5 long before the last trap. Of 40
  // traps the last five are 36 to 40.
  ASSERT_TRUE(wait_counts([](const Counts& c) { return c.notifications == 40; }));
  EXPECT_EQ(log_->size(), 5u);
  const auto kept = log_->since(0, 100);
  ASSERT_EQ(kept.size(), 5u);
  EXPECT_EQ(kept.front()->notification.request_id, 36);
  EXPECT_EQ(kept.back()->notification.request_id, 40);
}

TEST_F(ReceiverTest, ARepeatedInformIsAnsweredButTakenOnce) {
  start();
  snmp::Pdu pdu;
  pdu.set_type(snmp::sNMP_PDU_INFORM);
  pdu.set_request_id(77);
  const std::uint8_t community[] = {'p'};
  const auto bytes = snmp::detail::encode_community_message(1, community, pdu, false);
  // The same bytes from the same port, as a sender repeats an inform whose answer was lost. The
  // repeat must be answered too, or that sender would go on trying, but it must not show twice.
  send_raw(bytes);
  send_raw(bytes);
  ASSERT_TRUE(wait_counts([](const Counts& c) { return c.repeats == 1; }));
  EXPECT_EQ(log_->size(), 1u);
  // Both were answered.
  for (int answers = 0; answers < 2; ++answers) {
    pollfd p{fd_, POLLIN, 0};
    // Waits up to 10 s for each answer, so that a missing one fails the test and does not leave
    // recv blocked.
    ASSERT_EQ(::poll(&p, 1, 10000), 1);
    std::uint8_t buf[512];
    EXPECT_GT(::recv(fd_, buf, sizeof buf, 0), 0);
  }
}

// What net-snmp's snmptrap sends, caught on a socket of the test's own.
std::vector<std::uint8_t> captured_trap(const std::vector<std::string>& head) {
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof at;
  // Bound with port 0, and getsockname then tells the port chosen. Binding before the tool runs
  // lets the system queue the datagram, so it can be read after snmptrap has exited.
  if (::bind(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&at), &len) != 0) {
    ::close(fd);
    // An empty result means that nothing was caught; callers check for it before they replay the
    // bytes.
    return {};
  }
  std::vector<std::string> argv{"snmptrap", "-r", "0"};
  argv.insert(argv.end(), head.begin(), head.end());
  argv.insert(argv.end(), {"127.0.0.1:" + std::to_string(ntohs(at.sin_port)), "", "1.3.6.1.6.3.1.1.5.3"});
  int status = -1;
  std::string err;
  testsupport::run_command(argv, &status, &err);
  // Larger than any UDP payload, so the message cannot be cut short; it is then shrunk to what
  // came.
  std::vector<std::uint8_t> bytes(65536);
  pollfd p{fd, POLLIN, 0};
  const ssize_t n = ::poll(&p, 1, 10000) == 1 ? ::recv(fd, bytes.data(), bytes.size(), 0) : -1;
  ::close(fd);
  bytes.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  return bytes;
}

// An authenticated SNMPv3 notification replayed from another address or port
// is taken once (the same engine ID, user and msgID), and counted as a repeat;
// one without authentication proves nothing and is taken each time.
TEST_F(ReceiverTest, AReplayedSnmpv3NotificationIsTakenOnceFromAnyPort) {
  start();
  std::vector<std::string> sha = security_args(users()[3]);  // sha, authNoPriv
  sha.insert(sha.end(), {"-e", "0x80001F8880BEEF01"});
  const std::vector<std::uint8_t> signed_trap = captured_trap(sha);
  ASSERT_FALSE(signed_trap.empty());
  std::vector<std::string> plain = security_args(users()[9]);  // noAuthNoPriv
  plain.insert(plain.end(), {"-e", "0x80001F8880BEEF02"});
  const std::vector<std::uint8_t> plain_trap = captured_trap(plain);
  ASSERT_FALSE(plain_trap.empty());
  for (int from = 0; from < 3; ++from) {
    // A new socket each time: another source port.
    if (fd_ >= 0) ::close(fd_);
    // Makes send_raw() open a fresh socket instead of using the closed descriptor.
    fd_ = -1;
    send_raw(signed_trap);
    send_raw(plain_trap);
  }
  ASSERT_TRUE(wait_counts([](const Counts& c) { return c.datagrams == 6; }));
  // Of six datagrams the signed trap counts once and then as two repeats, and the unsigned one
  // counts three times: 1 + 3 = 4 notifications.
  ASSERT_TRUE(wait_counts([](const Counts& c) { return c.notifications == 4 && c.repeats == 2; }))
      << receiver_->counts().notifications << " " << receiver_->counts().repeats;
  EXPECT_NE(notify::refusal_summary(receiver_->counts()).find("; 2 repeats not shown again"), std::string::npos);
}

// The last refused messages say who sent them, in which version, under which
// user and why: never a community.
TEST_F(ReceiverTest, TheLastRefusedMessagesNameSenderUserAndReason) {
  start();
  User stranger = users()[5];
  stranger.name = "stranger";
  std::vector<std::string> unknown = security_args(stranger);
  unknown.insert(unknown.end(), {"-e", "0x80001F8880AC"});
  ASSERT_EQ(trap(unknown, "1.3.6.1.6.3.1.1.5.1"), 0);
  std::vector<std::string> wrong = security_args(users()[5], "not-the-pass-phrase");
  wrong.insert(wrong.end(), {"-e", "0x80001F8880AD"});
  ASSERT_EQ(trap(wrong, "1.3.6.1.6.3.1.1.5.1"), 0);
  // A v2c request (not a notification), with a community that must never show.
  snmp::Pdu get;
  // Decodes well but is a request, so it is refused for its kind and not as undecodable.
  get.set_type(snmp::sNMP_PDU_GET);
  get.set_request_id(9);
  const std::uint8_t community[] = {'s', 'e', 'c', 'r', 'e', 't', 'c', 'o', 'm'};
  send_raw(snmp::detail::encode_community_message(1, community, get, true));
  ASSERT_TRUE(wait_counts([](const Counts& c) { return c.refused_total() == 3; }));
  const std::vector<notify::RefusedMessage> lately = receiver_->refused_lately();
  // The oldest comes first, in the order sent. Each tool has exited before the next message goes
  // out, which keeps that order fixed.
  ASSERT_EQ(lately.size(), 3u);
  EXPECT_EQ(lately[0].user, "stranger");
  EXPECT_EQ(lately[0].reason, Refusal::unknown_user);
  EXPECT_EQ(notify::version_text(lately[0].version), "v3");
  EXPECT_EQ(lately[1].user, "shaaes");
  EXPECT_EQ(notify::refusal_text(lately[1].reason), "wrong digest");
  EXPECT_EQ(notify::version_text(lately[2].version), "v2c");
  // SNMPv2c has no user, so the field stays empty; the community is not put there in its place.
  EXPECT_EQ(lately[2].user, "");
  EXPECT_EQ(lately[2].reason, Refusal::not_notification);
  for (const notify::RefusedMessage& r : lately) {
    EXPECT_EQ(r.sender_ip, snmp::IpAddress::v4({127, 0, 0, 1}));
    EXPECT_NE(r.sender_port, 0);
  }
  // Counted and listed at most kRefusedKept; a reset forgets them.
  for (std::size_t i = 0; i < notify::Receiver::kRefusedKept + 5; ++i) send_raw({0x30, 0x00});
  ASSERT_TRUE(wait_counts([](const Counts& c) { return c.refused_total() == 3 + notify::Receiver::kRefusedKept + 5; }));
  EXPECT_EQ(receiver_->refused_lately().size(), notify::Receiver::kRefusedKept);
  receiver_->reset_counts();
  EXPECT_TRUE(receiver_->refused_lately().empty());
}

// A user added while receiving is taken from then on; one of a name in use is refused.
TEST_F(ReceiverTest, AUserAddedWhileReceivingIsTakenAtOnce) {
  start();
  User late{"late", "HMAC192SHA256", "AES128", "SHA-256", "AES"};
  std::vector<std::string> head = security_args(late);
  head.insert(head.end(), {"-e", "0x80001F8880AE"});
  // Sent before the user is known, and waited for below, so that the refusal is certain to come
  // before add_user().
  ASSERT_EQ(trap(head, "1.3.6.1.6.3.1.1.5.1"), 0);
  ASSERT_TRUE(wait_counts([](const Counts& c) { return c.refused[static_cast<std::size_t>(Refusal::unknown_user)] == 1; }));
  std::string error;
  auto user = notify::make_user(late.name, late.auth, late.auth_pass(), late.priv, late.priv_pass(), error);
  ASSERT_TRUE(user) << error;
  ASSERT_TRUE(receiver_->add_user(*user).ok());
  // The last argument is the engine ID put after -e, so this sends the second trap from another
  // engine.
  head.back() = "0x80001F8880AF";
  ASSERT_EQ(trap(head, "1.3.6.1.6.3.1.1.5.1"), 0);
  const auto got = wait_for(1);
  // Just one entry: the trap refused earlier is not taken afterwards, when its user becomes known.
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(notify::security_text(got[0]->notification), "v3 authPriv user late");
  const notify::StartResult twice = receiver_->add_user(*user);
  EXPECT_FALSE(twice.ok());
  EXPECT_EQ(twice.message, "user late is in use already; stop receiving to change it");
}

TEST_F(ReceiverTest, RestartsOnTheSamePortAndRefusesABusyOne) {
  start();
  // Kept before stop(), because the restart below asks for this very port and not for 0.
  const std::uint16_t port = receiver_->port();
  receiver_->stop();
  EXPECT_FALSE(receiver_->running());
  notify::Options o;
  o.address = "127.0.0.1";
  o.port = port;
  o.engine.engine_id = kEngine;
  ASSERT_TRUE(receiver_->start(o).ok());
  notify::Receiver second(log_);
  // The first receiver still holds the port, so this start must fail with an error of its own kind
  // and a message naming the address.
  const notify::StartResult busy = second.start(o);
  EXPECT_EQ(busy.error, notify::StartResult::Error::address_in_use);
  EXPECT_EQ(busy.message, "cannot listen on 127.0.0.1:" + std::to_string(port) + ": the port is in use");
  // An octet of 300 makes this no IPv4 address at all, which is told apart from a well-formed
  // address that this machine does not have.
  o.address = "127.0.0.300";
  EXPECT_EQ(second.start(o).error, notify::StartResult::Error::bad_address);
  o.address = "192.0.2.1";  // TEST-NET-1: on no interface here
  EXPECT_EQ(second.start(o).error, notify::StartResult::Error::address_not_available);
}

TEST_F(ReceiverTest, AUserWithAMissingCipherIsRefusedAtStart) {
  log_ = std::make_shared<notify::Log>();
  notify::Receiver r(log_);
  notify::Options o;
  o.address = "127.0.0.1";
  o.port = 0;
  std::string error;
  // make_user() accepts the protocol by name even where the crypto library lacks the cipher; that
  // shows only at start(), which must then name the user and the protocol.
  auto user = notify::make_user("idea", "SHA1", "pass-phrase", "IDEA", "pass-phrase", error);
  ASSERT_TRUE(user);
  o.users.push_back(*user);
  o.engine.engine_id = kEngine;
  const notify::StartResult result = r.start(o);
  // OpenSSL 3 keeps IDEA in its legacy provider, which this build may lack.
  if (result.ok()) GTEST_SKIP() << "this crypto library has IDEA";
  EXPECT_EQ(result.error, notify::StartResult::Error::bad_user);
  EXPECT_EQ(result.message, "user idea: privacy protocol IDEA is not available");
}

}  // namespace
