/*
 * Turns a device address into IP addresses within a time limit that the blocking getaddrinfo
 * cannot keep by itself. A literal IP is answered without a thread, needing at most an interface
 * lookup for its zone. A name goes to a detached thread, while the caller polls an eventfd, and
 * the cancel descriptor if there is one, until the lookup is done, stopped or out of time. Both
 * sides share one reference-counted record, so a caller that gives up leaves the thread with valid
 * memory and an open descriptor.
 */
#include "snmp/resolve.h"

#include <net/if.h>
#include <netdb.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

namespace snmp {

namespace {

// What a lookup thread and the caller waiting for it share. The thread
// holds it until its lookup returns, however long after the caller gave up.
struct Lookup {
  std::string name;
  int family = AF_UNSPEC;
  int done_fd = -1;  // readable once the lookup has returned
  std::mutex mutex;
  bool done = false;
  int error = 0;  // getaddrinfo's
  int system_errno = 0;
  std::vector<IpAddress> addresses;

  ~Lookup() {
    if (done_fd >= 0) ::close(done_fd);
  }
};

void look_up(const std::shared_ptr<Lookup>& lookup) {
  addrinfo hints{};
  hints.ai_family = lookup->family;
  hints.ai_socktype = SOCK_DGRAM;
  hints.ai_protocol = IPPROTO_UDP;
  // No AI_ADDRCONFIG: it would hide ::1 on a host whose only IPv6 address is
  // the loopback's. An address the host cannot reach fails at its send, and
  // the next one is tried.
  addrinfo* found = nullptr;
  const int error = ::getaddrinfo(lookup->name.c_str(), nullptr, &hints, &found);
  // Saved at once, before later calls can change errno; it counts only when the error is
  // EAI_SYSTEM.
  const int system_errno = errno;
  std::vector<IpAddress> addresses;
  for (const addrinfo* a = found; error == 0 && a != nullptr; a = a->ai_next) {
    IpAddress ip;
    std::uint16_t port = 0;
    if (!from_sockaddr(a->ai_addr, a->ai_addrlen, ip, port)) continue;
    // The resolver's order is kept, and a repeated address is entered once.
    if (std::find(addresses.begin(), addresses.end(), ip) == addresses.end()) addresses.push_back(ip);
  }
  if (found != nullptr) ::freeaddrinfo(found);
  {
    // The result is stored before the descriptor is signalled, so a caller woken by it finds done
    // set.
    std::lock_guard lock(lookup->mutex);
    lookup->error = error;
    lookup->system_errno = system_errno;
    lookup->addresses = std::move(addresses);
    lookup->done = true;
  }
  const std::uint64_t one = 1;
  ssize_t written;
  do {
    written = ::write(lookup->done_fd, &one, sizeof one);
  } while (written < 0 && errno == EINTR);
}

bool family_allowed(const IpAddress& ip, DeviceAddress::Family family) {
  if (family == DeviceAddress::Family::v4) return ip.unmapped().is_v4();
  if (family == DeviceAddress::Family::v6) return ip.is_v6();
  return true;
}

Resolution failed(Resolution::Status status, std::string reason) {
  Resolution r;
  r.status = status;
  r.reason = std::move(reason);
  return r;
}

}  // namespace

Resolution resolve(const DeviceAddress& address, std::chrono::milliseconds limit, const Cancel* cancel) {
  if (cancel != nullptr && cancel->triggered()) return failed(Resolution::Status::stopped, "stopped");
  if (address.kind == DeviceAddress::Kind::ip) {
    IpAddress ip = address.ip;
    // The zone name is turned into an interface index only if the address carries no scope yet;
    // index 0 means no such interface.
    if (!address.zone.empty() && ip.scope() == 0) {
      const unsigned index = ::if_nametoindex(address.zone.c_str());
      if (index == 0) return failed(Resolution::Status::not_found, "No interface " + address.zone + " on this host");
      ip = IpAddress::v6(ip.bytes(), index);
    }
    Resolution r;
    r.status = Resolution::Status::found;
    r.addresses.push_back(ip);
    return r;
  }

  auto lookup = std::make_shared<Lookup>();
  lookup->name = address.name;
  lookup->family = address.family == DeviceAddress::Family::v4   ? AF_INET
                   : address.family == DeviceAddress::Family::v6 ? AF_INET6
                                                                 : AF_UNSPEC;
  lookup->done_fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (lookup->done_fd < 0) return failed(Resolution::Status::not_found, "The name cannot be looked up now (no event handle)");
  try {
    std::thread([lookup] { look_up(lookup); }).detach();
  } catch (const std::system_error&) {
    return failed(Resolution::Status::not_found, "The name cannot be looked up now (no thread)");
  }

  const auto deadline = std::chrono::steady_clock::now() + std::max(limit, std::chrono::milliseconds(0));
  for (;;) {
    {
      // The lock is dropped before polling, or the thread could not store its result. Done is
      // tested before the deadline, so a result that has arrived wins over an expired limit.
      std::lock_guard lock(lookup->mutex);
      if (lookup->done) break;
    }
    // Rounded up: with 0.4 ms left, rounding down would give 0 and report the time-out too early.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      // The limit is shown in whole seconds, at least 1: 2500 ms reads as 2 s, 300 ms as 1 s.
      return failed(Resolution::Status::timed_out,
                    "The name was not resolved within the time-out of " +
                        std::to_string(std::max<long long>(1, static_cast<long long>(limit.count()) / 1000)) + " s");
    }
    pollfd p[2] = {{lookup->done_fd, POLLIN, 0}, {cancel != nullptr ? cancel->fd() : -1, POLLIN, 0}};
    // One wait is capped at an hour, 3,600,000 ms, so that the count fits poll's int; the loop
    // then waits again for what is left.
    const int ready = ::poll(p, cancel != nullptr ? 2 : 1,
                             static_cast<int>(std::min<long long>(left.count(), 60LL * 60 * 1000)));
    if (ready < 0 && errno != EINTR) return failed(Resolution::Status::not_found, "The name cannot be looked up now");
    if (cancel != nullptr && cancel->triggered()) return failed(Resolution::Status::stopped, "stopped");
  }

  std::lock_guard lock(lookup->mutex);
  if (lookup->error != 0) {
    // errno is kept per thread, so the message needs the value the lookup thread saved.
    std::string reason = lookup->error == EAI_SYSTEM ? std::error_code(lookup->system_errno, std::generic_category()).message()
                                                     : ::gai_strerror(lookup->error);
    return failed(Resolution::Status::not_found, std::move(reason));
  }
  Resolution r;
  for (const IpAddress& ip : lookup->addresses) {
    if (family_allowed(ip, address.family)) r.addresses.push_back(ip);
  }
  if (r.addresses.empty()) return failed(Resolution::Status::not_found, "The name has no address of the family asked for");
  r.status = Resolution::Status::found;
  return r;
}

}  // namespace snmp
