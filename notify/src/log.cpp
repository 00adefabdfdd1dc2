#include "notify/log.h"

#include <algorithm>
#include <string>
#include <variant>
#include <vector>

namespace notify {

std::size_t heap_bytes(std::size_t bytes) {
  // A chunk carries one word of size before what it hands out, is a multiple
  // of 16 bytes and at least 32 (the C library's allocator on 64-bit Linux).
  if (bytes == 0) return 0;
  return std::max<std::size_t>(32, (bytes + sizeof(std::size_t) + 15) & ~std::size_t{15});
}

namespace {

std::size_t string_bytes(const std::string& s) {
  // Up to 15 characters live inside the string itself.
  return s.capacity() > 15 ? heap_bytes(s.capacity() + 1) : 0;
}

template <typename T>
std::size_t vector_bytes(const std::vector<T>& v) {
  return heap_bytes(v.capacity() * sizeof(T));
}

}  // namespace

std::size_t footprint(const Entry& entry) {
  const snmp::Notification& n = entry.notification;
  // The entry and its shared counts are one allocation (make_shared).
  std::size_t bytes = heap_bytes(sizeof(Entry) + 16);
  bytes += string_bytes(n.user) + vector_bytes(n.engine_id) + vector_bytes(n.context_name) +
           vector_bytes(n.trap_oid.arcs()) + vector_bytes(n.vbs);
  for (const snmp::Vb& vb : n.vbs) {
    bytes += vector_bytes(vb.get_oid().arcs());
    if (const auto* octets = std::get_if<std::vector<std::uint8_t>>(&vb.value())) bytes += vector_bytes(*octets);
    if (const auto* oid = std::get_if<snmp::Oid>(&vb.value())) bytes += vector_bytes(oid->arcs());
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

void Log::drop_front() {
  bytes_ -= entries_.front().bytes;
  entries_.pop_front();
}

void Log::trim() {
  while (!entries_.empty() && (entries_.size() > keep_ || bytes_ > budget_)) {
    if (entries_.size() <= keep_) ++dropped_for_budget_;
    drop_front();
  }
}

std::uint64_t Log::add(Entry entry) {
  std::uint64_t seq = 0;
  const std::size_t bytes = footprint(entry);
  {
    std::unique_lock lock(mu_);
    // Held: what was read goes first (here, on the thread that made it: a
    // big notification freed by another thread costs both threads dearly),
    // then room for it among what is unread, by count and by bytes (an entry
    // bigger than the whole budget waits for an empty log).
    for (;;) {
      if (hold_) drop_read();
      if (!hold_ || entries_.empty() || (last_seq_ - read_seq_ < keep_ && bytes_ + bytes <= budget_)) break;
      read_cv_.wait(lock);
    }
    seq = entry.seq = ++last_seq_;
    entries_.push_back({std::make_shared<const Entry>(std::move(entry)), bytes});
    bytes_ += bytes;
    // Held, what waits to be read is never dropped.
    if (!hold_) trim();
  }
  cv_.notify_all();
  return seq;
}

void Log::charge(std::uint64_t seq, std::size_t bytes) {
  std::lock_guard lock(mu_);
  if (entries_.empty() || seq < entries_.front().entry->seq || seq > last_seq_) return;
  Held& h = entries_[static_cast<std::size_t>(seq - entries_.front().entry->seq)];
  h.bytes += bytes;
  bytes_ += bytes;
  if (!hold_) trim();
}

std::vector<EntryPtr> Log::since(std::uint64_t after, std::size_t max, std::uint64_t* missed) const {
  std::lock_guard lock(mu_);
  std::vector<EntryPtr> out;
  if (missed != nullptr) *missed = 0;
  if (entries_.empty() || after >= last_seq_) return out;
  const std::uint64_t first = entries_.front().entry->seq;
  if (missed != nullptr && after + 1 < first) *missed = first - after - 1;
  // Sequence numbers are consecutive within the deque.
  std::size_t at = after >= first ? static_cast<std::size_t>(after - first + 1) : 0;
  const std::size_t n = std::min(max, entries_.size() - at);
  out.reserve(n);
  for (std::size_t i = 0; i < n; ++i) out.push_back(entries_[at + i].entry);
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
    read_seq_ = last_seq_;
    if (!on) trim();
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

void Log::drop_read() {
  while (!entries_.empty() && entries_.front().entry->seq <= read_seq_) drop_front();
}

void Log::let_go_read() {
  std::lock_guard lock(mu_);
  if (hold_) drop_read();
}

std::uint64_t Log::last_seq() const {
  std::lock_guard lock(mu_);
  return last_seq_;
}

std::uint64_t Log::first_seq() const {
  std::lock_guard lock(mu_);
  return entries_.empty() ? last_seq_ + 1 : entries_.front().entry->seq;
}

std::size_t Log::budget() const {
  std::lock_guard lock(mu_);
  return budget_;
}

void Log::set_budget(std::size_t bytes) {
  {
    std::lock_guard lock(mu_);
    budget_ = bytes;
    if (!hold_) trim();
  }
  read_cv_.notify_all();
}

std::uint64_t Log::dropped_for_budget() const {
  std::lock_guard lock(mu_);
  return dropped_for_budget_;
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
  {
    std::lock_guard lock(mu_);
    entries_.clear();
    bytes_ = 0;
    dropped_for_budget_ = 0;
    read_seq_ = last_seq_;
  }
  read_cv_.notify_all();
}

}  // namespace notify
