/*
 * Answers SNMPv2c requests over UDP on the loopback address from a snapshot of bindings, on a
 * thread of its own. Responder::start fills in the snapshot and the community and opens the socket
 * before it starts the thread, so serve() can read them without a lock. serve() hands each
 * datagram to answer(), which decodes it, looks its OIDs up and encodes the response. The lookups
 * are binary searches, so the snapshot's bindings must be in ascending OID order.
 */
#include "replay/responder.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <random>
#include <thread>

#include "replay/bindings.h"
#include "snmp/community_message.h"

namespace replay {

namespace {

using snapshot::Binding;
using snapshot::Oid;
using snapshot::Type;

// The largest UDP payload over IPv4: the most an answer may take.
constexpr std::size_t kMaxDatagram = 65507;
// The most bindings one GetBulk answer carries, whatever it asks for.
constexpr int kMostBulkBindings = 2048;
// RFC 3416 section 3: error-status values the responder sends.
constexpr std::int32_t kTooBig = 1;
constexpr std::int32_t kNotWritable = 17;

bool is_exception(Type type) {
  return type == Type::kNoSuchObject || type == Type::kNoSuchInstance || type == Type::kEndOfMibView;
}

// Four 32-bit draws give eight hex digits each, lowest four bits first: "snapshot-" and 32 digits.
std::string random_community() {
  std::random_device device;
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = "snapshot-";
  for (int i = 0; i < 4; ++i) {
    std::uint32_t v = device();
    for (int k = 0; k < 8; ++k, v >>= 4) out.push_back(kHex[v & 0x0F]);
  }
  return out;
}

}  // namespace

// State shared by the owner and the serving thread. Once the thread runs, only `answered` changes,
// which is why it alone is atomic.
struct Responder::Impl {
  snapshot::Snapshot snapshot;
  std::string community;
  int fd = -1;
  // A pipe that ends serve(): the thread polls wake[0], the destructor writes to wake[1].
  int wake[2] = {-1, -1};
  std::uint16_t port = 0;
  std::atomic<std::uint64_t> answered{0};
  std::thread thread;

  // The thread must be joined before the descriptors are closed, since it may still be polling
  // them. After a failed start there is no thread to join, and descriptors still at -1 are
  // skipped.
  ~Impl() {
    if (thread.joinable()) {
      const char stop = 's';
      while (::write(wake[1], &stop, 1) < 0 && errno == EINTR) {
      }
      thread.join();
    }
    for (const int f : {fd, wake[0], wake[1]}) {
      if (f >= 0) ::close(f);
    }
  }

  // The first binding after `oid` that holds a value.
  const Binding* next_after(const snmp::Oid& oid) const {
    const auto& all = snapshot.bindings;
    auto it = std::upper_bound(all.begin(), all.end(), oid.arcs(),
                               [](const Oid& key, const Binding& b) { return key < b.oid; });
    while (it != all.end() && is_exception(it->type)) ++it;
    return it == all.end() ? nullptr : &*it;
  }

  snmp::Vb get(const snmp::Oid& oid) const {
    const auto& all = snapshot.bindings;
    const Oid& key = oid.arcs();
    auto it = std::lower_bound(all.begin(), all.end(), key, [](const Binding& b, const Oid& k) { return b.oid < k; });
    // An exact match is returned as recorded, even when it is an exception, unlike in next_after.
    if (it != all.end() && it->oid == key) return to_vb(*it);
    // noSuchInstance when the object above the instance is there, else noSuchObject.
    snmp::Vb vb(oid);
    // The OID without its last arc: 1.3.6.1.2.1.1.5 for 1.3.6.1.2.1.1.5.0. An empty key stays
    // empty instead of stepping before begin().
    const Oid parent(key.begin(), key.end() - (key.empty() ? 0 : 1));
    const auto under = std::lower_bound(all.begin(), all.end(), parent,
                                        [](const Binding& b, const Oid& k) { return b.oid < k; });
    // The size test comes before std::equal, which would otherwise read past the end of a shorter
    // OID.
    const bool object_there = !parent.empty() && under != all.end() && under->oid.size() > parent.size() &&
                              std::equal(parent.begin(), parent.end(), under->oid.begin());
    vb.set_exception(object_there ? snmp::sNMP_SYNTAX::NOSUCHINSTANCE : snmp::sNMP_SYNTAX::NOSUCHOBJECT);
    return vb;
  }

