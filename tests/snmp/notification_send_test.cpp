// Notifications sent by the engine (Snmp::trap and Snmp::inform) over
// loopback to a socket of the test's own, read back by the engine's own
// receiving side: an SNMPv1 Trap-PDU with its fields, SNMPv2c traps and
// informs, and SNMPv3 traps from the v3MP's own engine (its engine ID, boots
// and time on the wire, not reportable) and informs to the receiver's.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "mpv3.h"
#include "snmp/notification.h"
#include "snmp/snmp_pp.h"

namespace {

using namespace snmp;
using Bytes = std::vector<std::uint8_t>;

const Bytes kOwnEngine{0x80, 0x00, 0x00, 0x00, 0x05, 1, 2, 3, 4, 5, 6, 7, 8};
const Bytes kReceiverEngine{0x80, 0x00, 0x00, 0x00, 0x05, 9, 9, 9, 9, 9, 9, 9, 9};

// A UDP socket on 127.0.0.1 that takes what the sender sends and, when asked,
// answers what the receiving engine makes of it.
class Receiver {
 public:
  Receiver() {
    fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    socklen_t size = sizeof a;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &size);
    port_ = ntohs(a.sin_port);
  }
  ~Receiver() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    ::close(fd_);
  }
  UdpAddress address() const { return UdpAddress(("127.0.0.1/" + std::to_string(port_)).c_str()); }

  // The next datagram, within the bound; empty when none came.
  Bytes next(sockaddr_in* from = nullptr, int bound_ms = 1000) {
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, bound_ms) != 1) return {};
    Bytes b(65536);
    sockaddr_in sender{};
    socklen_t size = sizeof sender;
    const ssize_t n = ::recvfrom(fd_, b.data(), b.size(), 0, reinterpret_cast<sockaddr*>(&sender), &size);
    b.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    if (from != nullptr) *from = sender;
    return b;
  }
  // Answers every datagram with the engine's reply, on a thread of its own.
  void answer_with(NotificationEngine& engine) {
    thread_ = std::thread([this, &engine] {
      while (!stop_) {
        sockaddr_in from{};
        const Bytes d = next(&from, 50);
        if (d.empty()) continue;
        const NotificationEngine::Result r = engine.receive(d);
        if (r.outcome == NotificationEngine::Outcome::notification) ++taken_;
        if (!r.reply.empty())
          ::sendto(fd_, r.reply.data(), r.reply.size(), 0, reinterpret_cast<const sockaddr*>(&from), sizeof from);
      }
    });
  }
  int taken() const { return taken_; }

 private:
  int fd_ = -1;
  std::uint16_t port_ = 0;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<int> taken_{0};
};

Pdu link_down() {
  Pdu pdu;
  Vb up(Oid("1.3.6.1.2.1.1.3.0"));
  up.set_uint32(sNMP_SYNTAX::TIMETICKS, 4200);
  Vb trap(Oid("1.3.6.1.6.3.1.1.4.1.0"));
  trap.set_oid_value(Oid("1.3.6.1.6.3.1.1.5.3"));
  Vb index(Oid("1.3.6.1.2.1.2.2.1.1.3"));
  index.set_int32(3);
  pdu += up;
  pdu += trap;
  pdu += index;
  return pdu;
}

// The user added to a sender's v3MP, and a target that sends as it.
void add_sender(v3MP& mp, const NotificationUser& u) {
  mp.get_usm()->add_usm_user(u.name, u.name, u.auth_protocol, u.priv_protocol, u.auth_password, u.priv_password);
}
Pdu auth_priv_link_down() {
  Pdu pdu = link_down();
  pdu.set_security_level(SNMP_SECURITY_LEVEL_AUTH_PRIV);
  return pdu;
}

NotificationUser user() {
  NotificationUser u;
  u.name = OctetStr("sender");
  u.auth_protocol = SNMP_AUTHPROTOCOL_HMACSHA;
  u.priv_protocol = SNMP_PRIVPROTOCOL_AES128;
  u.auth_password = OctetStr("sender-auth");
  u.priv_password = OctetStr("sender-priv");
  return u;
}

