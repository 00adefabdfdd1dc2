// The notification receiver: a UDP socket on an IPv4 or IPv6 address and port, read
// on a thread of its own. Every datagram is judged by the SNMP engine; what
// is a notification goes into the log, an inform is acknowledged at once, and
// everything refused is counted by its reason and dropped.
#pragma once

#include <netinet/in.h>
#include <sys/socket.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

#include "notify/engine_state.h"
#include "notify/log.h"
#include "notify/users.h"
#include "snmp/ip.h"
#include "snmp/notification.h"

namespace notify {

struct Options {
  // The address to listen on: an IPv4 address ("0.0.0.0": all of them), or an
  // IPv6 one ("::": all of them, and IPv4's too where the system lets one
  // socket take both; "::1"; a link-local one with its zone).
  std::string address = "0.0.0.0";
  std::uint16_t port = 162;         // 0: any free port (tests)
  std::vector<ReceiverUser> users;      // SNMPv3 users whose notifications are taken
  // SNMPv1 and SNMPv2c: the communities whose notifications are taken; empty:
  // every community.
  std::vector<snmp::OctetStr> communities;
  EngineState engine;               // this receiver's SNMPv3 engine (used for informs)
};

// What the receiver has seen since it started (or since the counts were reset).
struct Counts {
  // One counter per snmp::Refusal, indexed by its value (none stays 0).
  static constexpr std::size_t kReasons = 10;
  std::uint64_t datagrams = 0;      // read from the socket
  std::uint64_t notifications = 0;  // taken into the log
  std::uint64_t informs = 0;        // of those, informs acknowledged
  // Not taken twice: informs sent again (answered again), and authenticated
  // SNMPv3 notifications replayed from any address (the same engine ID, user
  // and msgID within the time window).
  std::uint64_t repeats = 0;
  std::uint64_t discovery = 0;      // SNMPv3 engine-ID discovery probes answered
  std::array<std::uint64_t, kReasons> refused{};
  std::uint64_t kernel_drops = 0;   // datagrams the kernel dropped: the socket's buffer was full (SO_MEMINFO)

  std::uint64_t refused_total() const;
};

// "Refused: 0 undecodable, 0 not a notification, 0 unknown community, 0 unknown
// engine ID, 0 unknown user, 0 unsupported security level, 0 wrong digest, 0 not
// in time window, 0 decryption error; 0 dropped by the kernel; 0 repeats not
// shown again"
std::string refusal_summary(const Counts& counts);

// "wrong digest", "unknown user", ... as refusal_summary names them.
std::string refusal_text(snmp::Refusal reason);

// A message refused lately, as the operator may see it, so that the device
// that sends it can be found: never a community or anything else of the
// message but its version and user name.
struct RefusedMessage {
  std::chrono::system_clock::time_point time;
  snmp::IpAddress sender_ip;
  std::uint16_t sender_port = 0;
  int version = -1;  // as on the wire (0 SNMPv1, 1 SNMPv2c, 3 SNMPv3); -1 unreadable
  std::string user;  // SNMPv3: the user name it came with, printable ('.' for other bytes), at most 32 bytes
  snmp::Refusal reason = snmp::Refusal::undecodable;
};
// "v1", "v2c", "v3", or "?" when no version could be read.
std::string version_text(int version);

struct StartResult {
  enum class Error { none, bad_address, permission_denied, address_in_use, address_not_available, bad_user, other };
  Error error = Error::none;
  // What failed, ready to show: "cannot listen on 0.0.0.0:162: permission
  // denied", or "user alice: privacy protocol IDEA is not available". The
  // front ends add how to mend it.
  std::string message;
  bool ok() const { return error == Error::none; }
};

class Receiver {
 public:
  explicit Receiver(std::shared_ptr<Log> log);
  // Stops the receiving thread and closes the socket.
  ~Receiver();
  Receiver(const Receiver&) = delete;
  Receiver& operator=(const Receiver&) = delete;

