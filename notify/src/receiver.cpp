/*
 * Receives SNMP notifications over UDP on one thread and puts them into the log. start() makes the
 * engine and the socket before it starts the thread; loop() then waits for datagrams or for the
 * stop signal, drain() reads them in batches, and handle() gives each to the engine, sends its
 * answer and sorts the outcome. The engine is shared with add_user() under a mutex, the list of
 * refused messages has a mutex of its own, and the counters are atomics. The memories of repeated
 * informs and replayed messages have no lock, because only the receiving thread touches them.
 * stop() joins the thread before it closes what the thread uses.
 */
#include "notify/receiver.h"

#include <arpa/inet.h>
#include <linux/sock_diag.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <net/if.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "snmp/device_address.h"
#include "snmp/status.h"

namespace notify {

namespace {

// How long a stop goes on reading what the kernel holds already.
constexpr auto kFinalDrain = std::chrono::seconds(2);
// Asked for as the socket's receive buffer, so that a burst waits in the
// kernel rather than being dropped (the kernel may grant less).
constexpr int kReceiveBuffer = 4 << 20;

// An IPv6 address is bracketed so that its colons are not confused with the one before the port:
// "::1" and 162 give "[::1]:162".
std::string endpoint_text(const std::string& address, std::uint16_t port) {
  if (address.find(':') != std::string::npos) return "[" + address + "]:" + std::to_string(port);
  return address + ":" + std::to_string(port);
}

StartResult failure(StartResult::Error error, std::string message) {
  StartResult r;
  r.error = error;
  r.message = std::move(message);
  return r;
}

// `err` is passed in rather than read from errno here, because closing the socket first may change
// errno. A failed socket() call is reported through this too.
StartResult bind_failure(int err, const std::string& where) {
  const std::string prefix = "cannot listen on " + where + ": ";
  switch (err) {
    case EACCES:
    case EPERM:
      return failure(StartResult::Error::permission_denied, prefix + "permission denied");
    case EADDRINUSE:
      return failure(StartResult::Error::address_in_use, prefix + "the port is in use");
    case EADDRNOTAVAIL:
      return failure(StartResult::Error::address_not_available, prefix + "no such address on this host");
    default:
      return failure(StartResult::Error::other, prefix + std::strerror(err));
  }
}

// A datagram's sender as the log and the refused list keep it: an IPv4
// sender that reached an IPv6 socket as its IPv4 address.
struct Sender {
  snmp::IpAddress ip;
  std::uint16_t port = 0;
};

Sender sender_of(const sockaddr_storage& from) {
  Sender s;
  // An address that cannot be read gives an empty Sender, whose port 0 makes answerable() refuse
  // it.
  if (!snmp::from_sockaddr(reinterpret_cast<const sockaddr*>(&from), sizeof from, s.ip, s.port)) return {};
  // Without this the same IPv4 device would look different depending on whether the socket is IPv4
  // or IPv6, and answerable() would judge it by the IPv6 rules.
  s.ip = s.ip.unmapped();
  return s;
}

// Where no answer is sent, whatever the datagram claims: the sender's address
// cannot be a unicast host (a forged source would turn an answer into a broadcast).
bool answerable(const Sender& from) {
  if (from.port == 0) return false;
  const auto& b = from.ip.bytes();
  if (from.ip.is_v4()) {
    const std::uint32_t ip = (std::uint32_t{b[0]} << 24) | (std::uint32_t{b[1]} << 16) | (std::uint32_t{b[2]} << 8) | b[3];
    return ip != 0 && ip != 0xFFFFFFFFu && (ip >> 28) != 0xE;
  }
  if (!from.ip.is_v6()) return false;
  // Neither the unspecified address nor a multicast group.
  const bool unspecified = std::all_of(b.begin(), b.end(), [](std::uint8_t x) { return x == 0; });
  return !unspecified && b[0] != 0xFF;
}

// The socket address to listen on; its length, 0 when the text is no address.
socklen_t listen_address(const std::string& text, std::uint16_t port, sockaddr_storage& out, std::string& problem) {
  const snmp::ParsedAddress parsed = snmp::parse_device_address(text);
  // The text has to be an address alone: a host name, a port or a transport within it is refused,
  // since the port comes as a separate option.
  if (!parsed.ok() || parsed.address->kind != snmp::DeviceAddress::Kind::ip || parsed.address->port ||
      !parsed.address->transport.empty()) {
    problem = "not an IPv4 or IPv6 address";
    return 0;
  }
  snmp::IpAddress ip = parsed.address->ip;
  // A zone given by name still has scope 0 and is looked up among this host's interfaces; an
  // address whose scope is already set is left as it is.
  if (!parsed.address->zone.empty() && ip.scope() == 0) {
    const unsigned index = ::if_nametoindex(parsed.address->zone.c_str());
    if (index == 0) {
      problem = "no interface " + parsed.address->zone + " on this host";
      return 0;
    }
    ip = snmp::IpAddress::v6(ip.bytes(), index);
  }
  return snmp::to_sockaddr(ip, port, out);
}

// Names the user and the protocol only. The message is shown to the operator, so no pass phrase
// may get into it.
std::string user_failure(const ReceiverUser& u, int status) {
  switch (status) {
    case snmp::SNMPv3_USM_UNSUPPORTED_AUTHPROTOCOL:
      return "user " + u.name() + ": authentication protocol " + u.auth_name + " is not available";
    case snmp::SNMPv3_USM_UNSUPPORTED_PRIVPROTOCOL:
      return "user " + u.name() + ": privacy protocol " + u.priv_name + " is not available";
    default:
      return "user " + u.name() + ": its keys cannot be made";
  }
}

}  // namespace

std::uint64_t Counts::refused_total() const {
  std::uint64_t total = 0;
  // The slot of Refusal::none is added as well, which is harmless as it stays 0. Kernel drops are
  // not part of this sum.
  for (std::uint64_t n : refused) total += n;
  return total;
}

std::string refusal_text(snmp::Refusal reason) {
  using snmp::Refusal;
  switch (reason) {
    case Refusal::none:
      return "taken";
    case Refusal::undecodable:
      return "undecodable";
    case Refusal::not_notification:
      return "not a notification";
    case Refusal::unknown_engine_id:
      return "unknown engine ID";
    case Refusal::unknown_user:
      return "unknown user";
    case Refusal::unsupported_level:
      return "unsupported security level";
    case Refusal::wrong_digest:
      return "wrong digest";
    case Refusal::not_in_time_window:
      return "not in time window";
    case Refusal::decryption_error:
      return "decryption error";
    case Refusal::unknown_community:
      return "unknown community";
  }
  // Reached only for a value outside the enumerators above.
  return "refused";
}

std::string refusal_summary(const Counts& c) {
  using snmp::Refusal;
  // The order of showing, which is independent of the enumerator values; the counter is picked by
  // value below. A new reason has to be added here to be shown, and Counts::kReasons must cover
  // it.
  const Refusal kShown[] = {Refusal::undecodable,        Refusal::not_notification, Refusal::unknown_community,
                            Refusal::unknown_engine_id,  Refusal::unknown_user,     Refusal::unsupported_level,
                            Refusal::wrong_digest,       Refusal::not_in_time_window, Refusal::decryption_error};
  std::string out = "Refused: ";
  bool first = true;
  for (const Refusal reason : kShown) {
    if (!first) out += ", ";
    first = false;
    out += std::to_string(c.refused[static_cast<std::size_t>(reason)]) + " " + refusal_text(reason);
  }
  out += "; " + std::to_string(c.kernel_drops) + " dropped by the kernel";
  out += "; " + std::to_string(c.repeats) + " repeats not shown again";
  return out;
}

std::string version_text(int version) {
  switch (version) {
    case 0:
      return "v1";
    case 1:
      return "v2c";
    case 3:
      return "v3";
    default:
      return "?";
  }
}

Receiver::Receiver(std::shared_ptr<Log> log) : log_(std::move(log)) {}

Receiver::~Receiver() { stop(); }

void Receiver::set_on_arrival(std::function<void()> on_arrival) { on_arrival_ = std::move(on_arrival); }

bool Receiver::running() const { return running_.load(); }

std::uint16_t Receiver::port() const { return running_.load() ? port_ : 0; }

std::string Receiver::listening_text() const {
  if (!running_.load()) return {};
  return endpoint_text(listen_address_, port_) + (both_families_ ? " (IPv6 and IPv4)" : "");
}

StartResult Receiver::start(const Options& options) {
  if (running_.load()) return failure(StartResult::Error::other, "the receiver is running already");
  const std::string where = endpoint_text(options.address, options.port);
  sockaddr_storage addr{};
  std::string problem;
  const socklen_t addr_length = listen_address(options.address, options.port, addr, problem);
  if (addr_length == 0) return failure(StartResult::Error::bad_address, "cannot listen on " + where + ": " + problem);
  const bool ipv6 = addr.ss_family == AF_INET6;
  const auto& in6 = reinterpret_cast<const sockaddr_in6&>(addr);
  const bool wildcard6 = ipv6 && IN6_IS_ADDR_UNSPECIFIED(&in6.sin6_addr);

  // The engine and its users come before the socket, so a bad user ends the start with nothing to
  // close and the running state untouched.
  auto engine = std::make_unique<snmp::NotificationEngine>(options.engine.engine_id, options.engine.boots);
  engine->set_communities(options.communities);
  for (const ReceiverUser& u : options.users) {
    const int status = engine->add_user(u.user);
    if (status != snmp::SNMPv3_USM_OK) return failure(StartResult::Error::bad_user, user_failure(u, status));
  }

  const int fd = ::socket(ipv6 ? AF_INET6 : AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return bind_failure(errno, where);
  // Best effort: a smaller buffer still works.
  (void)::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &kReceiveBuffer, sizeof kReceiveBuffer);
  // "::" takes IPv4 senders too where the system allows it; any other IPv6
  // address is its own family's alone.
  bool both = false;
  if (ipv6) {
    // The option has to be set before bind(), as Linux refuses to change it on a bound socket.
    const int v6only = wildcard6 ? 0 : 1;
    both = wildcard6 && ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &v6only, sizeof v6only) == 0;
    if (!wildcard6) (void)::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &v6only, sizeof v6only);
  }
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&addr), addr_length) != 0) {
    // close() may overwrite errno, so the reason for the failure is saved first.
    const int err = errno;
    ::close(fd);
    return bind_failure(err, where);
  }
  // Asks the kernel for the port, because with port 0 it has chosen one just now.
  sockaddr_storage bound{};
  socklen_t len = sizeof bound;
  (void)::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &len);
  snmp::IpAddress bound_ip;
  std::uint16_t bound_port = 0;
  (void)snmp::from_sockaddr(reinterpret_cast<const sockaddr*>(&bound), len, bound_ip, bound_port);
  // Reads the option back, so that IPv4 is claimed only when the socket really has it on.
  if (both) {
    int v6only = 1;
    socklen_t l = sizeof v6only;
    both = ::getsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &v6only, &l) == 0 && v6only == 0;
  }
  // The poll in loop() has no time-out, so stop() needs this descriptor to wake it.
  const int wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (wake < 0) {
    const int err = errno;
    ::close(fd);
    return failure(StartResult::Error::other, "cannot listen on " + where + ": " + std::strerror(err));
  }
  // From here on nothing is refused. The members are set before running_ becomes true, and that
  // before the thread starts: a caller that sees running_ may read the port and address, and
  // loop() finds its descriptors ready.
  fd_ = fd;
  wake_fd_ = wake;
  port_ = bound_port;
  both_families_ = both;
  listen_address_ = options.address;
  engine_ = std::move(engine);
  running_.store(true);
  thread_ = std::thread([this] { loop(); });
  return {};
}

