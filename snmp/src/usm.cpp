/*
 * Turns users' pass phrases into keys bound to one engine, and judges by an engine's boots and
 * time whether a message is timely. Registry holds the privacy modules by id; make_keys takes its
 * algorithms from there and keeps each result under engine id and user name, so the derivation is
 * not repeated for every message. The two key lookups hold mu_ across make_keys, and the time
 * methods guard their table with the same lock. Times start as an added or seeded entry, or at
 * first contact when discovery_ is set, and then advance with accepted messages.
 */
#include "usm.h"

#include <algorithm>
#include <cstring>

#include "keys.h"
#include "snmp/status.h"

namespace snmp::usm {

namespace {

// The engine's own privacy modules.
class BuiltinPriv : public Priv {
 public:
  explicit BuiltinPriv(const PrivAlgorithm* a) : a_(a) {}
  int get_id() const override { return a_->id; }
  const char* get_id_string() const override { return a_->name; }
  const PrivAlgorithm* algorithm() const override { return a_; }

 private:
  const PrivAlgorithm* a_;
};

Bytes bytes_of(const OctetStr& s) { return Bytes(s.data(), s.data() + s.len()); }

}  // namespace

// Orders by length first, then content, so {2} comes before {1, 0}. Two empty values are equal and
// never reach memcmp, as their data() may be null.
bool BytesLess::operator()(const Bytes& a, const Bytes& b) const noexcept {
  if (a.size() != b.size()) return a.size() < b.size();
  return !a.empty() && std::memcmp(a.data(), b.data(), a.size()) < 0;
}

// The second members count only when neither first member is less than the other.
bool BytesLess::operator()(const std::pair<Bytes, Bytes>& a, const std::pair<Bytes, Bytes>& b) const noexcept {
  if ((*this)(a.first, b.first)) return true;
  if ((*this)(b.first, a.first)) return false;
  return (*this)(a.second, b.second);
}

// ---------------------------------------------------------------- Registry

Registry::Registry() {
  // DES, triple-DES, AES-128 and the plain AES-192/256; IDEA only where the
  // crypto library has it. The key-extended AES modules are the caller's to add.
  // Whether DES and IDEA are there is asked only when one of them is wanted,
  // so that a run without them never loads the crypto library's legacy part.
  for (int id : {SNMP_PRIVPROTOCOL_DES, SNMP_PRIVPROTOCOL_3DESEDE, SNMP_PRIVPROTOCOL_AES128, SNMP_PRIVPROTOCOL_IDEA,
                 SNMP_PRIVPROTOCOL_AES192, SNMP_PRIVPROTOCOL_AES256}) {
    const PrivAlgorithm* a = find_priv_algorithm(id);
    // A cipher of the legacy provider is entered untested, so an entry in privs_ does not prove
    // that it can be used: has_priv and priv ask again at each call.
    if (a != nullptr && (crypto::cipher_in_legacy_provider(a->cipher) || crypto::cipher_available(a->cipher))) {
      privs_[id] = std::make_unique<BuiltinPriv>(a);
    }
  }
}

// Takes ownership and replaces a module of the same id. A null module or a negative id gives -1.
int Registry::add_priv(std::unique_ptr<Priv> priv) {
  if (!priv || priv->get_id() < 0) return -1;
  std::lock_guard lock(mu_);
  const int id = priv->get_id();
  privs_[id] = std::move(priv);
  return SNMPv3_USM_OK;
}

bool Registry::has_priv(int id) const {
  std::lock_guard lock(mu_);
  auto it = privs_.find(id);
  if (it == privs_.end()) return false;
  // A module without an algorithm counts as present here, though priv() answers nullptr for it and
  // make_keys then fails.
  const PrivAlgorithm* a = it->second->algorithm();
  return a == nullptr || crypto::cipher_available(a->cipher);
}

const PrivAlgorithm* Registry::priv(int id) const {
  std::lock_guard lock(mu_);
  auto it = privs_.find(id);
  if (it == privs_.end()) return nullptr;
  const PrivAlgorithm* a = it->second->algorithm();
  if (a == nullptr || !crypto::cipher_available(a->cipher)) return nullptr;
  return a;
}

// ---------------------------------------------------------------- users and keys

Usm::~Usm() = default;  // users' pass phrases and keys wipe themselves

int Usm::add_usm_user(const OctetStr& user_name, const OctetStr& security_name, long auth_protocol,
                      long priv_protocol, const OctetStr& auth_password, const OctetStr& priv_password) {
  User u;
  u.user_name = bytes_of(user_name);
  u.security_name = security_name;
  u.auth = auth_protocol;
  u.priv = priv_protocol;
  u.auth_pass = crypto::SecretBytes(auth_password.data(), auth_password.len());
  u.priv_pass = crypto::SecretBytes(priv_password.data(), priv_password.len());
  const Bytes own = bytes_of(own_engine_id_);
  {
    // Keys of this name go for every engine, since they came from the earlier pass phrases.
    // Erasing them and storing the user under one lock keeps a request from caching old keys in
    // between.
    std::lock_guard lock(mu_);
    for (auto it = keys_.begin(); it != keys_.end();) {
      if (it->first.second == u.user_name)
        it = keys_.erase(it);
      else
        ++it;
    }
    users_[u.user_name] = std::move(u);
  }
  // The lock is released by now because keys_for_user_name takes it itself. A user without
  // authentication or privacy is turned down at this level with nothing cached; its keys are made
  // at first use.
  if (!own.empty()) {
    // Make the keys for our own engine now; a failure shows up at request time.
    UserKeys ignored;
    (void)keys_for_user_name(bytes_of(user_name), own, SNMP_SECURITY_LEVEL_AUTH_PRIV, ignored);
  }
  return SNMPv3_USM_OK;
}

// Call with mu_ held, as it reads and writes keys_. `out` is written only on success.
int Usm::make_keys(const User& u, const Bytes& engine_id, int level, UserKeys& out) {
  if (level >= SNMP_SECURITY_LEVEL_AUTH_NOPRIV && u.auth == SNMP_AUTHPROTOCOL_NONE)
    return SNMPv3_USM_UNSUPPORTED_SECURITY_LEVEL;
  if (level >= SNMP_SECURITY_LEVEL_AUTH_PRIV && u.priv == SNMP_PRIVPROTOCOL_NONE)
    return SNMPv3_USM_UNSUPPORTED_SECURITY_LEVEL;
  if (u.user_name.size() > kMaxUserName || engine_id.size() > kMaxEngineId) return SNMPv3_USM_ERROR;

  const auto cache_key = std::make_pair(engine_id, u.user_name);
  std::shared_ptr<const UserKeys> cached;
  {
    auto it = keys_.find(cache_key);
    if (it != keys_.end()) cached = it->second;
  }
  // An entry may come from a lower level: one made without authentication has a null auth, so a
  // later request with privacy builds it anew. An entry made with privacy serves every level.
  if (!cached || (level >= SNMP_SECURITY_LEVEL_AUTH_NOPRIV && cached->auth == nullptr) ||
      (level >= SNMP_SECURITY_LEVEL_AUTH_PRIV && cached->priv == nullptr)) {
    auto k = std::make_shared<UserKeys>();
    k->user_name = u.user_name;
    if (level >= SNMP_SECURITY_LEVEL_AUTH_NOPRIV) {
      k->auth = registry_.auth(static_cast<int>(u.auth));
      if (k->auth == nullptr) return SNMPv3_USM_UNKNOWN_SECURITY_NAME;
      if (!localized_key(k->auth->hash, u.auth_pass.view(), engine_id, k->auth_key))
        return SNMPv3_USM_UNKNOWN_SECURITY_NAME;
    }
    if (level >= SNMP_SECURITY_LEVEL_AUTH_PRIV) {
      k->priv = registry_.priv(static_cast<int>(u.priv));
      if (k->priv == nullptr) return SNMPv3_USM_UNKNOWN_SECURITY_NAME;
      // The privacy pass phrase is localized with the authentication hash, then fitted to the
      // cipher. k->auth is set here because this level also passes the test above.
      crypto::SecretBytes kul;
      if (!localized_key(k->auth->hash, u.priv_pass.view(), engine_id, kul) ||
          !make_priv_key(*k->priv, k->auth->hash, kul, engine_id, k->priv_key))
        return SNMPv3_USM_UNKNOWN_SECURITY_NAME;
    }
    // Stored only once complete; a failure above leaves the earlier entry as it was.
    keys_[cache_key] = k;
    cached = k;
  }
  out.user_name = cached->user_name;
  // The cached entry may hold more than was asked for: without privacy in `level`, priv is null
  // and priv_key empty.
  out.auth = level >= SNMP_SECURITY_LEVEL_AUTH_NOPRIV ? cached->auth : nullptr;
  out.priv = level >= SNMP_SECURITY_LEVEL_AUTH_PRIV ? cached->priv : nullptr;
  out.auth_key = out.auth ? cached->auth_key : crypto::SecretBytes();
  out.priv_key = out.priv ? cached->priv_key : crypto::SecretBytes();
  return SNMPv3_USM_OK;
}

int Usm::keys_for(const OctetStr& security_name, const Bytes& engine_id, int level, UserKeys& out) {
  std::lock_guard lock(mu_);
  // users_ is keyed by user name, so this is a search; if two users share a security name, the
  // first in map order decides, even when its keys fail.
  for (const auto& [name, u] : users_)
    if (u.security_name == security_name) return make_keys(u, engine_id, level, out);
  return SNMPv3_USM_UNKNOWN_SECURITY_NAME;
}

int Usm::keys_for_user_name(const Bytes& user_name, const Bytes& engine_id, int level, UserKeys& out) {
  std::lock_guard lock(mu_);
  auto it = users_.find(user_name);
  if (it == users_.end()) return SNMPv3_USM_UNKNOWN_SECURITY_NAME;
  return make_keys(it->second, engine_id, level, out);
}

// ---------------------------------------------------------------- time cache

void Usm::add_engine_time(const Bytes& engine_id) {
  std::lock_guard lock(mu_);
  // An engine already listed keeps its time.
  if (times_.count(engine_id) == 0) times_[engine_id] = TimeEntry{0, 0, 0, Clock::now()};
}

void Usm::seed_engine_time(const Bytes& engine_id, std::uint32_t boots, std::uint32_t time) {
  if (boots >= kMaxBoots || time > kMaxBoots) return;
  std::lock_guard lock(mu_);
  auto [it, added] = times_.try_emplace(engine_id, TimeEntry{0, 0, 0, Clock::now()});
  TimeEntry& e = it->second;
  // Never over what an authenticated message has set.
  if (!added && e.authenticated && (e.boots != 0 || e.time != 0 || e.latest_received != 0)) return;
  // engine_time can use this estimate at once, while the unauthenticated mark lets the first
  // authenticated message replace it whatever its values.
  e = TimeEntry{boots, time, 0, Clock::now(), false};
}

bool Usm::engine_time(const Bytes& engine_id, std::uint32_t& boots, std::uint32_t& time) {
  std::lock_guard lock(mu_);
  auto it = times_.find(engine_id);
  if (it == times_.end()) return false;
  const auto elapsed = std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - it->second.at).count();
  boots = it->second.boots;
  // Stored time plus whole seconds since: 1000 stored 25.7 seconds ago gives 1025. The sum is 64
  // bits wide so that it reaches the cap instead of wrapping.
  const std::uint64_t t = static_cast<std::uint64_t>(it->second.time) + static_cast<std::uint64_t>(elapsed);
  time = static_cast<std::uint32_t>(std::min<std::uint64_t>(t, kMaxBoots));
  return true;
}

