#include "keys.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <list>
#include <map>
#include <mutex>
#include <tuple>

#include "auth.h"
#include "priv.h"
#include "snmp/status.h"
#include "snmp/v3.h"

namespace snmp::usm {

namespace {
constexpr std::size_t kExpansionBytes = 1048576;  // RFC 3414 A.2.1: one megabyte

// The localised keys made in this process, so that a pass phrase is hashed
// into a key once per protocol and device, however many runs and v3MPs use
// it. A cache shared by every thread (its mutex guards it), and the one
// process-wide state of the key code: an entry is keyed by the hash, a
// digest of the pass phrase (with a random salt drawn once, so the digest
// says nothing outside this process) and the engine ID, never by the pass
// phrase itself. At most kEntries keys are kept; the least recently used one
// goes first, and every key is wiped as it goes.
class KeyCache {
 public:
  static KeyCache& instance() {
    static KeyCache cache;
    return cache;
  }

  using Digest = std::array<std::uint8_t, 32>;

  // False when no digest could be made (the key is then derived, not cached).
  bool digest_of(crypto::ByteView password, Digest& out) const {
    crypto::SecretBytes d;
    if (!salted_ || !crypto::digest(crypto::Hash::sha256, {crypto::ByteView(salt_), password}, d) ||
        d.size() != out.size())
      return false;
    std::copy(d.data(), d.data() + d.size(), out.begin());
    return true;
  }

  bool find(crypto::Hash h, const Digest& digest, crypto::ByteView engine_id, crypto::SecretBytes& kul) {
    std::lock_guard lock(mutex_);
    const auto it = index_.find(Key{h, digest, Engine(engine_id.begin(), engine_id.end())});
    if (it == index_.end()) return false;
    entries_.splice(entries_.begin(), entries_, it->second);  // now the most recently used
    kul = it->second->kul;
    return true;
  }

  void put(crypto::Hash h, const Digest& digest, crypto::ByteView engine_id, const crypto::SecretBytes& kul) {
    std::lock_guard lock(mutex_);
    Key key{h, digest, Engine(engine_id.begin(), engine_id.end())};
    if (index_.count(key) != 0) return;
    entries_.push_front(Entry{key, kul});
    index_.emplace(std::move(key), entries_.begin());
    if (entries_.size() > kEntries) {
      index_.erase(entries_.back().key);
      entries_.pop_back();  // its key wipes itself
    }
  }

  void count_derivation() { derivations_.fetch_add(1, std::memory_order_relaxed); }
  std::uint64_t derivations() const { return derivations_.load(std::memory_order_relaxed); }

 private:
  static constexpr std::size_t kEntries = 256;
  using Engine = std::vector<std::uint8_t>;
  struct Key {
    crypto::Hash hash;
    Digest digest;
    Engine engine;
    bool operator<(const Key& o) const { return std::tie(hash, digest, engine) < std::tie(o.hash, o.digest, o.engine); }
  };
  struct Entry {
    Key key;
    crypto::SecretBytes kul;
  };

  KeyCache() : salted_(crypto::random_bytes(salt_.data(), salt_.size())) {}