void Receiver::stop() {
  // Makes a second stop, or one without a start, do nothing. stop() must not be called from the
  // on_arrival function, which runs on the very thread that is joined here.
  if (!thread_.joinable()) return;
  const std::uint64_t one = 1;
  ssize_t written;
  do {
    written = ::write(wake_fd_, &one, sizeof one);
  } while (written < 0 && errno == EINTR);
  thread_.join();
  // The kernel's count goes with the socket, so it is read a last time before the close, when the
  // thread can no longer change it.
  update_drops();
  ::close(fd_);
  ::close(wake_fd_);
  fd_ = wake_fd_ = -1;
  running_.store(false);
  engine_.reset();  // its keys go with it
  // Moves this socket's drops into the lasting offset, because the next socket counts from 0
  // again: offset 5 and 7 drops become offset 12 and 0, and the total stays 12.
  drops_offset_ += socket_drops_.exchange(0);
}

// Each counter is read on its own, so while datagrams arrive the numbers may be a moment apart
// from each other.
Counts Receiver::counts() const {
  Counts c;
  c.datagrams = datagrams_.load(std::memory_order_relaxed);
  c.notifications = notifications_.load(std::memory_order_relaxed);
  c.informs = informs_.load(std::memory_order_relaxed);
  c.repeats = repeats_.load(std::memory_order_relaxed);
  c.discovery = discovery_.load(std::memory_order_relaxed);
  for (std::size_t i = 0; i < Counts::kReasons; ++i) c.refused[i] = refused_[i].load(std::memory_order_relaxed);
  c.kernel_drops = static_cast<std::uint64_t>(drops_offset_.load() + socket_drops_.load());
  return c;
}

