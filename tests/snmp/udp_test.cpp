// The session over real UDP sockets on 127.0.0.1: time-outs against a bound
// but silent socket, and requests that must not send anything.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <iostream>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "message.h"
#include "transport.h"
#include "snmp/cancel.h"
#include "snmp/ip.h"
#include "snmp/snmp_pp.h"

using namespace snmp;

namespace {

// A UDP socket on 127.0.0.1 (or ::1) that never answers; it only counts what arrives.
class SilentPeer {
 public:
  explicit SilentPeer(const char* host = "127.0.0.1") {
    const snmp::IpAddress ip = *snmp::IpAddress::from_text(host);
    sockaddr_storage a{};
    socklen_t len = snmp::to_sockaddr(ip, 0, a);
    fd_ = ::socket(ip.is_v6() ? AF_INET6 : AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&a), len) != 0) ADD_FAILURE() << "bind";
    len = sizeof a;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    snmp::IpAddress bound;
    (void)snmp::from_sockaddr(reinterpret_cast<sockaddr*>(&a), len, bound, port_);
  }
  ~SilentPeer() { ::close(fd_); }
  std::uint16_t port() const { return port_; }

  // One datagram and its sender, if one arrives within `wait`.
  bool receive(std::vector<std::uint8_t>& out, sockaddr_storage& from, std::chrono::milliseconds wait) {
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(wait.count())) <= 0) return false;
    out.resize(65536);
    socklen_t len = sizeof from;
    const ssize_t n = ::recvfrom(fd_, out.data(), out.size(), 0, reinterpret_cast<sockaddr*>(&from), &len);
    if (n < 0) return false;
    out.resize(static_cast<std::size_t>(n));
    return true;
  }
  void send_to(const std::vector<std::uint8_t>& bytes, const sockaddr_storage& to) {
    const socklen_t len = to.ss_family == AF_INET6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in);
    (void)::sendto(fd_, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to), len);
  }

  // Every datagram that arrives within `wait` of the last one.
  std::vector<std::vector<std::uint8_t>> drain(std::chrono::milliseconds wait) {
    std::vector<std::vector<std::uint8_t>> out;
    pollfd p{fd_, POLLIN, 0};
    while (::poll(&p, 1, static_cast<int>(wait.count())) > 0) {
      std::vector<std::uint8_t> buf(65536);
      const ssize_t n = ::recv(fd_, buf.data(), buf.size(), 0);
      if (n < 0) break;
      buf.resize(static_cast<std::size_t>(n));
      out.push_back(std::move(buf));
    }
    return out;
  }

 private:
  int fd_ = -1;
  std::uint16_t port_ = 0;
};

// Whether this host has an IPv6 loopback to test on.
bool ipv6_loopback() {
  const int fd = ::socket(AF_INET6, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_in6 a{};
  a.sin6_family = AF_INET6;
  a.sin6_addr = in6addr_loopback;
  const bool ok = fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  if (fd >= 0) ::close(fd);
  return ok;
}

CTarget target_at(const std::string& text, unsigned long timeout = 50) {
  CTarget t{UdpAddress(text)};
  t.set_version(version2c);
  t.set_retry(1);
  t.set_timeout(timeout);
  return t;
}

Pdu sys_descr() {
  Pdu pdu;
  pdu += Vb(Oid("1.3.6.1.2.1.1.1.0"));
  return pdu;
}

}  // namespace

TEST(Udp, SilentPeerTimesOutAfterTheResend) {
  SilentPeer peer;
  int status = -99;
  Snmp snmp(status);
  ASSERT_EQ(status, SNMP_CLASS_SUCCESS);
  CTarget target = target_at("127.0.0.1/" + std::to_string(peer.port()));
  Pdu pdu = sys_descr();

  const auto start = std::chrono::steady_clock::now();
  const int rc = snmp.get(pdu, target);
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(rc, SNMP_CLASS_TIMEOUT);
  EXPECT_STREQ(Snmp::error_msg(rc), "SNMP++: SNMP request timed out");
  EXPECT_GE(took, std::chrono::milliseconds(500)) << "not before one time-out";
  EXPECT_LT(took, std::chrono::seconds(60)) << "finished";

  const auto got = peer.drain(std::chrono::milliseconds(200));
  ASSERT_EQ(got.size(), 2u) << "the request and one resend";
  EXPECT_EQ(got[0], got[1]);
}

