// What the notification benchmarks send: one SNMPv2c linkDown trap, sent to a
// port on 127.0.0.1 as fast as a loopback sender can, or at a steady rate.
#pragma once

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

#include "message.h"
#include "snmp/pdu.h"

namespace benchsupport {

// A trap's first two bindings, sysUpTime.0 and snmpTrapOID.0 (linkDown).
inline snmp::Pdu trap_head() {
  snmp::Pdu pdu;
  pdu.set_type(snmp::sNMP_PDU_TRAP);
  pdu.set_request_id(12345);
  snmp::Vb up(snmp::Oid("1.3.6.1.2.1.1.3.0"));
  up.set_uint32(snmp::sNMP_SYNTAX::TIMETICKS, 8640000);
  snmp::Vb trap(snmp::Oid("1.3.6.1.6.3.1.1.4.1.0"));
  trap.set_oid_value(snmp::Oid("1.3.6.1.6.3.1.1.5.3"));
  pdu += up;
  pdu += trap;
  return pdu;
}

// linkDown with sysUpTime.0, snmpTrapOID.0, ifIndex, ifAdminStatus,
// ifOperStatus and ifDescr: about 150 bytes, as an agent sends it.
inline std::vector<std::uint8_t> v2c_link_down() {
  snmp::Pdu pdu = trap_head();
  snmp::Vb index(snmp::Oid("1.3.6.1.2.1.2.2.1.1.3"));
  index.set_int32(3);
  snmp::Vb admin(snmp::Oid("1.3.6.1.2.1.2.2.1.7.3"));
  admin.set_int32(1);
  snmp::Vb oper(snmp::Oid("1.3.6.1.2.1.2.2.1.8.3"));
  oper.set_int32(2);
  snmp::Vb descr(snmp::Oid("1.3.6.1.2.1.2.2.1.2.3"));
  descr.set_octets(snmp::sNMP_SYNTAX::OCTETS, {'G', 'i', 'g', 'a', 'b', 'i', 't', 'E', 't', 'h', 'e', 'r', 'n',
                                                'e', 't', '0', '/', '3'});
  for (const snmp::Vb& vb : {index, admin, oper, descr}) pdu += vb;
  const std::uint8_t community[] = {'p', 'u', 'b', 'l', 'i', 'c'};
  return snmp::detail::encode_community_message(1, community, pdu, false);
}

// The largest trap a sender can make: sysUpTime.0, snmpTrapOID.0 and then as
// many bindings of the shortest kind (the OID 1.3 with a NULL, 7 bytes each)
// as fit into the largest UDP payload over IPv4: 9,332 bindings in 65,507
// bytes at most.
inline std::vector<std::uint8_t> v2c_biggest_trap() {
  snmp::Pdu pdu = trap_head();
  const snmp::Vb small(snmp::Oid("1.3"));
  for (int i = 0; i < 9332; ++i) pdu += small;
  const std::uint8_t community[] = {'p', 'u', 'b', 'l', 'i', 'c'};
  std::vector<std::uint8_t> out = snmp::detail::encode_community_message(1, community, pdu, false);
  return out;
}

// Sends `count` copies to 127.0.0.1:port in batches (sendmmsg); with a rate
// (datagrams per second) paced to it, else as fast as the kernel takes them.
// Answers the seconds it took.
inline double blast(std::uint16_t port, const std::vector<std::uint8_t>& datagram, std::size_t count,
                    double rate = 0) {
  constexpr unsigned kBatch = 64;
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  const int buffer = 4 << 20;
  (void)::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &buffer, sizeof buffer);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(port);
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  iovec iov{const_cast<std::uint8_t*>(datagram.data()), datagram.size()};
  mmsghdr msgs[kBatch];
  for (mmsghdr& m : msgs) {
    m = mmsghdr{};
    m.msg_hdr.msg_name = &to;
    m.msg_hdr.msg_namelen = sizeof to;
    m.msg_hdr.msg_iov = &iov;
    m.msg_hdr.msg_iovlen = 1;
  }
  const auto start = std::chrono::steady_clock::now();
  std::size_t sent = 0;
  while (sent < count) {
    const unsigned n = static_cast<unsigned>(std::min<std::size_t>(kBatch, count - sent));
    const int done = ::sendmmsg(fd, msgs, n, 0);
    if (done <= 0) continue;  // ENOBUFS: try again
    sent += static_cast<std::size_t>(done);
    if (rate > 0) {
      std::this_thread::sleep_until(start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                std::chrono::duration<double>(static_cast<double>(sent) / rate)));
    }
  }
  ::close(fd);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Whether something holds the UDP port on 127.0.0.1 (a receiver is listening).
inline bool port_taken(std::uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool taken = ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0;
  ::close(fd);
  return taken;
}

}  // namespace benchsupport
