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

Clock system_clock() {
  return [] { return std::chrono::steady_clock::now(); };
}

int UdpTransport::open(std::uint16_t port, std::unique_ptr<UdpTransport>& out) {
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    switch (errno) {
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
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_addr.s_addr = htonl(INADDR_ANY);
  local.sin_port = htons(port);
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
    const int err = errno;
    ::close(fd);
    switch (err) {
      case ENOBUFS: return SNMP_CLASS_RESOURCE_UNAVAIL;
      case EAFNOSUPPORT: return SNMP_CLASS_TL_UNSUPPORTED;
      case ENETUNREACH: return SNMP_CLASS_TL_FAILED;
      case EADDRINUSE: return SNMP_CLASS_TL_IN_USE;
      case EACCES: return SNMP_CLASS_TL_ACCESS_DENIED;
      default: return SNMP_CLASS_INTERNAL_ERROR;
    }
  }
  out.reset(new UdpTransport(fd));
  return SNMP_CLASS_SUCCESS;
}

UdpTransport::UdpTransport(int fd) : fd_(fd), buffer_(new std::uint8_t[kMaxDatagram]) {}

UdpTransport::~UdpTransport() {
  if (fd_ >= 0) ::close(fd_);
}

std::uint16_t UdpTransport::local_port() const {
  sockaddr_in local{};
  socklen_t len = sizeof local;
  if (::getsockname(fd_, reinterpret_cast<sockaddr*>(&local), &len) != 0) return 0;
  return ntohs(local.sin_port);
}

bool UdpTransport::broadcast_enabled() const {
  int on = 0;
  socklen_t len = sizeof on;
  return ::getsockopt(fd_, SOL_SOCKET, SO_BROADCAST, &on, &len) == 0 && on != 0;
}

int UdpTransport::send(std::span<const std::uint8_t> bytes, const Endpoint& to) {
  sockaddr_in peer{};
  peer.sin_family = AF_INET;
  std::memcpy(&peer.sin_addr.s_addr, to.ip.data(), 4);
  peer.sin_port = htons(to.port);
  // The socket is connected to the device it sends to: the kernel keeps its
  // route, and drops datagrams of every other sender before they reach us.
  // Another device (a session may talk to several) connects it anew.
  if (!connected_ || !(connected_to_ == to)) {
    connected_ = ::connect(fd_, reinterpret_cast<const sockaddr*>(&peer), sizeof peer) == 0;
    if (connected_) connected_to_ = to;
  }
  for (int refused = 0;;) {
    const ssize_t n = connected_ ? ::send(fd_, bytes.data(), bytes.size(), 0)
                                 : ::sendto(fd_, bytes.data(), bytes.size(), 0,
                                            reinterpret_cast<const sockaddr*>(&peer), sizeof peer);
    if (n >= 0) return static_cast<std::size_t>(n) == bytes.size() ? SNMP_CLASS_SUCCESS : SNMP_CLASS_TL_FAILED;
    if (errno == EINTR) continue;
    // A connected socket reports an earlier datagram's "port unreachable" on
    // the next call; that says nothing of this one, which goes out as always.
    if (errno == ECONNREFUSED && connected_ && ++refused < 3) continue;
    return SNMP_CLASS_TL_FAILED;
  }
}

Transport::Wait UdpTransport::receive(std::vector<std::uint8_t>& bytes, Endpoint& from, bool& oversized,
                                      std::chrono::milliseconds wait) {
  // The socket, and beside it the session's Cancel when it has one.
  pollfd p[2]{};
  p[0].fd = fd_;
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

  sockaddr_in peer{};
  iovec iov{buffer_.get(), kMaxDatagram};
  msghdr msg{};
  msg.msg_name = &peer;
  msg.msg_namelen = sizeof peer;
  msg.msg_iov = &iov;
  msg.msg_iovlen = 1;
  const ssize_t n = ::recvmsg(fd_, &msg, MSG_DONTWAIT);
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
  if (peer.sin_family != AF_INET || msg.msg_namelen < sizeof peer) {
    from = Endpoint{};  // matches no target
  } else {
    std::memcpy(from.ip.data(), &peer.sin_addr.s_addr, 4);
    from.port = ntohs(peer.sin_port);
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
      if (oversized || from != params.to) continue;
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
  std::uint32_t r = 0;
  if (!RandomBatch::current().next(r)) return false;
  // 1 .. 0x7FFFFFFE; the tiny bias of the modulo does not matter here.
  id = static_cast<std::int32_t>(r % 0x7FFFFFFEu) + 1;
  return true;
}

bool new_request_id(std::int32_t& id) { return random_id(id); }

}  // namespace snmp::detail