  snmp::Vb get_next(const snmp::Oid& oid) const {
    if (const Binding* b = next_after(oid)) return to_vb(*b);
    snmp::Vb vb(oid);
    vb.set_exception(snmp::sNMP_SYNTAX::ENDOFMIBVIEW);
    return vb;
  }

  // RFC 3416 section 4.2.3.
  std::vector<snmp::Vb> get_bulk(const std::vector<snmp::Vb>& asked, std::int32_t non_repeaters,
                                 std::int32_t max_repetitions) const {
    const int count = static_cast<int>(asked.size());
    // A negative count is taken as 0, and one above the number of bindings as all of them.
    const int n = std::clamp<std::int32_t>(non_repeaters, 0, count);
    const int repeaters = count - n;
    std::vector<snmp::Vb> out;
    for (int i = 0; i < n; ++i) out.push_back(get_next(asked[i].get_oid()));
    // Also keeps the division below from dividing by zero.
    if (repeaters == 0) return out;
    // With 1 non-repeater and 3 repeaters, (2048 - 1) / 3 = 682 repetitions, 2047 bindings in all.
    // The max() keeps the clamp's upper bound from falling below 0 when n exceeds the limit.
    const int most = std::max(0, (kMostBulkBindings - n) / repeaters);
    const int reps = std::clamp<std::int32_t>(max_repetitions, 0, most);
    std::vector<snmp::Oid> last;
    for (int i = n; i < count; ++i) last.push_back(asked[i].get_oid());
    for (int r = 0; r < reps; ++r) {
      bool all_ended = true;
      for (int i = 0; i < repeaters; ++i) {
        snmp::Vb vb = get_next(last[i]);
        if (vb.exception() != snmp::sNMP_SYNTAX::ENDOFMIBVIEW) all_ended = false;
        // Each repetition goes on from the OID the previous one returned. At the end of the view
        // get_next returns the OID it was given, so an ended column stays ended while the others
        // advance.
        last[i] = vb.get_oid();
        out.push_back(std::move(vb));
      }
      // The first repetition in which every column has ended is still sent, and is the last.
      if (all_ended) break;
    }
    return out;
  }

  // The response to one request, or nothing for a datagram left unanswered.
  std::optional<std::vector<std::uint8_t>> answer(std::span<const std::uint8_t> datagram) const {
    std::int32_t version = 0;
    std::string asked_community;
    snmp::Pdu request;
    if (!snmp::decode_community_message(datagram, version, asked_community, request)) return std::nullopt;
    if (version != snmp::kCommunityVersion2c || asked_community != community) return std::nullopt;
    snmp::Pdu response;
    response.set_type(snmp::sNMP_PDU_RESPONSE);
    // The requester matches a response to its request by this number.
    response.set_request_id(request.get_request_id());
    std::vector<snmp::Vb> bindings;
    switch (request.get_type()) {
      case snmp::sNMP_PDU_GET:
        for (const snmp::Vb& vb : request.vbs()) bindings.push_back(get(vb.get_oid()));
        break;
      case snmp::sNMP_PDU_GETNEXT:
        for (const snmp::Vb& vb : request.vbs()) bindings.push_back(get_next(vb.get_oid()));
        break;
      case snmp::sNMP_PDU_GETBULK:
        // A GetBulk PDU carries non-repeaters and max-repetitions in the places of error-status
        // and error-index.
        bindings = get_bulk(request.vbs(), request.get_error_status(), request.get_error_index());
        break;
      case snmp::sNMP_PDU_SET:
        // A snapshot is read-only.
        bindings = request.vbs();
        response.set_error_status(kNotWritable);
        // The error index counts from 1, so this names the first binding; 0 names none.
        response.set_error_index(bindings.empty() ? 0 : 1);
        break;
      default:
        return std::nullopt;
    }
    const bool bulk = request.get_type() == snmp::sNMP_PDU_GETBULK;
    for (;;) {
      (void)response.set_vblist(bindings.data(), static_cast<int>(bindings.size()));
      std::vector<std::uint8_t> bytes = snmp::encode_community_response(version, community, response);
      if (bytes.size() <= kMaxDatagram) return bytes;
      // A GetBulk answer may carry fewer repetitions; any other too big an
      // answer is tooBig with no bindings.
      if (bulk && bindings.size() > 1) {
        // Halving drops bindings from the end, so what remains is still a prefix of the full
        // answer. The loop ends because the count reaches 1 at the latest, and then tooBig is
        // sent.
        bindings.resize(bindings.size() / 2);
        continue;
      }
      bindings.clear();
      response.set_vblist(nullptr, 0);
      response.set_type(snmp::sNMP_PDU_RESPONSE);
      response.set_request_id(request.get_request_id());
      response.set_error_status(kTooBig);
      response.set_error_index(0);
      return snmp::encode_community_response(version, community, response);
    }
  }