std::vector<RefusedMessage> Receiver::refused_lately() const {
  std::lock_guard lock(refused_mutex_);
  return {refused_lately_.begin(), refused_lately_.end()};
}

StartResult Receiver::add_user(const ReceiverUser& u) {
  if (!running_.load()) return failure(StartResult::Error::other, "the receiver is not running");
  // Held while the keys are made, which makes handle() wait before its next call of the engine;
  // datagrams queue in the socket's buffer meanwhile.
  std::lock_guard lock(engine_mutex_);
  const int status = engine_->add_user(u.user);
  if (status == snmp::SNMPv3_USM_OK) return {};
  // Here this status is told as a name already in use; other failures go through user_failure() as
  // they do in start().
  if (status == snmp::SNMPv3_USM_ERROR)
    return failure(StartResult::Error::bad_user, "user " + u.name() + " is in use already; stop receiving to change it");
  return failure(StartResult::Error::bad_user, user_failure(u, status));
}

void Receiver::note_refusal(snmp::Refusal reason, const void* from_ptr, int version,
                            const std::vector<std::uint8_t>& user, std::chrono::system_clock::time_point now) {
  const Sender from = sender_of(*static_cast<const sockaddr_storage*>(from_ptr));
  // Counted outside the lock, which guards only the list; the record is built before the lock is
  // taken, so a reader of the list is held up briefly at most.
  refused_[static_cast<std::size_t>(reason)].fetch_add(1, std::memory_order_relaxed);
  RefusedMessage r;
  r.time = now;
  r.sender_ip = from.ip;
  r.sender_port = from.port;
  r.version = version;
  r.reason = reason;
  // A name of the sender's choosing: shown as plain text, at most as long as a user name may be.
  constexpr std::size_t kMostUserBytes = 32;
  for (std::size_t i = 0; i < user.size() && i < kMostUserBytes; ++i) {
    const std::uint8_t b = user[i];
    // Control characters and bytes beyond ASCII become dots, so the name cannot upset a terminal
    // or a line-based list.
    r.user.push_back(b >= 0x20 && b < 0x7F ? static_cast<char>(b) : '.');
  }
  if (user.size() > kMostUserBytes) r.user += "...";
  std::lock_guard lock(refused_mutex_);
  // Dropping the oldest before adding keeps the list at kRefusedKept at the most.
  if (refused_lately_.size() >= kRefusedKept) refused_lately_.pop_front();
  refused_lately_.push_back(std::move(r));
}

