#include "transport.h"

#include <algorithm>
#include <array>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <memory>
#include <netinet/in.h>
#include <openssl/crypto.h>
#include <pthread.h>
#include <poll.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <unistd.h>

#include "snmp/cancel.h"
#include "snmp/octetstr.h"
#include "snmp/status.h"

namespace snmp::detail {

// steady_clock never goes backwards, so changes to the system time do not stretch or cut short a
// deadline.
Clock system_clock() {
  return [] { return std::chrono::steady_clock::now(); };
}

namespace {

int socket_failure(int err) {
  switch (err) {
    case EMFILE:
    case ENFILE:
    case ENOBUFS:
      return SNMP_CLASS_RESOURCE_UNAVAIL;
    case EHOSTDOWN:
      return SNMP_CLASS_TL_FAILED;
    default:
      return SNMP_CLASS_TL_UNSUPPORTED;
  }
}

int bind_failure(int err) {
  switch (err) {
    case ENOBUFS: return SNMP_CLASS_RESOURCE_UNAVAIL;
    case EAFNOSUPPORT: return SNMP_CLASS_TL_UNSUPPORTED;
    case EADDRNOTAVAIL: return SNMP_CLASS_TL_UNSUPPORTED;  // no IPv6 on this host
    case ENETUNREACH: return SNMP_CLASS_TL_FAILED;
    case EADDRINUSE: return SNMP_CLASS_TL_IN_USE;
    case EACCES: return SNMP_CLASS_TL_ACCESS_DENIED;
    default: return SNMP_CLASS_INTERNAL_ERROR;
  }
}

// A datagram socket of the family bound to its wildcard address and `port`;
// the status of what failed, else 0 with `fd` set.
int open_socket(bool ipv6, std::uint16_t port, int& fd) {
  fd = ::socket(ipv6 ? AF_INET6 : AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return socket_failure(errno);
  sockaddr_storage local{};
  socklen_t length = 0;
  if (ipv6) {
    // IPv6 peers only: an IPv4 peer goes through the IPv4 socket.
    const int on = 1;
    (void)::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof on);
    std::array<std::uint8_t, 16> any{};
    length = to_sockaddr(IpAddress::v6(any), port, local);
  } else {
    length = to_sockaddr(IpAddress::v4({0, 0, 0, 0}), port, local);
  }
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&local), length) != 0) {
    const int err = errno;
    ::close(fd);
    fd = -1;
    return bind_failure(err);
  }
  return SNMP_CLASS_SUCCESS;
}

}  // namespace

bool same_peer(const Endpoint& a, const Endpoint& b) { return a.port == b.port && a.ip.same_host(b.ip); }

int UdpTransport::open(std::uint16_t port, std::unique_ptr<UdpTransport>& out, bool ipv6) {
  int fd = -1;
  if (const int status = open_socket(ipv6, port, fd); status != SNMP_CLASS_SUCCESS) return status;
  out.reset(new UdpTransport(fd, ipv6));
  return SNMP_CLASS_SUCCESS;
}

UdpTransport::UdpTransport(int fd, bool ipv6)
    : first_ipv6_(ipv6), active_ipv6_(ipv6), buffer_(new std::uint8_t[kMaxDatagram]) {
  (ipv6 ? v6_ : v4_).fd = fd;
}

UdpTransport::~UdpTransport() {
  if (v4_.fd >= 0) ::close(v4_.fd);
  if (v6_.fd >= 0) ::close(v6_.fd);
}

UdpTransport::Socket* UdpTransport::socket_for(bool ipv6, int& status) {
  Socket& s = ipv6 ? v6_ : v4_;
  if (s.fd < 0) {
    status = open_socket(ipv6, 0, s.fd);
    if (status != SNMP_CLASS_SUCCESS) return nullptr;
  }
  return &s;
}

std::uint16_t UdpTransport::local_port() const {
  sockaddr_storage local{};
  socklen_t len = sizeof local;
  const int fd = first_ipv6_ ? v6_.fd : v4_.fd;
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &len) != 0) return 0;
  IpAddress ip;
  std::uint16_t port = 0;
  return from_sockaddr(reinterpret_cast<const sockaddr*>(&local), len, ip, port) ? port : 0;
}

bool UdpTransport::broadcast_enabled() const {
  for (const int fd : {v4_.fd, v6_.fd}) {
    if (fd < 0) continue;
    int on = 0;
    socklen_t len = sizeof on;
    if (::getsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, &len) == 0 && on != 0) return true;
  }
  return false;
}