TEST(Udp, RefusedRequestsSendNothing) {
  SilentPeer peer;
  const std::string at = "127.0.0.1/" + std::to_string(peer.port());
  int status = -99;
  Snmp snmp(status);
  ASSERT_EQ(status, SNMP_CLASS_SUCCESS);

  struct Case {
    const char* name;
    CTarget target;
    bool valid_pdu;
    int status;
  } cases[] = {
      {"invalid address", target_at("10..0.0.1"), true, SNMP_CLASS_INVALID_TARGET},
      {"CTarget for version 3",
       [&] {
         CTarget t = target_at(at);
         t.set_version(version3);
         return t;
       }(),
       true, SNMP_CLASS_INVALID_TARGET},
      {"invalid Pdu", target_at(at), false, SNMP_CLASS_INVALID_PDU},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    Pdu pdu = sys_descr();
    if (!c.valid_pdu) {
      const Vb bad[] = {Vb(Oid("1.x"))};
      (void)pdu.set_vblist(bad, 1);
    }
    EXPECT_EQ(snmp.get(pdu, c.target), c.status);
    EXPECT_EQ(snmp.get_next(pdu, c.target), c.status);
    EXPECT_EQ(snmp.get_bulk(pdu, c.target, 0, 10), c.status);
  }
  EXPECT_TRUE(peer.drain(std::chrono::milliseconds(200)).empty());
  EXPECT_STREQ(Snmp::error_msg(SNMP_CLASS_INVALID_TARGET), "SNMP++: Invalid Target");
}

// The socket never enables broadcast, so a send to the limited broadcast
// address fails on this host (EACCES) and nothing leaves it. The first
// assertion makes sure of that before anything is sent.
TEST(Udp, BroadcastAddressesAreNeverSentTo) {
  std::unique_ptr<snmp::detail::UdpTransport> transport;
  ASSERT_EQ(snmp::detail::UdpTransport::open(0, transport), SNMP_CLASS_SUCCESS);
  ASSERT_FALSE(transport->broadcast_enabled());
  const std::uint8_t byte[] = {0x30};
  const snmp::detail::Endpoint everyone{{255, 255, 255, 255}, 16100};
  EXPECT_EQ(transport->send(byte, everyone), SNMP_CLASS_TL_FAILED);

  // The same through a session: the request fails with the send error.
  int status = -99;
  Snmp snmp(status);
  ASSERT_EQ(status, SNMP_CLASS_SUCCESS);
  CTarget target = target_at("255.255.255.255/16100");
  ASSERT_TRUE(target.valid());
  Pdu pdu = sys_descr();
  const int rc = snmp.get(pdu, target);
  EXPECT_EQ(rc, SNMP_CLASS_TL_FAILED);
  EXPECT_STREQ(Snmp::error_msg(rc), "SNMP++: Transport operation failed");
}

TEST(Udp, SessionStatuses) {
  SilentPeer peer;
  int status = -99;
  Snmp taken(status, peer.port());  // the peer holds 127.0.0.1:port, the session wants 0.0.0.0:port
  EXPECT_EQ(status, SNMP_CLASS_TL_IN_USE);
  Pdu pdu = sys_descr();
  CTarget target = target_at("127.0.0.1/" + std::to_string(peer.port()));
  EXPECT_EQ(taken.get(pdu, target), SNMP_CLASS_TL_FAILED) << "a session that did not open sends nothing";

  // An IPv6 session opens on [::] where the host has IPv6.
  Snmp ipv6(status, 0, true);
  if (ipv6_loopback()) {
    EXPECT_EQ(status, SNMP_CLASS_SUCCESS);
  }
}