void Receiver::reset_counts() {
  {
    std::lock_guard lock(refused_mutex_);
    refused_lately_.clear();
  }
  datagrams_ = 0;
  notifications_ = 0;
  informs_ = 0;
  repeats_ = 0;
  discovery_ = 0;
  for (auto& r : refused_) r = 0;
  // The kernel's own count cannot be set back, so the offset cancels it, which is why it is
  // signed: at 7 drops it becomes -7 and the total 0, and when the kernel reaches 9 the total is
  // 2.
  drops_offset_ = -static_cast<std::int64_t>(socket_drops_.load());
}

void Receiver::update_drops() {
  // The kernel's count of the datagrams it dropped for this socket (its
  // buffer was full). SO_RXQ_OVFL would only tell it with a later datagram.
  std::uint32_t info[SK_MEMINFO_VARS] = {};
  socklen_t len = sizeof info;
  // The kernel says how much it filled in; the drop count is used only if the answer reaches that
  // far.
  if (::getsockopt(fd_, SOL_SOCKET, SO_MEMINFO, info, &len) == 0 && len > SK_MEMINFO_DROPS * sizeof info[0])
    socket_drops_.store(info[SK_MEMINFO_DROPS], std::memory_order_relaxed);
}

void Receiver::handle(const std::uint8_t* data, std::size_t size, const void* from_ptr,
                      std::chrono::system_clock::time_point now) {
  const auto& from_address = *static_cast<const sockaddr_storage*>(from_ptr);
  const Sender from = sender_of(from_address);
  datagrams_.fetch_add(1, std::memory_order_relaxed);
  snmp::NotificationEngine::Result r;
  {
    // Held for the engine's work alone, not for sending or logging, so add_user() never waits for
    // a slow log.
    std::lock_guard lock(engine_mutex_);
    r = engine_->receive({data, size});
  }
  // The answer goes out before the repeat checks below: a sender whose first answer was lost
  // resends its inform, and has to be answered again even though the log does not take it twice.
  if (!r.reply.empty() && answerable(from)) {
    // Back to the address as it came (an IPv4 sender on an IPv6 socket in its mapped form).
    const socklen_t length = from_address.ss_family == AF_INET6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in);
    (void)::sendto(fd_, r.reply.data(), r.reply.size(), MSG_DONTWAIT, reinterpret_cast<const sockaddr*>(&from_address),
                   length);
  }
  switch (r.outcome) {
    case snmp::NotificationEngine::Outcome::notification: {
      Entry e;
      e.time = now;
      e.sender_ip = from.ip;
      e.sender_port = from.port;
      e.notification = std::move(r.notification);
      // Runs before the inform check and covers authenticated traps too. An inform resent under a
      // new msgID passes here and is then caught by is_repeat() through its request ID.
      if (is_replay(e.notification)) {
        repeats_.fetch_add(1, std::memory_order_relaxed);
        break;
      }
      if (e.notification.kind == snmp::NotificationKind::inform) {
        if (is_repeat(e)) {
          repeats_.fetch_add(1, std::memory_order_relaxed);
          break;
        }
        informs_.fetch_add(1, std::memory_order_relaxed);
      }
      // May block: a log that holds unread entries makes the thread wait until there is room.
      // Datagrams then pile up in the socket's buffer, and once that is full the kernel drops and
      // counts them.
      log_->add(std::move(e));
      notifications_.fetch_add(1, std::memory_order_relaxed);
      break;
    }
    case snmp::NotificationEngine::Outcome::discovery:
      discovery_.fetch_add(1, std::memory_order_relaxed);
      break;
    case snmp::NotificationEngine::Outcome::refused:
      note_refusal(r.refusal, from_ptr, r.version, r.user_name, now);
      break;
  }
}