int UdpTransport::send(std::span<const std::uint8_t> bytes, const Endpoint& to) {
  const Endpoint peer_at{to.ip.unmapped(), to.port};
  sockaddr_storage peer{};
  const socklen_t peer_length = to_sockaddr(peer_at.ip, peer_at.port, peer);
  if (peer_length == 0) return SNMP_CLASS_TL_FAILED;
  const bool ipv6 = peer_at.ip.is_v6();
  int status = SNMP_CLASS_SUCCESS;
  Socket* s = socket_for(ipv6, status);
  if (s == nullptr) return status;
  active_ipv6_ = ipv6;
  // The socket is connected to the one device it sends to: the kernel keeps
  // its route, and drops datagrams of every other sender before they reach
  // us. A second device (requests side by side to many, or the next address
  // of a name) may still owe an answer when the next one is sent to: the
  // connection is dissolved for good, and each answer is taken by its sender
  // (the requests check it) instead.
  if (s->connected && !(s->connected_to == peer_at)) {
    sockaddr_storage local{};
    socklen_t local_length = sizeof local;
    const bool named = ::getsockname(s->fd, reinterpret_cast<sockaddr*>(&local), &local_length) == 0;
    sockaddr unspecified{};
    unspecified.sa_family = AF_UNSPEC;
    (void)::connect(s->fd, &unspecified, sizeof unspecified);
    // That lets go of the port the socket had (any free one, chosen at its
    // bind): the same port again, on every address, so that answers to what
    // was sent from it still arrive.
    if (named && local.ss_family == AF_INET) {
      reinterpret_cast<sockaddr_in&>(local).sin_addr.s_addr = htonl(INADDR_ANY);
      (void)::bind(s->fd, reinterpret_cast<const sockaddr*>(&local), local_length);
    } else if (named && local.ss_family == AF_INET6) {
      auto& v6 = reinterpret_cast<sockaddr_in6&>(local);
      v6.sin6_addr = in6addr_any;
      v6.sin6_scope_id = 0;
      v6.sin6_flowinfo = 0;
      (void)::bind(s->fd, reinterpret_cast<const sockaddr*>(&local), local_length);
    }
    s->connected = false;
    s->shared = true;
  }
  if (!s->connected && !s->shared) {
    s->connected = ::connect(s->fd, reinterpret_cast<const sockaddr*>(&peer), peer_length) == 0;
    if (s->connected) s->connected_to = peer_at;
  }
  for (int refused = 0;;) {
    const ssize_t n = s->connected ? ::send(s->fd, bytes.data(), bytes.size(), 0)
                                   : ::sendto(s->fd, bytes.data(), bytes.size(), 0,
                                              reinterpret_cast<const sockaddr*>(&peer), peer_length);
    if (n >= 0) return static_cast<std::size_t>(n) == bytes.size() ? SNMP_CLASS_SUCCESS : SNMP_CLASS_TL_FAILED;
    if (errno == EINTR) continue;
    // A connected socket reports an earlier datagram's "port unreachable" on
    // the next call; that says nothing of this one, which goes out as always.
    if (errno == ECONNREFUSED && s->connected && ++refused < 3) continue;
    return SNMP_CLASS_TL_FAILED;
  }
}

Transport::Wait UdpTransport::receive(std::vector<std::uint8_t>& bytes, Endpoint& from, bool& oversized,
                                      std::chrono::milliseconds wait) {
  const int fd = active_ipv6_ ? v6_.fd : v4_.fd;
  if (fd < 0) return Wait::error;
  // The socket, and beside it the session's Cancel when it has one.
  pollfd p[2]{};
  p[0].fd = fd;
  p[0].events = POLLIN;
  nfds_t count = 1;
  if (const Cancel* cancel = cancel_) {
    p[1].fd = cancel->fd();
    p[1].events = POLLIN;
    count = 2;
  }
  const auto ms = std::max<std::chrono::milliseconds::rep>(0, std::min<std::chrono::milliseconds::rep>(
                                                                  wait.count(), 1000 * 60 * 60));
  const int ready = ::poll(p, count, static_cast<int>(ms));
  if (ready == 0) return Wait::timeout;
  if (ready < 0) return errno == EINTR ? Wait::timeout : Wait::error;
  if (count == 2 && p[1].revents != 0) return Wait::cancelled;

  sockaddr_storage peer{};
  iovec iov{buffer_.get(), kMaxDatagram};
  msghdr msg{};
  msg.msg_name = &peer;
  msg.msg_namelen = sizeof peer;
  msg.msg_iov = &iov;
  msg.msg_iovlen = 1;
  const ssize_t n = ::recvmsg(fd, &msg, MSG_DONTWAIT);
  if (n < 0) {
    bytes.clear();
    // "Port unreachable" for a datagram sent earlier is no answer: the wait goes on.
    return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR || errno == ECONNREFUSED ? Wait::timeout
                                                                                               : Wait::error;
  }
  bytes.assign(buffer_.get(), buffer_.get() + n);
  // An answer carries the community in the clear: no copy is left behind here.
  snmp::wipe_bytes(buffer_.get(), static_cast<std::size_t>(n));
  oversized = (msg.msg_flags & MSG_TRUNC) != 0;
  if (!from_sockaddr(reinterpret_cast<const sockaddr*>(&peer), msg.msg_namelen, from.ip, from.port)) {
    from = Endpoint{};  // matches no target
  }
  return Wait::datagram;
}