// Real sockets: the answer must come from the very address and port the
// request went to; the same answer from another port of the same host is
// dropped while the wait goes on. The same over IPv6, and an IPv4-mapped
// IPv6 target is the IPv4 agent it names.
TEST(Udp, OnlyTheTargetsPortMayAnswer) {
  struct Case {
    const char* name;
    const char* agent_host;
    const char* target_host;  // the agent's port follows it
    bool from_other_port;
    bool from_agent;
    int status;
    int requests;  // what the agent sees: the request, and the resend when nothing counted
  } cases[] = {
      {"from another port only", "127.0.0.1", "127.0.0.1/", true, false, SNMP_CLASS_TIMEOUT, 2},
      {"from another port, then from the agent", "127.0.0.1", "127.0.0.1/", true, true, SNMP_CLASS_SUCCESS, 1},
      {"IPv6: from another port only", "::1", "[::1]:", true, false, SNMP_CLASS_TIMEOUT, 2},
      {"IPv6: from another port, then from the agent", "::1", "[::1]:", true, true, SNMP_CLASS_SUCCESS, 1},
      {"mapped target, IPv4 agent", "127.0.0.1", "[::ffff:127.0.0.1]:", false, true, SNMP_CLASS_SUCCESS, 1},
  };
  const bool ipv6 = ipv6_loopback();
  if (!ipv6) std::cerr << "note: no IPv6 loopback here: the IPv6 cases are left out\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (!ipv6 && std::string(c.agent_host) == "::1") continue;
    SilentPeer agent(c.agent_host), other(c.agent_host);
    int status = -99;
    CTarget target = target_at(c.target_host + std::to_string(agent.port()));
    ASSERT_TRUE(target.valid());
    Snmp snmp(status, 0, target.get_address().ip().is_v6());
    ASSERT_EQ(status, SNMP_CLASS_SUCCESS);
    int seen = 0;
    std::thread responder([&] {
      std::vector<std::uint8_t> request;
      sockaddr_storage manager{};
      for (int i = 0; i < c.requests && agent.receive(request, manager, std::chrono::seconds(30)); ++i) {
        ++seen;
        Pdu pdu;
        std::int32_t version = 0;
        std::span<const std::uint8_t> community;
        if (snmp::detail::decode_community_message(request, version, community, pdu) != snmp::ber::Error::none) return;
        pdu.set_type(sNMP_PDU_RESPONSE);
        const auto answer = snmp::detail::encode_community_message(version, community, pdu, true);
        if (c.from_other_port) other.send_to(answer, manager);
        if (c.from_agent) agent.send_to(answer, manager);
      }
    });
    Pdu pdu = sys_descr();
    const int rc = snmp.get(pdu, target);
    responder.join();
    EXPECT_EQ(rc, c.status);
    EXPECT_EQ(seen, c.requests);
    if (rc == SNMP_CLASS_SUCCESS) {
      EXPECT_EQ(pdu.get_type(), sNMP_PDU_RESPONSE);
    }
  }
}

// Stop from another thread: a request waiting for its answer (v2c, and v3 in
// its discovery) ends with SNMP_CLASS_SHUTDOWN without its resend; a
// triggered handle lets nothing out; once reset, requests wait again.
TEST(Udp, TriggeredCancelEndsTheWaitAndSendsNothingMore) {
  SilentPeer peer;
  const std::string at = "127.0.0.1/" + std::to_string(peer.port());
  int status = -99;
  Snmp snmp(status);
  ASSERT_EQ(status, SNMP_CLASS_SUCCESS);
  v3MP mp(OctetStr("local-engine"), 0, status);
  ASSERT_EQ(status, SNMPv3_MP_OK);
  snmp.use_v3mp(&mp);
  EXPECT_STREQ(Snmp::error_msg(SNMP_CLASS_SHUTDOWN), "SNMP++: Blocked Mode Shutdown");

  const std::shared_ptr<Cancel> cancel = Cancel::make();
  ASSERT_NE(cancel, nullptr);
  snmp.set_cancel(cancel);

  for (const bool v3 : {false, true}) {
    SCOPED_TRACE(v3 ? "v3" : "v2c");
    cancel->reset();
    Pdu pdu = sys_descr();
    CTarget ctarget = target_at(at, 3000);  // 30 s, twice
    UTarget utarget{UdpAddress(at)};
    utarget.set_version(version3);
    utarget.set_security_model(SNMP_SECURITY_MODEL_USM);
    utarget.set_security_name(OctetStr("nobody"));
    utarget.set_retry(1);
    utarget.set_timeout(3000);
    SnmpTarget& target = v3 ? static_cast<SnmpTarget&>(utarget) : ctarget;
    std::vector<std::uint8_t> first;
    sockaddr_storage from{};
    std::thread stopper([&] {
      // Once the request is out, it is waiting: stop it.
      if (peer.receive(first, from, std::chrono::seconds(30))) cancel->trigger();
    });
    const int rc = snmp.get(pdu, target);
    stopper.join();
    EXPECT_EQ(rc, SNMP_CLASS_SHUTDOWN);
    EXPECT_FALSE(first.empty()) << "the request went out";
    EXPECT_TRUE(peer.drain(std::chrono::milliseconds(200)).empty()) << "no resend after the stop";
  }

  // Still triggered: the next request sends nothing.
  Pdu pdu = sys_descr();
  CTarget target = target_at(at, 10);
  EXPECT_EQ(snmp.get(pdu, target), SNMP_CLASS_SHUTDOWN);
  EXPECT_TRUE(peer.drain(std::chrono::milliseconds(200)).empty());
  // Reset: it waits for its answer again, and times out.
  cancel->reset();
  EXPECT_FALSE(cancel->triggered());
  EXPECT_EQ(snmp.get(pdu, target), SNMP_CLASS_TIMEOUT);
  EXPECT_EQ(peer.drain(std::chrono::milliseconds(200)).size(), 2u);
}

