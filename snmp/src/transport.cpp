#include "transport.h"

#include <algorithm>
#include <array>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <memory>
#include <netinet/in.h>
#include <openssl/crypto.h>
#include <openssl/rand.h>
#include <pthread.h>
#include <poll.h>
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
  for (;;) {
    const ssize_t n =
        ::sendto(fd_, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&peer), sizeof peer);
    if (n >= 0) return static_cast<std::size_t>(n) == bytes.size() ? SNMP_CLASS_SUCCESS : SNMP_CLASS_TL_FAILED;
    if (errno != EINTR) return SNMP_CLASS_TL_FAILED;
  }
}

Transport::Wait UdpTransport::receive(std::vector<std::uint8_t>& bytes, Endpoint& from, bool& oversized,
                                      std::chrono::milliseconds wait) {
  // The socket, and beside it the thread's Cancel when it has one.
  pollfd p[2]{};
  p[0].fd = fd_;
  p[0].events = POLLIN;
  nfds_t count = 1;
  if (const Cancel* cancel = CancelScope::current()) {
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

  // Received into a buffer of the thread's own, then copied at its length:
  // making `bytes` the largest datagram's size would zero 64 KiB per answer.
  thread_local const std::unique_ptr<std::uint8_t[]> buffer(new std::uint8_t[kMaxDatagram]);
  sockaddr_in peer{};
  iovec iov{buffer.get(), kMaxDatagram};
  msghdr msg{};
  msg.msg_name = &peer;
  msg.msg_namelen = sizeof peer;
  msg.msg_iov = &iov;
  msg.msg_iovlen = 1;
  const ssize_t n = ::recvmsg(fd_, &msg, MSG_DONTWAIT);
  if (n < 0) {
    bytes.clear();
    return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR ? Wait::timeout : Wait::error;
  }
  bytes.assign(buffer.get(), buffer.get() + n);
  // An answer carries the community in the clear: no copy is left behind here.
  snmp::wipe_bytes(buffer.get(), static_cast<std::size_t>(n));
  oversized = (msg.msg_flags & MSG_TRUNC) != 0;
  if (peer.sin_family != AF_INET || msg.msg_namelen < sizeof peer) {
    from = Endpoint{};  // matches no target
  } else {
    std::memcpy(from.ip.data(), &peer.sin_addr.s_addr, 4);
    from.port = ntohs(peer.sin_port);
  }
  return Wait::datagram;
}

namespace {

bool cancelled() {
  const Cancel* cancel = CancelScope::current();
  return cancel != nullptr && cancel->triggered();
}

}  // namespace

int exchange(Transport& transport, const Clock& now, std::span<const std::uint8_t> request,
             const ExchangeParams& params, const AcceptFn& accept) {
  const int sends = 1 + std::max(0, params.retries);
  std::vector<std::uint8_t> datagram;
  datagram.reserve(kMaxDatagram);
  // Answers carry the community in the clear.
  const snmp::WipedAtExit wipe_answer(datagram);
  for (int attempt = 0; attempt < sends; ++attempt) {
    if (cancelled()) return SNMP_CLASS_SHUTDOWN;
    if (const int s = transport.send(request, params.to); s != SNMP_CLASS_SUCCESS) return s;
    const auto deadline = now() + params.timeout;
    for (;;) {
      const auto left = deadline - now();
      if (left <= std::chrono::steady_clock::duration::zero()) break;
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

// Random numbers for request ids and msgIDs, drawn from OpenSSL's generator a
// batch at a time: one call (and the fork check inside it) for every 64
// numbers instead of one a request. Each thread has its own batch; a child
// made by fork() drops the batch it inherited, so parent and child never hand
// out the same numbers. Used numbers are wiped from the batch.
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
      if (RAND_bytes(reinterpret_cast<unsigned char*>(numbers_.data()), sizeof numbers_) != 1) return false;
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