int exchange(Transport& transport, const Clock& now, std::span<const std::uint8_t> request,
             const ExchangeParams& params, const AcceptFn& accept) {
  const int sends = 1 + std::max(0, params.retries);
  const auto cancelled = [&params] { return params.cancel != nullptr && params.cancel->triggered(); };
  std::vector<std::uint8_t> datagram;
  datagram.reserve(kMaxDatagram);
  bool idle_due = params.idle != nullptr && *params.idle;
  // Answers carry the community in the clear.
  const snmp::WipedAtExit wipe_answer(datagram);
  for (int attempt = 0; attempt < sends; ++attempt) {
    std::chrono::steady_clock::time_point sent;
    if (attempt == 0 && params.first_sent) {
      sent = *params.first_sent;
    } else {
      if (cancelled()) return SNMP_CLASS_SHUTDOWN;
      if (const int s = transport.send(request, params.to); s != SNMP_CLASS_SUCCESS) return s;
      sent = now();
    }
    const auto deadline = sent + params.timeout;
    for (;;) {
      const auto at = now();
      auto left = deadline - at;
      if (left <= std::chrono::steady_clock::duration::zero()) break;
      if (idle_due) {
        if (at - sent >= params.idle_after) {
          idle_due = false;
          (*params.idle)();
          continue;
        }
        left = std::min<std::chrono::steady_clock::duration>(left, sent + params.idle_after - at);
      }
      Endpoint from;
      bool oversized = false;
      const auto r =
          transport.receive(datagram, from, oversized, std::chrono::ceil<std::chrono::milliseconds>(left));
      if (r == Transport::Wait::cancelled || cancelled()) return SNMP_CLASS_SHUTDOWN;
      if (r != Transport::Wait::datagram) continue;
      // Only the target may answer, and only within the buffer.
      if (oversized || !same_peer(from, params.to)) continue;
      if (accept(datagram)) return SNMP_CLASS_SUCCESS;
    }
  }
  return SNMP_CLASS_TIMEOUT;
}

namespace {

// Random numbers for request ids and msgIDs, drawn from the kernel's
// generator (getrandom) a batch at a time: one call for every 64 numbers
// instead of one a request, and no start-up of OpenSSL's generator in a run
// that needs no cryptography (an SNMPv1 or SNMPv2c run). Each thread has a
// cache of its own, the batch (thread_local below); a child made by fork()
// drops the batch it inherited, so parent and child never hand out the same
// numbers. Used numbers are wiped from the batch.
class RandomBatch {
 public:
  RandomBatch() {
    // A function-local static registers the handler once per process, however many threads build a
    // batch. It runs in the child on the thread that called fork, the only one that exists there,
    // so current() finds the batch that has to go.
    static const bool registered = [] {
      (void)::pthread_atfork(nullptr, nullptr, [] { RandomBatch::current().drop(); });
      return true;
    }();
    (void)registered;
  }
  ~RandomBatch() { drop(); }

  static RandomBatch& current() {
    thread_local RandomBatch batch;
    return batch;
  }

  bool next(std::uint32_t& r) {
    if (left_ == 0) {
      if (!fill(numbers_.data(), sizeof numbers_)) return false;
      left_ = numbers_.size();
    }
    --left_;
    r = numbers_[left_];
    OPENSSL_cleanse(&numbers_[left_], sizeof numbers_[left_]);
    return true;
  }

  void drop() {
    OPENSSL_cleanse(numbers_.data(), sizeof numbers_);
    left_ = 0;
  }

  // The whole buffer from the kernel's generator, which never blocks once the
  // system has its entropy.
  static bool fill(void* buffer, std::size_t size) {
    auto* p = static_cast<unsigned char*>(buffer);
    while (size > 0) {
      const ssize_t n = ::getrandom(p, size, 0);
      if (n < 0) {
        if (errno == EINTR) continue;
        return false;
      }
      p += n;
      size -= static_cast<std::size_t>(n);
    }
    return true;
  }

 private:
  std::array<std::uint32_t, 64> numbers_{};
  std::size_t left_ = 0;
};

}  // namespace

bool random_id(std::int32_t& id) {
  // r = 0x7FFFFFFE gives remainder 0 and so id 1; 0 and negative ids are not produced.
  std::uint32_t r = 0;
  if (!RandomBatch::current().next(r)) return false;
  // 1 .. 0x7FFFFFFE; the tiny bias of the modulo does not matter here.
  id = static_cast<std::int32_t>(r % 0x7FFFFFFEu) + 1;
  return true;
}

bool new_request_id(std::int32_t& id) { return random_id(id); }

}  // namespace snmp::detail
