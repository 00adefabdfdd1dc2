// The user-based security model (RFC 3414) as the manager side needs it: the
// registry of authentication and privacy modules, the user table, localised
// keys per (engine ID, user) and the engine boots/time cache.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "auth.h"
#include "crypto.h"
#include "priv.h"
#include "snmp/octetstr.h"
#include "snmp/pdu.h"
#include "snmp/v3.h"

namespace snmp::usm {

using Bytes = std::vector<std::uint8_t>;

// RFC 3411: snmpEngineID and user names are at most 32 bytes.
inline constexpr std::size_t kMaxEngineId = 32;
inline constexpr std::size_t kMaxUserName = 32;
// RFC 3414 2.2.3: the time window.
inline constexpr std::uint32_t kTimeWindow = 150;
inline constexpr std::uint32_t kMaxBoots = 2147483647;

// Orders byte strings (and pairs of them) for the tables below: shorter
// first, then by contents. std::less on vectors of bytes would do, but GCC 12
// at -O3 reports a false -Wstringop-overread inside its memcmp.
struct BytesLess {
  bool operator()(const Bytes& a, const Bytes& b) const noexcept;
  bool operator()(const std::pair<Bytes, Bytes>& a, const std::pair<Bytes, Bytes>& b) const noexcept;
};

class Registry : public AuthPriv {
 public:
  Registry();
  int add_priv(std::unique_ptr<Priv> priv) override;
  bool has_priv(int id) const override;
  // The registered module's algorithm for a number, or nullptr (also for a
  // registered module whose algorithm the engine does not know).
  const PrivAlgorithm* priv(int id) const;
  // Authentication protocols are all built in.
  const AuthProtocol* auth(int id) const { return find_auth_protocol(id); }

 private:
  mutable std::mutex mu_;
  std::map<int, std::unique_ptr<Priv>> privs_;
};

// The keys one user needs for one engine.
struct UserKeys {
  Bytes user_name;
  const AuthProtocol* auth = nullptr;     // nullptr: no authentication
  const PrivAlgorithm* priv = nullptr;    // nullptr: no privacy
  crypto::SecretBytes auth_key;
  crypto::SecretBytes priv_key;
};

class Usm : public USM {
 public:
  explicit Usm(const OctetStr& own_engine_id) : own_engine_id_(own_engine_id) {}
  ~Usm() override;

  int add_usm_user(const OctetStr& user_name, const OctetStr& security_name, long auth_protocol, long priv_protocol,
                   const OctetStr& auth_password, const OctetStr& priv_password) override;
  AuthPriv* get_auth_priv() override { return &registry_; }

  // Keys for the user with this security name at this engine, as needed for
  // `level`: SNMPv3_USM_OK, 1403 (level needs a protocol the user lacks) or
  // 1404 (unknown user, or keys that cannot be made).
  int keys_for(const OctetStr& security_name, const Bytes& engine_id, int level, UserKeys& out);
  // Same, found by the user name on the wire (for incoming messages).
  int keys_for_user_name(const Bytes& user_name, const Bytes& engine_id, int level, UserKeys& out);

  bool discovery() const { return discovery_; }
  void set_discovery(bool on) { discovery_ = on; }

  // ---- engine boots/time cache (RFC 3414 2.3, manager side)
  // Adds an entry with boots 0 and time 0 unless one exists.
  void add_engine_time(const Bytes& engine_id);
  // The boots and current time estimate to send; false when none is cached.
  bool engine_time(const Bytes& engine_id, std::uint32_t& boots, std::uint32_t& time);
  // The boots and time an unauthenticated discovery Report carried, taken as a
  // first estimate (as net-snmp does, so that the request after discovery is
  // in time and needs no second try) while nothing authenticated says
  // otherwise: the next authenticated message sets them whatever they are.
  void seed_engine_time(const Bytes& engine_id, std::uint32_t boots, std::uint32_t time);
  // RFC 3414 3.2 step 7b for an authenticated incoming message: false when it
  // lies outside the window; otherwise the cache is brought forward.
  bool check_and_update_time(const Bytes& engine_id, std::uint32_t boots, std::uint32_t time);

  // For tests: the clock the time cache reads.
  using Clock = std::chrono::steady_clock;

 private:
  struct User {
    Bytes user_name;
    OctetStr security_name;
    long auth = SNMP_AUTHPROTOCOL_NONE;
    long priv = SNMP_PRIVPROTOCOL_NONE;
    crypto::SecretBytes auth_pass;
    crypto::SecretBytes priv_pass;
  };
  struct TimeEntry {
    std::uint32_t boots = 0;
    std::uint32_t time = 0;           // engine time at `at`
    std::uint32_t latest_received = 0;
    Clock::time_point at;
    bool authenticated = true;  // false while only seeded by a discovery Report
  };

  int make_keys(const User& u, const Bytes& engine_id, int level, UserKeys& out);

  OctetStr own_engine_id_;
  Registry registry_;
  std::mutex mu_;
  std::map<Bytes, User, BytesLess> users_;  // by user name
  std::map<std::pair<Bytes, Bytes>, std::shared_ptr<const UserKeys>, BytesLess> keys_;  // (engine ID, user name)
  std::map<Bytes, TimeEntry, BytesLess> times_;
  bool discovery_ = true;
};

}  // namespace snmp::usm
