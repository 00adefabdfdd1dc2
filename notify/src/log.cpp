/*
 * Holds the newest notifications in a deque under one mutex, bounded by a count and by an estimate
 * of their bytes. add() gives each entry the next sequence number; readers ask since() for what
 * follows the number they reached and wait in wait_after() for more. With hold_unread() on, add()
 * waits for mark_read(), so a slow reader holds the writer back.
 */
#include "notify/log.h"

#include <algorithm>
#include <variant>

namespace notify {

// Counts capacities, as that is the memory held. add() and trim() must get the same sum for an
// entry, which holds because stored entries are const.
std::size_t footprint(const Entry& entry) {
  const snmp::Notification& n = entry.notification;
  std::size_t bytes = sizeof(Entry) + n.user.capacity() + n.engine_id.capacity() + n.context_name.capacity() +
                      n.trap_oid.len() * sizeof(std::uint32_t) + n.vbs.capacity() * sizeof(snmp::Vb);
  for (const snmp::Vb& vb : n.vbs) {
    bytes += vb.get_oid().arcs().capacity() * sizeof(std::uint32_t);
    if (const auto* octets = std::get_if<std::vector<std::uint8_t>>(&vb.value())) bytes += octets->capacity();
    if (const auto* oid = std::get_if<snmp::Oid>(&vb.value())) bytes += oid->arcs().capacity() * sizeof(std::uint32_t);
  }
  return bytes;
}

Log::Log(std::size_t keep, std::size_t byte_budget) : keep_(std::max<std::size_t>(keep, 1)), budget_(byte_budget) {}

void Log::set_keep(std::size_t keep) {
  {
    std::lock_guard lock(mu_);
    keep_ = std::max<std::size_t>(keep, 1);
    trim();
  }
  // A larger keep_ may let a waiting add() go on.
  read_cv_.notify_all();
}

std::size_t Log::keep() const {
  std::lock_guard lock(mu_);
  return keep_;
}

void Log::trim() {
  // An entry larger than the whole budget goes too, even the one just added.
  while (!entries_.empty() && (entries_.size() > keep_ || bytes_ > budget_)) {
    bytes_ -= footprint(*entries_.front());
    entries_.pop_front();
  }
}

std::uint64_t Log::add(Entry entry) {
  std::uint64_t seq = 0;
  {
    std::unique_lock lock(mu_);
    // With keep_ 3, last_seq_ 10 and read_seq_ 7, three are unread, so this waits until 8 is
    // marked read.
    read_cv_.wait(lock, [this] { return !hold_ || last_seq_ - read_seq_ < keep_; });
    seq = entry.seq = ++last_seq_;
    auto shared = std::make_shared<const Entry>(std::move(entry));
    bytes_ += footprint(*shared);
    entries_.push_back(std::move(shared));
    trim();
  }
  cv_.notify_all();
  return seq;
}

std::vector<EntryPtr> Log::since(std::uint64_t after, std::size_t max, std::uint64_t* missed) const {
  std::lock_guard lock(mu_);
  std::vector<EntryPtr> out;
  if (missed != nullptr) *missed = 0;
  if (entries_.empty() || after >= last_seq_) return out;
  const std::uint64_t first = entries_.front()->seq;
  // With entries 4 to 8, after 1 misses 2 and 3, while after 5 starts at index 2, which is entry
  // 6.
  if (missed != nullptr && after + 1 < first) *missed = first - after - 1;
  // Sequence numbers are consecutive within the deque.
  std::size_t at = after >= first ? static_cast<std::size_t>(after - first + 1) : 0;
  const std::size_t n = std::min(max, entries_.size() - at);
  out.reserve(n);
  for (std::size_t i = 0; i < n; ++i) out.push_back(entries_[at + i]);
  return out;
}

bool Log::wait_after(std::uint64_t after, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mu_);
  // Only a wake that comes after this point ends the wait.
  const std::uint64_t wakes = wakes_;
  cv_.wait_for(lock, timeout, [&] { return last_seq_ > after || wakes_ != wakes; });
  return last_seq_ > after;
}

void Log::wake() const {
  {
    std::lock_guard lock(mu_);
    ++wakes_;
  }
  cv_.notify_all();
}

void Log::hold_unread(bool on) {
  {
    std::lock_guard lock(mu_);
    hold_ = on;
    // What has been added so far counts as read.
    read_seq_ = last_seq_;
  }
  read_cv_.notify_all();
}

void Log::mark_read(std::uint64_t seq) {
  {
    std::lock_guard lock(mu_);
    read_seq_ = std::max(read_seq_, seq);
  }
  read_cv_.notify_all();
}

std::uint64_t Log::last_seq() const {
  std::lock_guard lock(mu_);
  return last_seq_;
}

std::size_t Log::size() const {
  std::lock_guard lock(mu_);
  return entries_.size();
}

std::size_t Log::bytes() const {
  std::lock_guard lock(mu_);
  return bytes_;
}

void Log::clear() {
  std::lock_guard lock(mu_);
  // last_seq_ stays, so numbering goes on and the positions of readers keep their meaning.
  entries_.clear();
  bytes_ = 0;
}

}  // namespace notify