// Pass only values from a message already authenticated, since they are recorded as such.
bool Usm::check_and_update_time(const Bytes& engine_id, std::uint32_t boots, std::uint32_t time) {
  if (engine_id.empty()) return false;
  std::lock_guard lock(mu_);
  auto it = times_.find(engine_id);
  if (it == times_.end()) {
    if (!discovery_) return false;
    it = times_.emplace(engine_id, TimeEntry{0, 0, 0, Clock::now()}).first;
  }
  TimeEntry& e = it->second;
  if (!e.authenticated) {
    // An estimate from an unauthenticated Report: what the engine says, authenticated, holds.
    e = TimeEntry{boots, time, time, Clock::now(), true};
    // Boots at the maximum are recorded but refused, and the test below then refuses every later
    // message too.
    return boots != kMaxBoots;
  }
  const auto elapsed = std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - e.at).count();
  const std::uint64_t estimate = static_cast<std::uint64_t>(e.time) + static_cast<std::uint64_t>(elapsed);
  if (e.boots == kMaxBoots || boots < e.boots) return false;
  // With 1000 stored 200 seconds ago the estimate is 1200, and times down to 1200 - kTimeWindow
  // pass. Adding the window to `time` avoids an unsigned subtraction below zero.
  if (boots == e.boots && estimate > static_cast<std::uint64_t>(time) + kTimeWindow) return false;
  // The clock only moves forward: after 1210, a late 1205 within the window is accepted but
  // changes nothing, so it cannot set the estimate back.
  if (boots > e.boots || (boots == e.boots && time > e.latest_received)) {
    e.boots = boots;
    e.time = time;
    e.latest_received = time;
    e.at = Clock::now();
  }
  return true;
}

}  // namespace snmp::usm