  // Makes the users' keys, binds the socket and starts receiving. Refused
  // while running.
  StartResult start(const Options& options);
  // Stops receiving and closes the socket; waits for the thread. What the
  // kernel holds for the socket already is read first (for 2 s at most);
  // what was received stays in the log.
  void stop();
  bool running() const;
  // The bound port (useful after port 0), 0 when not running.
  std::uint16_t port() const;
  // Listening on "::" with IPv4 senders taken too (the system allows one
  // socket both families); false for any other address.
  bool takes_ipv4_too() const { return running_.load() && both_families_; }
  // Where it listens, as an operator reads it: "0.0.0.0:162", "[::1]:162",
  // "[::]:162 (IPv6 and IPv4)"; empty when not running.
  std::string listening_text() const;

  Counts counts() const;
  void reset_counts();
  // The last kRefusedKept refused messages, oldest first; reset_counts()
  // forgets them.
  static constexpr std::size_t kRefusedKept = 100;
  std::vector<RefusedMessage> refused_lately() const;

  // Adds an SNMPv3 user while receiving (its keys are made at once); the
  // receiving thread waits meanwhile. A name already in use is refused.
  StartResult add_user(const ReceiverUser& user);

  // Runs on the receiving thread after a batch of datagrams that added
  // notifications to the log. Must be quick; set before start().
  void set_on_arrival(std::function<void()> on_arrival);

 private:
  // Room for one recvmmsg call.
  static constexpr int kBatch = 32;
  static constexpr std::size_t kRoom = 65536;  // the largest UDP payload fits whole
  struct Batch {
    std::vector<std::uint8_t> room = std::vector<std::uint8_t>(kBatch * kRoom);
    mmsghdr msgs[kBatch];
    iovec iov[kBatch];
    sockaddr_storage from[kBatch];
  };
  void loop();
  // Reads and handles what waits; answers whether notifications were added.
  // `more`: it stopped with datagrams still waiting.
  bool drain(Batch& batch, bool& more);
  void update_drops();
  void handle(const std::uint8_t* data, std::size_t size, const void* from, std::chrono::system_clock::time_point now);
  void note_refusal(snmp::Refusal reason, const void* from, int version, const std::vector<std::uint8_t>& user,
                    std::chrono::system_clock::time_point now);

  std::shared_ptr<Log> log_;
  // The engine is used by the receiving thread, and by add_user() meanwhile.
  std::mutex engine_mutex_;
  std::unique_ptr<snmp::NotificationEngine> engine_;
  std::function<void()> on_arrival_;
  int fd_ = -1;
  int wake_fd_ = -1;
  std::uint16_t port_ = 0;
  bool both_families_ = false;  // an IPv6 socket that takes IPv4 too
  std::string listen_address_;  // as given
  std::thread thread_;
  std::atomic<bool> running_{false};

  std::atomic<std::uint64_t> datagrams_{0};
  std::atomic<std::uint64_t> notifications_{0};
  std::atomic<std::uint64_t> informs_{0};
  std::atomic<std::uint64_t> repeats_{0};
  // The informs answered last, so that a resend (its answer was lost) is
  // answered again but not taken twice. Receiving thread only.
  struct Recent {
    snmp::IpAddress ip;
    std::uint16_t port = 0;
    int version = 0;
    std::int32_t request_id = 0;
    std::chrono::steady_clock::time_point at;
  };
  std::deque<Recent> recent_informs_;
  bool is_repeat(const Entry& entry);
  // Authenticated SNMPv3 notifications taken lately, by engine ID, user and
  // msgID: a copy replayed from any address within the time window is not
  // taken again. Receiving thread only.
  struct Seen {
    std::string key;
    std::chrono::steady_clock::time_point at;
  };
  std::deque<Seen> seen_order_;
  std::unordered_set<std::string> seen_;
  bool is_replay(const snmp::Notification& n);
  mutable std::mutex refused_mutex_;
  std::deque<RefusedMessage> refused_lately_;
  std::atomic<std::uint64_t> discovery_{0};
  std::array<std::atomic<std::uint64_t>, Counts::kReasons> refused_{};
  // The kernel counts drops per socket; the counts go on across sockets.
  std::atomic<std::uint32_t> socket_drops_{0};
  std::atomic<std::int64_t> drops_offset_{0};
};

}  // namespace notify
