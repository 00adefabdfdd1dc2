#include <openssl/rand.h>

#include <algorithm>

#include "snmp/status.h"
#include "transport.h"
#include "v3mp_impl.h"

namespace snmp {

namespace {

// The engine-ID table holds at most this many addresses, so a stream of
// addresses cannot grow it without limit.
constexpr std::size_t kMaxEngineEntries = 50000;

}  // namespace

v3MP::Impl::Impl(const OctetStr& id, unsigned int boots) : engine_id(id), engine_boots(boots), usm(id) {
  std::uint64_t start = 0;
  if (RAND_bytes(reinterpret_cast<unsigned char*>(&start), sizeof start) != 1) {
    // Without a random start the counter still never repeats within this v3MP.
    start = 0;
  }
  salt_.store(start);
}

std::uint32_t v3MP::Impl::engine_time(std::chrono::steady_clock::time_point now) const {
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(now - engine_start).count();
  return static_cast<std::uint32_t>(std::clamp<std::int64_t>(seconds, 0, usm::kMaxBoots));
}

usm::Bytes v3MP::Impl::engine_for(const std::string& address) {
  std::lock_guard lock(mu_);
  auto it = engines_.find(address);
  return it == engines_.end() ? usm::Bytes() : it->second;
}

void v3MP::Impl::remember_engine(const std::string& address, const usm::Bytes& engine_id) {
  std::lock_guard lock(mu_);
  for (auto it = engines_.begin(); it != engines_.end();) {
    if (it->second == engine_id)
      it = engines_.erase(it);
    else
      ++it;
  }
  if (engines_.size() >= kMaxEngineEntries && engines_.count(address) == 0) engines_.erase(engines_.begin());
  engines_[address] = engine_id;
}

v3MP::v3MP(const OctetStr& engine_id, unsigned int engine_boots, int& status)
    : impl_(std::make_unique<Impl>(engine_id, engine_boots)) {
  status = SNMPv3_MP_OK;
}

v3MP::~v3MP() = default;

USM* v3MP::get_usm() { return &impl_->usm; }

void v3MP::set_engine_start(std::chrono::steady_clock::time_point start) { impl_->engine_start = start; }

namespace detail {

bool new_msg_id(std::int32_t& id) { return random_id(id); }

}  // namespace detail
}  // namespace snmp