TEST(NotificationSend, CommunityTrapsAndTheSnmpv1Form) {
  Receiver receiver;
  NotificationEngine engine(kReceiverEngine, 1);
  int status = 0;
  Snmp snmp(status);
  ASSERT_EQ(status, 0);
  CTarget target(receiver.address());
  target.set_readcommunity(OctetStr("public"));

  target.set_version(version2c);
  Pdu pdu = link_down();
  EXPECT_EQ(snmp.trap(pdu, target), 0);
  NotificationEngine::Result r = engine.receive(receiver.next());
  ASSERT_EQ(r.outcome, NotificationEngine::Outcome::notification);
  EXPECT_EQ(r.notification.version, 1);
  EXPECT_EQ(r.notification.trap_oid, Oid("1.3.6.1.6.3.1.1.5.3"));
  ASSERT_EQ(r.notification.vbs.size(), 3u);
  EXPECT_EQ(r.notification.vbs[2].get_printable_value(), "3");
  EXPECT_TRUE(r.reply.empty());

  // SNMPv1: the Trap-PDU's own fields; an SNMPv1 trap needs them.
  target.set_version(version1);
  V1TrapFields fields;
  fields.enterprise = Oid("1.3.6.1.4.1.8072.3.2.10");
  fields.agent_address = {192, 0, 2, 5};
  fields.generic_trap = 6;
  fields.specific_trap = 17;
  fields.time_stamp = 1234;
  Pdu v1;
  Vb index(Oid("1.3.6.1.2.1.2.2.1.1.3"));
  index.set_int32(3);
  v1 += index;
  Pdu without = v1;
  EXPECT_EQ(snmp.trap(without, target), SNMP_CLASS_INVALID_PDU);
  EXPECT_EQ(snmp.trap(v1, target, &fields), 0);
  r = engine.receive(receiver.next());
  ASSERT_EQ(r.outcome, NotificationEngine::Outcome::notification);
  EXPECT_EQ(r.notification.version, 0);
  EXPECT_EQ(r.notification.trap_oid, Oid("1.3.6.1.4.1.8072.3.2.10.0.17"));
  ASSERT_EQ(r.notification.vbs.size(), 5u);
  EXPECT_EQ(r.notification.vbs[0].get_printable_value(), "0:00:12.34");
  EXPECT_EQ(r.notification.vbs[3].get_printable_value(), "192.0.2.5");
  // SNMPv1 has no inform.
  Pdu inform = link_down();
  EXPECT_EQ(snmp.inform(inform, target), SNMP_CLASS_UNSUPPORTED);
}

TEST(NotificationSend, Snmpv3TrapsComeFromTheOwnEngine) {
  Receiver receiver;
  NotificationEngine engine(kReceiverEngine, 1);
  ASSERT_EQ(engine.add_user(user()), SNMPv3_USM_OK);
  int status = 0;
  v3MP mp(OctetStr(kOwnEngine), 9, status);
  mp.set_engine_start(std::chrono::steady_clock::now() - std::chrono::seconds(100));
  add_sender(mp, user());
  Snmp snmp(status);
  snmp.use_v3mp(&mp);
  UTarget target(receiver.address());
  target.set_security_name(user().name);
  Pdu pdu = auth_priv_link_down();
  EXPECT_EQ(snmp.trap(pdu, target), 0);
  const Bytes datagram = receiver.next();
  mpv3::Parsed parsed;
  ASSERT_EQ(mpv3::parse(datagram, parsed), ber::Error::none);
  EXPECT_EQ(Bytes(parsed.engine_id.begin(), parsed.engine_id.end()), kOwnEngine);
  EXPECT_EQ(parsed.boots, 9u);
  EXPECT_GE(parsed.time, 100u);
  EXPECT_LE(parsed.time, 110u);
  EXPECT_EQ(parsed.flags, mpv3::kFlagAuth | mpv3::kFlagPriv);  // not reportable
  const NotificationEngine::Result r = engine.receive(datagram);
  ASSERT_EQ(r.outcome, NotificationEngine::Outcome::notification) << static_cast<int>(r.refusal);
  EXPECT_EQ(r.notification.engine_id, kOwnEngine);
  EXPECT_EQ(r.notification.security_level, SNMP_SECURITY_LEVEL_AUTH_PRIV);
  EXPECT_EQ(r.notification.vbs.size(), 3u);
  EXPECT_TRUE(r.reply.empty());

  // A v3MP without an engine ID of its own originates no trap.
  v3MP nameless(OctetStr(), 0, status);
  snmp.use_v3mp(&nameless);
  Pdu again = link_down();
  EXPECT_EQ(snmp.trap(again, target), SNMPv3_MP_INVALID_ENGINEID);
}

TEST(NotificationSend, InformsAreAcknowledged) {
  Receiver receiver;
  NotificationEngine engine(kReceiverEngine, 1);
  ASSERT_EQ(engine.add_user(user()), SNMPv3_USM_OK);
  receiver.answer_with(engine);
  int status = 0;
  Snmp snmp(status);

  CTarget community(receiver.address());
  community.set_version(version2c);
  Pdu pdu = link_down();
  EXPECT_EQ(snmp.inform(pdu, community), 0);
  EXPECT_EQ(pdu.get_type(), sNMP_PDU_RESPONSE);
  EXPECT_EQ(pdu.get_vb_count(), 3);

  // SNMPv3: the receiver's engine is discovered as an agent's, then the
  // inform goes under authPriv.
  v3MP mp(OctetStr(kOwnEngine), 2, status);
  add_sender(mp, user());
  snmp.use_v3mp(&mp);
  UTarget target(receiver.address());
  target.set_security_name(user().name);
  Pdu v3 = auth_priv_link_down();
  EXPECT_EQ(snmp.inform(v3, target), 0);
  EXPECT_EQ(v3.get_type(), sNMP_PDU_RESPONSE);
  EXPECT_EQ(v3.get_vb_count(), 3);
  EXPECT_EQ(target.get_engine_id(), OctetStr(kReceiverEngine));
  EXPECT_EQ(receiver.taken(), 2);
}

}  // namespace
