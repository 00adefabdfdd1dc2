// The notifications received, as the front ends read them: the last N kept
// (and never more than a byte budget), each with a sequence number so that a
// reader asks for "everything after the last one I saw".
#pragma once

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "snmp/ip.h"
#include "snmp/notification.h"

namespace notify {

struct Entry {
  std::uint64_t seq = 0;  // from 1, in order of arrival
  std::chrono::system_clock::time_point time;
  // Where the datagram came from (an IPv4 sender on an IPv6 socket as its
  // IPv4 address).
  snmp::IpAddress sender_ip;
  std::uint16_t sender_port = 0;
  snmp::Notification notification;
};
using EntryPtr = std::shared_ptr<const Entry>;

// What the heap really gives for a request of `bytes` (0: nothing): the
// allocator's rounding and its bookkeeping, at least its smallest chunk.
std::size_t heap_bytes(std::size_t bytes);

// The bytes an entry holds in memory as allocated: the entry with its shared
// count, the bindings' array, and each OID's and value's own allocation.
std::size_t footprint(const Entry& entry);

class Log {
 public:
  static constexpr std::size_t kDefaultKeep = 10000;
  // Far above what 10,000 ordinary notifications take (a few MiB), but a
  // bound on what the biggest datagrams could make of them. A front end that
  // keeps more of an entry (texts made from it) charges that to the budget.
  static constexpr std::size_t kDefaultBudget = std::size_t{256} << 20;

  explicit Log(std::size_t keep = kDefaultKeep, std::size_t byte_budget = kDefaultBudget);

  // At least 1. Fewer than held drops the oldest at once.
  void set_keep(std::size_t keep);
  std::size_t keep() const;

  // Adds an entry under the next sequence number (returned) and drops the
  // oldest while more than `keep` are held or they take more than the budget.
  std::uint64_t add(Entry entry);
  // Counts `bytes` more for the entry `seq` (what a front end made of it and
  // keeps while the entry is held), dropping the oldest when over the budget.
  // Nothing when the entry is gone.
  void charge(std::uint64_t seq, std::size_t bytes);

  // The entries after `after`, oldest first, at most `max`. `missed` (when
  // given) counts the entries after `after` that were dropped before this call.
  std::vector<EntryPtr> since(std::uint64_t after, std::size_t max, std::uint64_t* missed = nullptr) const;
  // Waits until an entry after `after` exists, wake() is called or the time
  // passes; answers whether there is one.
  bool wait_after(std::uint64_t after, std::chrono::milliseconds timeout) const;
  // Ends every wait_after at once.
  void wake() const;

  // For a reader that must see every entry (the command line prints them
  // all): while on, add() waits as long as `keep` entries are unread or the
  // unread ones fill the budget, so that a slow reader makes the kernel drop
  // datagrams (and count them) rather than the log drop notifications already
  // taken; and what the reader has taken is let go at the next add() (or
  // let_go_read()), so that the log holds only what waits to be read. Off:
  // add() never waits.
  void hold_unread(bool on);
  // The reader has taken everything up to `seq`.
  void mark_read(std::uint64_t seq);
  // Held: lets go of what was read now (a reader with nothing more to read).
  void let_go_read();

  std::uint64_t last_seq() const;
  // The sequence number of the oldest entry held; last_seq() + 1 when none is.
  std::uint64_t first_seq() const;
  std::size_t size() const;
  std::size_t bytes() const;
  std::size_t budget() const;
  // Fewer bytes than held drops the oldest at once.
  void set_budget(std::size_t bytes);
  // How many entries went to keep within the byte budget (not for `keep`),
  // since the start or the last clear().
  std::uint64_t dropped_for_budget() const;
  // Drops every entry; the sequence numbers go on.
  void clear();

 private:
  void trim();  // with mu_ held
  void drop_front();  // with mu_ held
  void drop_read();   // with mu_ held

  struct Held {
    EntryPtr entry;
    std::size_t bytes = 0;  // its footprint and what was charged for it
  };

  mutable std::mutex mu_;
  mutable std::condition_variable cv_;
  mutable std::uint64_t wakes_ = 0;
  std::deque<Held> entries_;
  std::uint64_t dropped_for_budget_ = 0;
  std::size_t keep_;
  std::size_t budget_;
  std::size_t bytes_ = 0;
  std::uint64_t last_seq_ = 0;
  bool hold_ = false;
  std::uint64_t read_seq_ = 0;
  std::condition_variable read_cv_;
};

}  // namespace notify