// A handle ends the waits of the sessions that watch it, and of no other.
TEST(Udp, ACancelWatchesOnlyItsSessions) {
  SilentPeer peer;
  const std::string at = "127.0.0.1/" + std::to_string(peer.port());
  int status = -99;
  Snmp watching(status);
  ASSERT_EQ(status, SNMP_CLASS_SUCCESS);
  Snmp other(status);
  ASSERT_EQ(status, SNMP_CLASS_SUCCESS);
  const std::shared_ptr<Cancel> cancel = Cancel::make();
  ASSERT_NE(cancel, nullptr);
  watching.set_cancel(cancel);
  cancel->trigger();
  Pdu pdu = sys_descr();
  CTarget target = target_at(at, 10);
  EXPECT_EQ(watching.get(pdu, target), SNMP_CLASS_SHUTDOWN);
  pdu = sys_descr();
  EXPECT_EQ(other.get(pdu, target), SNMP_CLASS_TIMEOUT);
}

// Requests side by side to two devices over one socket: the first device's
// answer, sent after the request to the second went out, still arrives (the
// socket is no longer tied to the device it sent to last).
TEST(Udp, SideBySideAnswersOfEveryDeviceArrive) {
  SilentPeer first, second;
  int status = -99;
  Snmp snmp(status);
  ASSERT_EQ(status, SNMP_CLASS_SUCCESS);
  CTarget to_first = target_at("127.0.0.1/" + std::to_string(first.port()), 200);
  CTarget to_second = target_at("127.0.0.1/" + std::to_string(second.port()), 200);
  const std::uint64_t a = snmp.start_request(sys_descr(), to_first, sNMP_PDU_GET, 0, 0);
  const std::uint64_t b = snmp.start_request(sys_descr(), to_second, sNMP_PDU_GET, 0, 0);
  // Both requests are out; now each device answers, the first one first.
  for (SilentPeer* peer : {&first, &second}) {
    std::vector<std::uint8_t> request;
    sockaddr_storage manager{};
    ASSERT_TRUE(peer->receive(request, manager, std::chrono::seconds(5)));
    Pdu pdu;
    std::int32_t version = 0;
    std::span<const std::uint8_t> community;
    ASSERT_EQ(snmp::detail::decode_community_message(request, version, community, pdu), snmp::ber::Error::none);
    pdu.set_type(sNMP_PDU_RESPONSE);
    peer->send_to(snmp::detail::encode_community_message(version, community, pdu, true), manager);
  }
  std::set<std::uint64_t> answered;
  for (int i = 0; i < 2; ++i) {
    const RequestEvent e = snmp.wait_requests(std::chrono::milliseconds(1000));
    ASSERT_EQ(e.kind, RequestEvent::Kind::done) << i;
    EXPECT_EQ(e.status, SNMP_CLASS_SUCCESS);
    answered.insert(e.request);
  }
  EXPECT_EQ(answered, (std::set<std::uint64_t>{a, b}));
}
