// The receiving side of SNMPv3 (RFC 3412 7.2, RFC 3414 3.2) for
// notifications, and the dispatch of every datagram by its version.
//
// Informs name this receiver's engine ID: it is their authoritative engine,
// checks their time against its own boots and time and answers a discovery
// probe or a refused inform with a Report (RFC 3414 3.2, RFC 3412 7.1 step 3).
// Traps name the sender's engine ID: their keys are localised to it, and
// their time is held against what that engine said before (RFC 3414 3.2 7b).
#include <algorithm>
#include <iterator>
#include <map>
#include <utility>

#include "auth.h"
#include "crypto.h"
#include "keys.h"
#include "message.h"
#include "mpv3.h"
#include "notification_codec.h"
#include "priv.h"
#include "snmp/notification.h"
#include "snmp/status.h"
#include "snmp/v3.h"
#include "usm.h"

namespace snmp {

namespace {

using Bytes = std::vector<std::uint8_t>;
using View = std::span<const std::uint8_t>;

// RFC 3414 5: the usmStats counters, and their Report OIDs (instance .0).
enum UsmStat { kUnsupportedSecLevels = 1, kNotInTimeWindows, kUnknownUserNames, kUnknownEngineIds, kWrongDigests,
               kDecryptionErrors, kUsmStatCount };

Oid usm_stat_oid(int stat) {
  return Oid(std::vector<std::uint32_t>{1, 3, 6, 1, 6, 3, 15, 1, 1, static_cast<std::uint32_t>(stat), 0});
}

// A Report whose request cannot be read (it was encrypted) carries this id
// (RFC 3412 7.1 step 3).
constexpr std::int32_t kUnknownRequestId = 2147483647;
// The largest UDP payload over IPv4: no answer is built longer.
constexpr std::size_t kMaxReply = 65507;
// Keys and times kept for the engines traps come from; more engines than
// this and the oldest entries make room (a new entry costs one key
// localisation, and only an authenticated message makes one).
constexpr std::size_t kMaxRemoteEngines = 4096;


int level_of(std::uint8_t flags) {
  if ((flags & mpv3::kFlagPriv) != 0) return SNMP_SECURITY_LEVEL_AUTH_PRIV;
  if ((flags & mpv3::kFlagAuth) != 0) return SNMP_SECURITY_LEVEL_AUTH_NOPRIV;
  return SNMP_SECURITY_LEVEL_NOAUTH_NOPRIV;
}

struct User {
  Bytes name;
  const usm::AuthProtocol* auth = nullptr;  // nullptr: no authentication
  const PrivAlgorithm* priv = nullptr;      // nullptr: no privacy
  crypto::SecretBytes auth_ku;              // pass phrases to keys, before localisation
  crypto::SecretBytes priv_ku;
  usm::UserKeys own;                        // localised to this receiver's engine

  int level() const {
    if (auth == nullptr) return SNMP_SECURITY_LEVEL_NOAUTH_NOPRIV;
    return priv == nullptr ? SNMP_SECURITY_LEVEL_AUTH_NOPRIV : SNMP_SECURITY_LEVEL_AUTH_PRIV;
  }
};

// Localises the user's keys to an engine: the authentication key always, the
// privacy key with `with_priv`.
bool localise(const User& u, View engine_id, bool with_priv, usm::UserKeys& k) {
  k.user_name = u.name;
  k.auth = u.auth;
  k.priv = nullptr;
  if (u.auth == nullptr) return true;
  if (!usm::localize_key(u.auth->hash, u.auth_ku.view(), engine_id, k.auth_key)) return false;
  if (!with_priv || u.priv == nullptr) return true;
  crypto::SecretBytes kul;
  if (!usm::localize_key(u.auth->hash, u.priv_ku.view(), engine_id, kul) ||
      !usm::make_priv_key(*u.priv, u.auth->hash, kul, engine_id, k.priv_key))
    return false;
  k.priv = u.priv;
  return true;
}

// Drops an arbitrary entry when a table is full, so that hostile senders can
// never grow it past its bound.
template <typename Map>
void make_room(Map& m) {
  if (m.size() >= kMaxRemoteEngines) m.erase(m.begin());
}

}  // namespace

struct NotificationEngine::Impl {
  Bytes engine_id;
  std::uint32_t boots = 0;
  Clock clock;
  std::chrono::steady_clock::time_point start;
  std::map<Bytes, User, usm::BytesLess> users;
  // Keys of (engine ID, user name) for traps from other engines.
  std::map<std::pair<Bytes, Bytes>, usm::UserKeys, usm::BytesLess> remote_keys;
  struct Time {
    std::uint32_t boots = 0;
    std::uint32_t time = 0;  // the engine's time at `at`
    std::uint32_t latest = 0;
    std::chrono::steady_clock::time_point at;
  };
  std::map<Bytes, Time, usm::BytesLess> remote_times;
  std::uint32_t stats[kUsmStatCount] = {};
  std::uint64_t salt = 0;
  std::vector<OctetStr> communities;  // accepted (wiped when they go); empty: every one