bool Receiver::is_repeat(const Entry& e) {
  // A sender resends within its time-outs: seconds, a minute at the most.
  constexpr auto kWithin = std::chrono::seconds(60);
  constexpr std::size_t kRemembered = 256;
  const auto now = std::chrono::steady_clock::now();
  // Old entries go first, from the front, where the oldest is; the size test also leaves room for
  // the one that may be added, so at most 256 are kept.
  while (!recent_informs_.empty() &&
         (recent_informs_.size() >= kRemembered || now - recent_informs_.front().at > kWithin))
    recent_informs_.pop_front();
  const snmp::Notification& n = e.notification;
  for (const Recent& r : recent_informs_) {
    // All four have to match, as request IDs are unique only to their sender: two devices may use
    // the same one at the same time.
    if (r.ip == e.sender_ip && r.port == e.sender_port && r.version == n.version && r.request_id == n.request_id)
      return true;
  }
  // A repeat does not renew the time, so the 60 seconds run from the first copy.
  recent_informs_.push_back({e.sender_ip, e.sender_port, n.version, n.request_id, now});
  return false;
}

bool Receiver::is_replay(const snmp::Notification& n) {
  // Without authentication anyone could send a made-up msgID first and have the real notification
  // taken for a replay, so such messages are not checked.
  if (n.version != 3 || n.security_level == snmp::SNMP_SECURITY_LEVEL_NOAUTH_NOPRIV) return false;
  // The time window of RFC 3414: an older copy is refused as not in time.
  constexpr auto kWithin = std::chrono::seconds(150);
  constexpr std::size_t kMostSeen = 65536;
  const auto now = std::chrono::steady_clock::now();
  // The queue and the set hold the same keys and must shrink together; a key left in the set alone
  // would be refused for good.
  while (!seen_order_.empty() && (seen_order_.size() >= kMostSeen || now - seen_order_.front().at > kWithin)) {
    seen_.erase(seen_order_.front().key);
    seen_order_.pop_front();
  }
  // The sender's address is left out on purpose, so a copy sent from elsewhere gives the same key.
  std::string key(n.engine_id.begin(), n.engine_id.end());
  key += '\0';
  key += n.user;
  key += '\0';
  // The msgID as four bytes, highest first: 258 gives 0, 0, 1, 2.
  for (int shift = 24; shift >= 0; shift -= 8) key += static_cast<char>((static_cast<std::uint32_t>(n.msg_id) >> shift) & 0xFF);
  // The insertion is the test as well: it fails when the key is there already. The key is moved
  // into the queue only afterwards, when the set has its own copy.
  if (!seen_.insert(key).second) return true;
  seen_order_.push_back({std::move(key), now});
  return false;
}