  void serve() {
    // One byte more than the largest payload accepted, so that an oversized datagram shows by its
    // length instead of being cut to a valid one.
    std::vector<std::uint8_t> buffer(kMaxDatagram + 1);
    for (;;) {
      pollfd fds[2] = {{fd, POLLIN, 0}, {wake[0], POLLIN, 0}};
      // Waits without a time limit; a byte in the wake pipe interrupts an idle wait.
      if (::poll(fds, 2, -1) < 0) {
        if (errno == EINTR) continue;
        return;
      }
      // Checked before the socket, so a stop goes ahead of requests still queued.
      if (fds[1].revents != 0) return;
      if ((fds[0].revents & POLLIN) == 0) continue;
      sockaddr_in from{};
      socklen_t from_len = sizeof from;
      const ssize_t got = ::recvfrom(fd, buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr*>(&from), &from_len);
      // Skips failed reads, empty datagrams and oversized ones; none of them ends the loop.
      if (got <= 0 || static_cast<std::size_t>(got) > kMaxDatagram) continue;
      const auto reply = answer(std::span<const std::uint8_t>(buffer.data(), static_cast<std::size_t>(got)));
      if (!reply) continue;
      (void)::sendto(fd, reply->data(), reply->size(), 0, reinterpret_cast<const sockaddr*>(&from), from_len);
      // Counts the replies passed to sendto, whatever its result; datagrams left unanswered are
      // not counted.
      answered.fetch_add(1);
    }
  }
};

Responder::Responder(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defined here, where Impl is complete, as the unique_ptr needs to delete it.
Responder::~Responder() = default;

// Returns nullptr with `error` set when a step fails; Impl's destructor then closes whatever was
// already open.
std::unique_ptr<Responder> Responder::start(snapshot::Snapshot snapshot, std::string& error) {
  auto impl = std::make_unique<Impl>();
  impl->snapshot = std::move(snapshot);
  impl->community = random_community();
  impl->fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (impl->fd < 0 || ::pipe2(impl->wake, O_CLOEXEC) != 0) {
    error = std::string("cannot open a socket: ") + std::strerror(errno);
    return nullptr;
  }
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the system pick a free port, which getsockname reads back below.
  address.sin_port = 0;
  socklen_t length = sizeof address;
  if (::bind(impl->fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      ::getsockname(impl->fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    error = std::string("cannot open a port on 127.0.0.1: ") + std::strerror(errno);
    return nullptr;
  }
  impl->port = ntohs(address.sin_port);
  // The Impl stays at the same heap address when its unique_ptr moves into the Responder, and its
  // destructor joins the thread, so the pointer outlasts serve().
  Impl* raw = impl.get();
  impl->thread = std::thread([raw] { raw->serve(); });
  return std::unique_ptr<Responder>(new Responder(std::move(impl)));
}

std::uint16_t Responder::port() const { return impl_->port; }
const std::string& Responder::community() const { return impl_->community; }
std::uint64_t Responder::answered() const { return impl_->answered.load(); }

}  // namespace replay