  std::uint32_t now_seconds() const {
    const auto elapsed = std::chrono::duration_cast<std::chrono::seconds>(clock() - start).count();
    return static_cast<std::uint32_t>(std::clamp<std::int64_t>(elapsed, 0, usm::kMaxBoots));
  }

  // RFC 3414 3.2 7a: the window of the authoritative engine.
  bool in_own_window(std::uint32_t msg_boots, std::uint32_t msg_time) const {
    const std::int64_t diff = static_cast<std::int64_t>(msg_time) - static_cast<std::int64_t>(now_seconds());
    return boots != usm::kMaxBoots && msg_boots == boots && diff <= usm::kTimeWindow && -diff <= usm::kTimeWindow;
  }

  // RFC 3414 3.2 7b: the window of a remote engine as its earlier
  // authenticated messages told it; the first one sets it.
  bool in_remote_window(const Bytes& engine, std::uint32_t msg_boots, std::uint32_t msg_time) {
    const auto now = clock();
    auto it = remote_times.find(engine);
    if (it == remote_times.end()) {
      make_room(remote_times);
      remote_times[engine] = Time{msg_boots, msg_time, msg_time, now};
      return msg_boots != usm::kMaxBoots;
    }
    Time& t = it->second;
    const auto elapsed = std::chrono::duration_cast<std::chrono::seconds>(now - t.at).count();
    const std::int64_t estimate = static_cast<std::int64_t>(t.time) + std::max<std::int64_t>(elapsed, 0);
    if (t.boots == usm::kMaxBoots || msg_boots < t.boots) return false;
    if (msg_boots == t.boots && estimate > static_cast<std::int64_t>(msg_time) + usm::kTimeWindow) return false;
    if (msg_boots > t.boots || msg_time > t.latest) t = Time{msg_boots, msg_time, msg_time, now};
    return true;
  }

  // A Report from this engine (RFC 3412 7.1 step 3) with one usmStats counter.
  Bytes report(const mpv3::Parsed& m, int stat, int level, const usm::UserKeys* keys, std::int32_t request_id,
               const Bytes& context_name) {
    Pdu pdu;
    pdu.set_type(sNMP_PDU_REPORT);
    pdu.set_request_id(request_id);
    Vb counter(usm_stat_oid(stat));
    counter.set_uint32(sNMP_SYNTAX::CNTR32, stats[stat]);
    pdu += counter;
    return encode(m, level, keys, pdu, context_name);
  }

  // A message from this engine in answer to `m`. A Report names this engine
  // as its context engine; a Response repeats the request's context.
  Bytes encode(const mpv3::Parsed& m, int level, const usm::UserKeys* keys, const Pdu& pdu,
               const Bytes& context_name, const Bytes* context_engine_id = nullptr) {
    mpv3::Outgoing out;
    out.msg_id = m.msg_id;
    out.reportable = false;
    out.level = level;
    out.engine_id = engine_id;
    out.boots = boots;
    out.time = now_seconds();
    out.user_name.assign(m.user_name.begin(), m.user_name.end());
    out.context_engine_id = context_engine_id != nullptr ? *context_engine_id : engine_id;
    out.context_name = context_name;
    out.pdu = &pdu;
    out.null_values = false;
    out.keys = keys;
    out.salt = salt++;
    out.max_size = std::min<std::size_t>(static_cast<std::size_t>(m.max_size), kMaxReply);
    Bytes bytes;
    if (mpv3::encode(out, bytes) != 0) return {};
    return bytes;
  }