void Receiver::loop() {
  Batch batch;
  for (;;) {
    pollfd fds[2] = {{fd_, POLLIN, 0}, {wake_fd_, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;  // nothing sensible left to wait on
    }
    // Looked at before the socket, so a steady stream of datagrams cannot put off a stop. The
    // signal is never read back, as the loop ends here.
    if ((fds[1].revents & POLLIN) != 0) {
      // What the kernel took before the stop is still read, for a while at most.
      const auto end = std::chrono::steady_clock::now() + kFinalDrain;
      bool added = false;
      while (std::chrono::steady_clock::now() < end) {
        bool more = false;
        // drain() stands on the left because `||` would skip the call once `added` is true.
        added = drain(batch, more) || added;
        if (!more) break;
      }
      if (added && on_arrival_) on_arrival_();
      break;
    }
    bool more = false;
    const bool added = drain(batch, more);
    update_drops();
    // Called after the whole batch, not for each notification, so a burst costs the front end one
    // call for many entries.
    if (added && on_arrival_) on_arrival_();
  }
}

bool Receiver::drain(Batch& b, bool& more) {
  const std::uint64_t before = notifications_.load(std::memory_order_relaxed);
  more = false;
  // A bounded number of rounds before looking at stop again.
  for (int round = 0; round < 64; ++round) {
    for (int i = 0; i < kBatch; ++i) {
      // Each message has its own 65536 bytes of the shared room: the third, i = 2, starts at byte
      // 131072.
      b.iov[i] = {b.room.data() + static_cast<std::size_t>(i) * kRoom, kRoom};
      b.msgs[i].msg_hdr = msghdr{};
      b.msgs[i].msg_hdr.msg_name = &b.from[i];
      // The kernel overwrites this length with that of the address it stored, and sets the flags,
      // so the headers are filled in afresh before each call.
      b.msgs[i].msg_hdr.msg_namelen = sizeof b.from[i];
      b.msgs[i].msg_hdr.msg_iov = &b.iov[i];
      b.msgs[i].msg_hdr.msg_iovlen = 1;
      b.msgs[i].msg_len = 0;
    }
    const int n = ::recvmmsg(fd_, b.msgs, kBatch, MSG_DONTWAIT, nullptr);
    if (n <= 0) break;
    // One time for the whole batch; its datagrams are told apart by their order in the log.
    const auto now = std::chrono::system_clock::now();
    for (int i = 0; i < n; ++i) {
      const msghdr& h = b.msgs[i].msg_hdr;
      snmp::IpAddress ip;
      std::uint16_t port = 0;
      const bool known_sender =
          snmp::from_sockaddr(reinterpret_cast<const sockaddr*>(&b.from[i]), h.msg_namelen, ip, port);
      // A datagram cut short cannot be decoded, and one without a readable sender could be neither
      // answered nor shown, so neither gets to the engine. Both are still counted as read and as
      // undecodable.
      if (!known_sender || (h.msg_flags & MSG_TRUNC) != 0) {
        datagrams_.fetch_add(1, std::memory_order_relaxed);
        if (known_sender) {
          note_refusal(snmp::Refusal::undecodable, &b.from[i], -1, {}, now);
        } else {
          // Only the counter is raised, since the list of refused messages is there to find the
          // sender and there is none to show.
          refused_[static_cast<std::size_t>(snmp::Refusal::undecodable)].fetch_add(1, std::memory_order_relaxed);
        }
        continue;
      }
      handle(static_cast<const std::uint8_t*>(b.iov[i].iov_base), b.msgs[i].msg_len, &b.from[i], now);
    }
    if (n < kBatch) return notifications_.load(std::memory_order_relaxed) != before;
  }
  more = true;
  return notifications_.load(std::memory_order_relaxed) != before;
}

}  // namespace notify