  std::array<std::uint8_t, 32> salt_{};
  const bool salted_;
  std::mutex mutex_;
  std::list<Entry> entries_;  // the most recently used first
  std::map<Key, std::list<Entry>::iterator> index_;
  std::atomic<std::uint64_t> derivations_{0};
};

}  // namespace

bool password_to_key(crypto::Hash h, crypto::ByteView password, crypto::SecretBytes& ku) {
  if (password.empty()) return false;
  KeyCache::instance().count_derivation();
  return crypto::digest_repeated(h, password, kExpansionBytes, ku);
}

bool localize_key(crypto::Hash h, crypto::ByteView ku, crypto::ByteView engine_id, crypto::SecretBytes& kul) {
  return crypto::digest(h, {ku, engine_id, ku}, kul);
}

bool localized_key(crypto::Hash h, crypto::ByteView password, crypto::ByteView engine_id,
                   crypto::SecretBytes& kul) {
  if (password.empty()) return false;
  KeyCache& cache = KeyCache::instance();
  KeyCache::Digest digest{};
  const bool cacheable = cache.digest_of(password, digest);
  if (cacheable && cache.find(h, digest, engine_id, kul)) return true;
  crypto::SecretBytes ku;
  if (!password_to_key(h, password, ku) || !localize_key(h, ku.view(), engine_id, kul)) return false;
  if (cacheable) cache.put(h, digest, engine_id, kul);
  return true;
}

bool fit_priv_key(crypto::Hash h, KeyExtension ext, const crypto::SecretBytes& kul, std::size_t need,
                  crypto::ByteView engine_id, crypto::SecretBytes& out) {
  // Working on a copy leaves kul intact and lets out be the same object as kul; out is assigned
  // only on success.
  crypto::SecretBytes key = kul;
  if (key.empty()) return false;
  if (key.size() < need) {
    switch (ext) {
      case KeyExtension::none:
        return false;
      case KeyExtension::hash_append:
        while (key.size() < need) {
          crypto::SecretBytes piece;
          if (!crypto::digest(h, {key.view()}, piece)) return false;
          key.append(piece.view());
        }
        break;
      case KeyExtension::triple_des: {
        // Each round runs the whole pass-phrase-to-key and localisation on the
        // piece appended last, as if that piece were a pass phrase.
        crypto::SecretBytes piece = kul;
        // With 20-byte pieces and need at 32, one round gives 40 bytes and truncate drops the last
        // 8.
        while (key.size() < need) {
          crypto::SecretBytes next;
          if (!localized_key(h, piece.view(), engine_id, next)) return false;
          key.append(next.view());
          piece = std::move(next);
        }
        break;
      }
    }
  }
  key.truncate(need);
  out = std::move(key);
  return true;
}

bool key_change(crypto::Hash h, crypto::ByteView old_key, crypto::ByteView new_key, crypto::ByteView random,
                std::vector<std::uint8_t>& value) {
  const std::size_t n = new_key.size();
  if (n == 0 || old_key.size() != n || random.size() != n) return false;
  value.assign(random.begin(), random.end());
  value.resize(2 * n);
  // temp = H(temp || random) for each piece of the delta, starting from the
  // old key; each piece is the digest XOR the new key's bytes at its place.
  crypto::SecretBytes temp(old_key);
  for (std::size_t at = 0; at < n;) {
    crypto::SecretBytes next;
    if (!crypto::digest(h, {temp.view(), random}, next) || next.empty()) return false;
    for (std::size_t i = 0; i < next.size() && at < n; ++i, ++at)
      value[n + at] = static_cast<std::uint8_t>(next[i] ^ new_key[at]);
    temp = std::move(next);
  }
  return true;
}

}  // namespace snmp::usm

namespace snmp {

int make_key_change(long auth_protocol, long priv_protocol, const OctetStr& old_password,
                    const OctetStr& new_password, const OctetStr& engine_id, OctetStr& value) {
  const usm::AuthProtocol* auth = usm::find_auth_protocol(static_cast<int>(auth_protocol));
  if (auth == nullptr) return SNMPv3_USM_UNSUPPORTED_AUTHPROTOCOL;
  const PrivAlgorithm* priv = nullptr;
  if (priv_protocol != SNMP_PRIVPROTOCOL_NONE) {
    priv = usm::find_priv_algorithm(static_cast<int>(priv_protocol));
    if (priv == nullptr) return SNMPv3_USM_UNSUPPORTED_PRIVPROTOCOL;
  }
  const crypto::ByteView id(engine_id.data(), engine_id.len());
  // The key each pass phrase makes, as the protocol uses it.
  const auto key_of = [&](const OctetStr& password, crypto::SecretBytes& key) {
    crypto::SecretBytes kul;
    if (!usm::localized_key(auth->hash, crypto::ByteView(password.data(), password.len()), id, kul)) return false;
    if (priv == nullptr) {
      key = std::move(kul);
      return true;
    }
    return usm::make_priv_key(*priv, auth->hash, kul, id, key);
  };
  crypto::SecretBytes old_key, new_key;
  if (!key_of(old_password, old_key) || !key_of(new_password, new_key)) return SNMPv3_USM_ERROR;
  crypto::SecretBytes random(new_key.size());
  std::vector<std::uint8_t> bytes;
  if (!crypto::random_bytes(random.data(), random.size()) ||
      !usm::key_change(auth->hash, old_key.view(), new_key.view(), random.view(), bytes))
    return SNMPv3_USM_ERROR;
  value = OctetStr(bytes.data(), bytes.size());
  return SNMPv3_USM_OK;
}

std::uint64_t key_derivation_count() { return usm::KeyCache::instance().derivations(); }

}  // namespace snmp