  Result receive_v3(View datagram);
};

namespace {

// The request id of a plaintext scoped PDU, for a Report about it.
std::int32_t request_id_of(View scoped, bool padded) {
  mpv3::Scoped s;
  if (mpv3::parse_scoped(scoped, padded, s) != ber::Error::none) return kUnknownRequestId;
  return s.pdu.get_request_id();
}

NotificationEngine::Result refused(Refusal why, Bytes reply = {}) {
  NotificationEngine::Result r;
  r.outcome = NotificationEngine::Outcome::refused;
  r.refusal = why;
  r.reply = std::move(reply);
  return r;
}

}  // namespace

NotificationEngine::Result NotificationEngine::Impl::receive_v3(View datagram) {
  mpv3::Parsed m;
  if (mpv3::parse(datagram, m) != ber::Error::none) {
    Result r = refused(Refusal::undecodable);
    r.version = 3;
    return r;
  }
  // What the operator may see of a refused message: the user name it names.
  const auto refuse = [&m](Refusal why, Bytes reply = {}) {
    Result r = refused(why, std::move(reply));
    r.version = 3;
    r.user_name.assign(m.user_name.begin(), m.user_name.end());
    return r;
  };
  const int level = level_of(m.flags);
  const bool reportable = (m.flags & mpv3::kFlagReportable) != 0;
  // RFC 3412 7.2 steps 4 and 5: USM only; privacy needs authentication.
  if (m.security_model != mpv3::kSecurityModelUsm) return refuse(Refusal::undecodable);
  if ((m.flags & mpv3::kFlagPriv) != 0 && (m.flags & mpv3::kFlagAuth) == 0) return refuse(Refusal::undecodable);
  if ((level == SNMP_SECURITY_LEVEL_AUTH_PRIV) != m.encrypted) return refuse(Refusal::undecodable);
  const Bytes msg_engine(m.engine_id.begin(), m.engine_id.end());
  const Bytes no_context;
  // The request id a Report repeats, where the request is in the clear.
  const std::int32_t plain_id = m.encrypted ? kUnknownRequestId : request_id_of(m.msg_data, false);

  // RFC 3414 3.2 step 3. A message that asks for a report is a request to
  // this engine (an inform, or a discovery probe): another engine ID is
  // unknown here. One that does not is a trap from its own engine.
  const bool ours = msg_engine == engine_id;
  if (!ours && (reportable || msg_engine.empty())) {
    ++stats[kUnknownEngineIds];
    Bytes reply;
    if (reportable) reply = report(m, kUnknownEngineIds, SNMP_SECURITY_LEVEL_NOAUTH_NOPRIV, nullptr, plain_id, no_context);
    if (msg_engine.empty() && reportable) {
      Result r;
      r.outcome = Outcome::discovery;
      r.refusal = Refusal::none;
      r.reply = std::move(reply);
      return r;
    }
    return refuse(Refusal::unknown_engine_id, std::move(reply));
  }
  // Step 4: the user.
  auto user_it = users.find(Bytes(m.user_name.begin(), m.user_name.end()));
  if (user_it == users.end()) {
    ++stats[kUnknownUserNames];
    return refuse(Refusal::unknown_user,
                   reportable ? report(m, kUnknownUserNames, SNMP_SECURITY_LEVEL_NOAUTH_NOPRIV, nullptr, plain_id,
                                       no_context)
                              : Bytes());
  }
  const User& user = user_it->second;
  // Step 5, held to the user's own level: a user with keys is never taken
  // without them, so nobody can send in its name unauthenticated.
  if (level != user.level()) {
    ++stats[kUnsupportedSecLevels];
    return refuse(Refusal::unsupported_level,
                   reportable ? report(m, kUnsupportedSecLevels, SNMP_SECURITY_LEVEL_NOAUTH_NOPRIV, nullptr,
                                       plain_id, no_context)
                              : Bytes());
  }

  usm::UserKeys keys;
  const auto cache_key = std::make_pair(msg_engine, user.name);
  bool cached = false;
  if (ours) {
    keys = user.own;
  } else if (auto it = remote_keys.find(cache_key); it != remote_keys.end()) {
    keys = it->second;
    cached = true;
  } else if (!localise(user, msg_engine, false, keys)) {
    ++stats[kWrongDigests];
    return refuse(Refusal::wrong_digest);
  }

  if (level >= SNMP_SECURITY_LEVEL_AUTH_NOPRIV) {
    // Step 6: the digest over the message with its field zeroed.
    Bytes copy(datagram.begin(), datagram.end());
    std::fill_n(copy.begin() + static_cast<std::ptrdiff_t>(m.auth_params_offset), m.auth_params.size(), 0);
    if (!usm::auth_verify(*keys.auth, keys.auth_key.view(), copy, m.auth_params)) {
      ++stats[kWrongDigests];
      return refuse(Refusal::wrong_digest,
                     reportable ? report(m, kWrongDigests, SNMP_SECURITY_LEVEL_NOAUTH_NOPRIV, nullptr, plain_id,
                                         no_context)
                                : Bytes());
    }
    // Only now, authenticated, may the engine's keys take room in the cache.
    if (!ours && !cached) {
      if (level == SNMP_SECURITY_LEVEL_AUTH_PRIV && !localise(user, msg_engine, true, keys)) {
        ++stats[kDecryptionErrors];
        return refuse(Refusal::decryption_error);
      }
      make_room(remote_keys);
      remote_keys[cache_key] = keys;
    }
  }

  Bytes plain;
  View scoped = m.msg_data;
  std::int32_t decrypted_status = SNMPv3_USM_OK;
  if (level == SNMP_SECURITY_LEVEL_AUTH_PRIV) {
    decrypted_status = keys.priv == nullptr ? SNMPv3_USM_DECRYPTION_ERROR
                                            : usm::priv_decrypt(*keys.priv, keys.priv_key, m.boots, m.time,
                                                                m.priv_params, m.msg_data, plain);
    scoped = plain;
  }

  // Step 7: the time window, for authenticated messages.
  if (level >= SNMP_SECURITY_LEVEL_AUTH_NOPRIV) {
    const bool in_window = ours ? in_own_window(m.boots, m.time) : in_remote_window(msg_engine, m.boots, m.time);
    if (!in_window) {
      ++stats[kNotInTimeWindows];
      // Authenticated, so that the sender may trust the boots and time it
      // carries and try again with them (RFC 3414 3.2 7a, 4).
      Bytes reply;
      if (reportable && ours) {
        const std::int32_t id = decrypted_status == SNMPv3_USM_OK
                                    ? request_id_of(scoped, level == SNMP_SECURITY_LEVEL_AUTH_PRIV)
                                    : kUnknownRequestId;
        reply = report(m, kNotInTimeWindows, SNMP_SECURITY_LEVEL_AUTH_NOPRIV, &keys, id, no_context);
      }
      return refuse(Refusal::not_in_time_window, std::move(reply));
    }
  }

  // Step 8: privacy.
  if (decrypted_status != SNMPv3_USM_OK) {
    ++stats[kDecryptionErrors];
    return refuse(Refusal::decryption_error,
                   reportable ? report(m, kDecryptionErrors, SNMP_SECURITY_LEVEL_NOAUTH_NOPRIV, nullptr,
                                       kUnknownRequestId, no_context)
                              : Bytes());
  }
  mpv3::Scoped s;
  if (mpv3::parse_scoped(scoped, level == SNMP_SECURITY_LEVEL_AUTH_PRIV, s) != ber::Error::none)
    return refuse(Refusal::undecodable);
  const unsigned short type = s.pdu.get_type();
  // An inform is for its authoritative engine, this one; a trap may come from
  // either side.
  if (type != sNMP_PDU_TRAP && !(type == sNMP_PDU_INFORM && ours)) {
    return refuse(type == sNMP_PDU_INFORM ? Refusal::unknown_engine_id : Refusal::not_notification);
  }

  Result r;
  r.outcome = Outcome::notification;
  r.refusal = Refusal::none;
  Notification& n = r.notification;
  n.version = 3;
  n.kind = type == sNMP_PDU_INFORM ? NotificationKind::inform : NotificationKind::trap;
  n.security_level = level;
  n.user.assign(user.name.begin(), user.name.end());
  n.engine_id = msg_engine;
  n.context_name = s.context_name;
  n.request_id = s.pdu.get_request_id();
  n.msg_id = m.msg_id;
  if (n.kind == NotificationKind::inform) {
    // RFC 3416 4.2.7, under the same security as the inform (RFC 3412 7.1).
    r.reply = encode(m, level, &keys, detail::inform_response(s.pdu), s.context_name, &s.context_engine_id);
    if (r.reply.empty())
      r.reply = encode(m, level, &keys, detail::too_big_response(n.request_id), s.context_name,
                       &s.context_engine_id);
  }
  n.vbs = s.pdu.vbs();
  n.trap_oid = detail::find_trap_oid(n.vbs);
  return r;
}

NotificationEngine::NotificationEngine(std::vector<std::uint8_t> engine_id, std::uint32_t boots, Clock clock)
    : impl_(std::make_unique<Impl>()) {
  impl_->engine_id = std::move(engine_id);
  impl_->boots = std::min(boots, usm::kMaxBoots);
  impl_->clock = clock ? std::move(clock) : Clock([] { return std::chrono::steady_clock::now(); });
  impl_->start = impl_->clock();
  // The salt counter starts at a random value (RFC 3826 3.1.2.1, RFC 3414 8.1.1.1).
  std::uint8_t start[8] = {};
  if (crypto::random_bytes(start, sizeof start)) {
    for (std::uint8_t b : start) impl_->salt = (impl_->salt << 8) | b;
  }
}

NotificationEngine::~NotificationEngine() = default;

int NotificationEngine::add_user(const NotificationUser& user) {
  User u;
  u.name = user.name.bytes();
  if (u.name.size() > usm::kMaxUserName || impl_->users.count(u.name) != 0) return SNMPv3_USM_ERROR;
  if (user.auth_protocol != SNMP_AUTHPROTOCOL_NONE) {
    u.auth = usm::find_auth_protocol(user.auth_protocol);
    if (u.auth == nullptr) return SNMPv3_USM_UNSUPPORTED_AUTHPROTOCOL;
    if (!usm::password_to_key(u.auth->hash, View(user.auth_password.data(), user.auth_password.len()), u.auth_ku))
      return SNMPv3_USM_ERROR;
  }
  if (user.priv_protocol != SNMP_PRIVPROTOCOL_NONE) {
    u.priv = usm::find_priv_algorithm(user.priv_protocol);
    if (u.auth == nullptr || u.priv == nullptr || !crypto::cipher_available(u.priv->cipher))
      return SNMPv3_USM_UNSUPPORTED_PRIVPROTOCOL;
    if (!usm::password_to_key(u.auth->hash, View(user.priv_password.data(), user.priv_password.len()), u.priv_ku))
      return SNMPv3_USM_ERROR;
  }
  if (!localise(u, impl_->engine_id, true, u.own)) return SNMPv3_USM_ERROR;
  impl_->users.emplace(u.name, std::move(u));
  return SNMPv3_USM_OK;
}

NotificationEngine::Result NotificationEngine::receive(std::span<const std::uint8_t> datagram) {
  // The version decides the path: 0 and 1 community-based, 3 SNMPv3.
  ber::Reader top(datagram);
  ber::Reader msg;
  std::int32_t version = -1;
  if (!top.read_sequence(msg) || !msg.read_int32(version)) return refused(Refusal::undecodable);
  if (version == 3) return impl_->receive_v3(datagram);
  if (version != detail::kWireVersion1 && version != detail::kWireVersion2c) return refused(Refusal::undecodable);
  Result r;
  detail::CommunityResult c = detail::receive_community(datagram, r.notification);
  if (!c.notification) {
    Result no = refused(c.readable ? Refusal::not_notification : Refusal::undecodable);
    no.version = version;
    return no;
  }
  if (!impl_->communities.empty()) {
    // Compared in full whatever the bytes, so that the time taken tells nothing.
    bool known = false;
    for (const OctetStr& accepted : impl_->communities) {
      if (accepted.len() != c.community.size()) continue;
      unsigned char differ = 0;
      for (std::size_t i = 0; i < accepted.len(); ++i) differ |= static_cast<unsigned char>(accepted.data()[i] ^ c.community[i]);
      known = known || differ == 0;
    }
    if (!known) {
      Result no = refused(Refusal::unknown_community);
      no.version = version;
      return no;
    }
  }
  r.notification.community.clear();
  if (!c.community.empty()) {
    const auto first = static_cast<char>(c.community.front());
    r.notification.community.push_back(first > 0x20 && first < 0x7F ? first : '?');
  }
  r.notification.community += "*******";
  r.outcome = Outcome::notification;
  r.refusal = Refusal::none;
  r.reply = std::move(c.reply);
  return r;
}

void NotificationEngine::set_communities(std::vector<OctetStr> accepted) { impl_->communities = std::move(accepted); }

const std::vector<std::uint8_t>& NotificationEngine::engine_id() const { return impl_->engine_id; }
std::uint32_t NotificationEngine::engine_boots() const { return impl_->boots; }
std::uint32_t NotificationEngine::engine_time() const { return impl_->now_seconds(); }

}  // namespace snmp
