// The datagram layer under the request engine, behind a small interface so
// tests can put a fake in its place (one that drops, repeats or truncates).
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "snmp/ip.h"

namespace snmp {
class Cancel;
}

namespace snmp::detail {

// A request that encodes longer is refused (one binding never comes near it).
inline constexpr std::size_t kMaxRequest = 4096;
// The largest UDP payload over IPv6 (65535 less the UDP header; IPv4's is 20
// bytes less): every answer an agent can send is read whole.
inline constexpr std::size_t kMaxDatagram = 65527;

struct Endpoint {
  IpAddress ip;
  std::uint16_t port = 0;
  Endpoint() = default;
  Endpoint(const IpAddress& address, std::uint16_t p) : ip(address), port(p) {}
  Endpoint(const std::array<std::uint8_t, 4>& v4, std::uint16_t p) : ip(IpAddress::v4(v4)), port(p) {}
  friend bool operator==(const Endpoint&, const Endpoint&) = default;
};

// The same peer: the same port, and the same host (an IPv4-mapped IPv6
// address is the IPv4 address it carries).
bool same_peer(const Endpoint& a, const Endpoint& b);

using Clock = std::function<std::chrono::steady_clock::time_point()>;
Clock system_clock();

class Transport {
 public:
  // cancelled: the Cancel the transport watches (snmp/cancel.h) was triggered.
  enum class Wait { datagram, timeout, error, cancelled };

  virtual ~Transport() = default;
  // 0, or SNMP_CLASS_TL_FAILED (-22) when the datagram could not be sent.
  virtual int send(std::span<const std::uint8_t> bytes, const Endpoint& to) = 0;
  // Waits at most `wait` for one datagram. On `datagram`, bytes holds at most
  // kMaxDatagram bytes and oversized says the datagram was longer (and cut).
  virtual Wait receive(std::vector<std::uint8_t>& bytes, Endpoint& from, bool& oversized,
                       std::chrono::milliseconds wait) = 0;
};

// A UDP socket on 0.0.0.0:port (ipv6: [::]:port, IPv6 only; port 0: any
// free port), close-on-exec. The first send to a peer of the other family
// opens a socket of that family on a free port beside it; a wait watches the
// socket of the latest send. An IPv4-mapped IPv6 peer is sent to over IPv4.
// Broadcast is never enabled: a send to a broadcast address fails (-22)
// instead of reaching every host of a network. open() answers 0 or the
// status of a failed socket()/bind().
class UdpTransport : public Transport {
 public:
  static int open(std::uint16_t port, std::unique_ptr<UdpTransport>& out, bool ipv6 = false);
  ~UdpTransport() override;
  UdpTransport(const UdpTransport&) = delete;
  UdpTransport& operator=(const UdpTransport&) = delete;

  int send(std::span<const std::uint8_t> bytes, const Endpoint& to) override;
  Wait receive(std::vector<std::uint8_t>& bytes, Endpoint& from, bool& oversized,
               std::chrono::milliseconds wait) override;
  // The bound local port of the first socket.
  std::uint16_t local_port() const;
  // The handle a wait in receive() watches beside the socket (nullptr: none).
  // It must outlive the transport's waits.
  void watch(const Cancel* cancel) { cancel_ = cancel; }
  // Whether the socket may send to broadcast addresses (never, once opened).
  bool broadcast_enabled() const;

 private:
  struct Socket {
    int fd = -1;
    bool connected = false;
    Endpoint connected_to;
    // It has sent to a second device: from then on it stays unconnected, so
    // that the answers of every device it waits for reach it.
    bool shared = false;
  };
  UdpTransport(int fd, bool ipv6);
  // The socket for a peer of this family, opened on first use; nullptr
  // with `status` set when it cannot be.
  Socket* socket_for(bool ipv6, int& status);
  Socket v4_;
  Socket v6_;
  bool first_ipv6_ = false;
  bool active_ipv6_ = false;  // the family of the latest send
  const Cancel* cancel_ = nullptr;
  // Each datagram is received here and then copied at its length: making the
  // caller's buffer the largest datagram's size would zero 64 KiB per answer.
  std::unique_ptr<std::uint8_t[]> buffer_;
};

// Answers true when a datagram from the peer is the awaited answer (and has
// stored whatever it needs from it).
using AcceptFn = std::function<bool(std::span<const std::uint8_t> datagram)>;

struct ExchangeParams {
  Endpoint to;
  int retries = 1;                       // resends after the first send
  std::chrono::milliseconds timeout{1000};  // per send
  const Cancel* cancel = nullptr;        // the session's Stop, when it has one
  // Called once in a wait that has gone on for idle_after without an answer
  // (a front end writes out what it holds back meanwhile); nullptr: none.
  const std::function<void()>* idle = nullptr;
  std::chrono::milliseconds idle_after{0};
  // Set: the first send was made already, at this time (a request sent ahead
  // while its caller did other work); the exchange waits for its answer.
  std::optional<std::chrono::steady_clock::time_point> first_sent;
};

// Sends `request`, then waits up to the time-out for an accepted answer;
// resends the identical bytes once per retry. Datagrams from any other
// address or port, and datagrams longer than kMaxDatagram, are dropped without
// looking at them; the wait goes on until its deadline. Returns 0 when accept
// said yes, SNMP_CLASS_TIMEOUT (-5) after (retries + 1) time-outs, the send
// failure's status, or SNMP_CLASS_SHUTDOWN (-24) at once when params.cancel
// is triggered (nothing more is sent then).
int exchange(Transport& transport, const Clock& now, std::span<const std::uint8_t> request,
             const ExchangeParams& params, const AcceptFn& accept);

// A fresh random number in 1..2^31-2 from the kernel's random generator,
// drawn in batches (each thread keeps a cache of numbers drawn and not yet
// used). False if the generator fails.
[[nodiscard]] bool random_id(std::int32_t& id);

// A fresh request id in 1..2^31-2 from the kernel's random generator (0 and
// 2^31-1 have special meanings in SNMPv3 reports). False if the generator fails.
[[nodiscard]] bool new_request_id(std::int32_t& id);

}  // namespace snmp::detail
