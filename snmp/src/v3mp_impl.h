// The inside of a v3MP: its USM, the engine-ID table and the salt counter.
// The sessions that use it (Snmp::use_v3mp) hand it to their requests.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

#include "snmp/v3.h"
#include "usm.h"

namespace snmp {

struct v3MP::Impl {
  explicit Impl(const OctetStr& id, unsigned int boots);

  OctetStr engine_id;
  unsigned int engine_boots;
  usm::Usm usm;
  // When engine_boots last changed (v3MP::set_engine_start).
  std::chrono::steady_clock::time_point engine_start = std::chrono::steady_clock::now();

  // snmpEngineTime at `now`: whole seconds since engine_start, at most 2^31-1.
  std::uint32_t engine_time(std::chrono::steady_clock::time_point now) const;

  // One salt counter for every privacy module of this v3MP: each encrypted
  // message takes the next value, so no salt is used twice.
  std::uint64_t next_salt() { return salt_.fetch_add(1, std::memory_order_relaxed); }

  // The engine ID learned for a "host/port" address; empty when none.
  usm::Bytes engine_for(const std::string& address);
  // Stores an engine ID for an address, replacing any entry with the same
  // address or the same engine ID.
  void remember_engine(const std::string& address, const usm::Bytes& engine_id);

 private:
  std::atomic<std::uint64_t> salt_{0};
  std::mutex mu_;
  std::map<std::string, usm::Bytes> engines_;
};

namespace detail {

// A fresh msgID in 1..2^31-2 from the random generator; false if it fails.
[[nodiscard]] bool new_msg_id(std::int32_t& id);

}  // namespace detail
}  // namespace snmp
