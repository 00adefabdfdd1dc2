// The SNMPv3 request path: engine-ID discovery (RFC 3414 4), the report
// phases that hide discovery and time synchronisation from the caller, and
// matching an answer to its request (RFC 3412 7.2).
#include <algorithm>
#include <iterator>
#include <optional>

#include "attempt.h"
#include "mpv3.h"
#include "snmp/cancel.h"
#include "snmp/status.h"
#include "v3mp_impl.h"

namespace snmp::detail {

namespace {

using usm::Bytes;

// RFC 3414 5: usmStatsNotInTimeWindows and usmStatsUnknownEngineIDs.
const Oid kNotInTimeWindows("1.3.6.1.6.3.15.1.1.2.0");
const Oid kUnknownEngineIds("1.3.6.1.6.3.15.1.1.4.0");

Bytes bytes_of(const OctetStr& s) { return Bytes(s.data(), s.data() + s.len()); }
OctetStr octets(const Bytes& b) { return OctetStr(b.data(), b.size()); }
bool same(const Bytes& a, const Bytes& b) { return std::equal(a.begin(), a.end(), b.begin(), b.end()); }

// RFC 3414 3.1 and RFC 3412 7.1: the error counters an engine reports without
// authentication, because it could not check the request's (usmStats 1-6:
// unsupported level, not in time window, unknown user, unknown engine, wrong
// digest, decryption error; snmpMPDStats 1-3: unknown security model, invalid
// message, unknown PDU handler). Each as its object or its instance .0.
bool is_unauthenticated_counter(const Oid& oid) {
  static constexpr std::uint32_t kUsmStats[] = {1, 3, 6, 1, 6, 3, 15, 1, 1};
  static constexpr std::uint32_t kMpdStats[] = {1, 3, 6, 1, 6, 3, 11, 2, 1};
  const auto under = [&oid](const std::uint32_t (&prefix)[9], std::uint32_t last) {
    if (oid.len() != 10 && oid.len() != 11) return false;
    if (!std::equal(std::begin(prefix), std::end(prefix), oid.arcs().begin())) return false;
    return oid[9] >= 1 && oid[9] <= last && (oid.len() == 10 || oid[10] == 0);
  };
  return under(kUsmStats, 6) || under(kMpdStats, 3);
}

// An unauthenticated report to an authenticated request proves nothing, since
// the msgID it repeats travels in clear: it is kept aside only when its one
// binding is one of the counters above, and taken only when no authenticated
// answer comes before the time-out.
bool acceptable_unauthenticated_report(const Pdu& report) {
  if (report.get_vb_count() != 1) return false;
  Vb vb;
  return report.get_vb(vb, 0) && is_unauthenticated_counter(vb.get_oid());
}

int clamp_level(int level) {
  return std::clamp(level, SNMP_SECURITY_LEVEL_NOAUTH_NOPRIV, SNMP_SECURITY_LEVEL_AUTH_PRIV);
}

// One message exchange (a phase): what was sent and what came back.
struct Phase {
  std::int32_t msg_id = 0;
  std::int32_t request_id = 0;
  bool probe = false;
  int level = SNMP_SECURITY_LEVEL_NOAUTH_NOPRIV;
  Bytes engine_id;
  Bytes user_name;
  Bytes context_engine_id;
  Bytes context_name;
};

// Decides about one datagram from the target: nullopt to drop it and wait on,
// otherwise the status to end the phase with (0: `got` holds the answer).
// An unauthenticated report to an authenticated request proves nothing: when
// it names one of the error counters it goes to `held` (the first one only)
// and the wait goes on, since the agent's authenticated answer may still come.
std::optional<int> judge_datagram(mpv3::View datagram, const Phase& ph, const mpv3::Expect& expect, mpv3::Received& got,
                         std::optional<mpv3::Received>& held) {
  mpv3::Received r;
  const mpv3::InStatus in = mpv3::receive(datagram, expect, r);
  // Our answer, but its bindings cannot be read (a BITS value, say).
  if (in == mpv3::InStatus::scoped_error && r.msg_id == ph.msg_id && r.unreadable_request_id == ph.request_id)
    return SNMPv3_MP_PARSE_ERROR;
  if (in != mpv3::InStatus::ok) return std::nullopt;
  Pdu& answer = r.scoped.pdu;
  const unsigned short type = answer.get_type();
  if (type != sNMP_PDU_RESPONSE && type != sNMP_PDU_REPORT) return std::nullopt;

  if (r.msg_id != ph.msg_id) {
    // Our request id under another msgID: an answer we cannot place.
    if (answer.get_request_id() == ph.request_id) return SNMPv3_MP_UNKNOWN_PDU_HANDLERS;
    return std::nullopt;
  }

  if (type == sNMP_PDU_REPORT) {
    const bool unproven =
        !ph.probe && ph.level >= SNMP_SECURITY_LEVEL_AUTH_NOPRIV && r.level == SNMP_SECURITY_LEVEL_NOAUTH_NOPRIV;
    // A forged report is dropped like any other stray datagram: the wait goes on.
    if (unproven && !acceptable_unauthenticated_report(answer)) return std::nullopt;
    // Agents that could not read the request answer with request id 0 or 2^31-1.
    if (answer.get_request_id() == 0 || answer.get_request_id() == 0x7FFFFFFF) answer.set_request_id(ph.request_id);
    if (answer.get_request_id() != ph.request_id) return std::nullopt;
    if (!r.user_name.empty() && !ph.probe && !same(r.user_name, ph.user_name))
      return SNMPv3_MP_MATCH_ERROR;
    if (unproven) {
      if (!held) held = std::move(r);
      return std::nullopt;
    }
    got = std::move(r);
    return 0;
  }

  if (answer.get_request_id() != ph.request_id) return std::nullopt;
  // A response must carry the security of its request (RFC 3412 7.2 step 12).
  if (ph.probe || r.level != ph.level || !same(r.user_name, ph.user_name) ||
      (!ph.engine_id.empty() && !same(r.engine_id, ph.engine_id)) ||
      (!ph.context_engine_id.empty() && r.scoped.context_engine_id != ph.context_engine_id) ||
      r.scoped.context_name != ph.context_name)
    return SNMPv3_MP_MATCH_ERROR;
  got = std::move(r);
  return 0;
}

// Sends one phase's message and waits for the datagram that ends it
// (judge_datagram): the exchange's status, or the verdict on the answer (0:
// `got` holds it). A report kept aside is in `held` after a time-out.
int exchange_phase(SessionContext& session, const ExchangeParams& params, const Bytes& message, const Phase& ph,
                   const mpv3::Expect& expect, mpv3::Received& got, std::optional<mpv3::Received>& held) {
  int verdict = 0;
  const AcceptFn accept = [&](std::span<const std::uint8_t> datagram) {
    const std::optional<int> v = judge_datagram(datagram, ph, expect, got, held);
    if (!v) return false;
    verdict = *v;
    return true;
  };
  const int st = exchange(session.transport, session.now, message, params, accept);
  return st != SNMP_CLASS_SUCCESS ? st : verdict;
}

// One SNMPv3 request, phase by phase: phase 1 may be the discovery probe; an
// unknown-engine-ID report leads to phase 2, a not-in-time-window report
// (phase 1 or 2) to phase 3.
class V3Attempt final : public Attempt {
 public:
  V3Attempt(v3MP::Impl& mp, UTarget& target, const Pdu& saved)
      : mp_(mp), target_(target), saved_(saved), address_(target.get_address().get_printable()) {}

  std::span<const std::uint8_t> message() const override { return message_; }
  std::int32_t key() const override { return ph_.msg_id; }
  std::optional<int> judge(std::span<const std::uint8_t> datagram) override {
    return judge_datagram(datagram, ph_, expect_, got_, held_);
  }
  bool settle(int& status, Pdu& pdu) override;

  // Makes the current phase's message; a status other than 0 ends the request.
  int build_phase(Pdu& pdu);

 private:
  v3MP::Impl& mp_;
  UTarget& target_;
  const Pdu saved_;
  const std::string address_;
  int phase_ = 1;
  Phase ph_;
  usm::UserKeys keys_;
  mpv3::Expect expect_;
  mpv3::Received got_;
  std::optional<mpv3::Received> held_;
  Bytes message_;
};

int V3Attempt::build_phase(Pdu& pdu) {
  ph_ = Phase{};
  keys_ = usm::UserKeys{};
  got_ = mpv3::Received{};
  held_.reset();
  message_.clear();
  if (target_.get_engine_id().len() == 0) {
    const Bytes known = mp_.engine_for(address_);
    if (!known.empty()) target_.set_engine_id(octets(known));
  }
  ph_.engine_id = bytes_of(target_.get_engine_id());
  ph_.probe = ph_.engine_id.empty();
  if (ph_.probe && !mp_.usm.discovery()) return SNMP_CLASS_INVALID_TARGET;
  if (!ph_.probe && target_.get_security_model() != SNMP_SECURITY_MODEL_USM) return SNMPv3_MP_UNSUPPORTED_SECURITY_MODEL;
  if (!new_request_id(ph_.request_id) || !new_msg_id(ph_.msg_id)) return SNMP_CLASS_INTERNAL_ERROR;

  Pdu request = saved_;
  request.set_request_id(ph_.request_id);
  mpv3::Outgoing out;
  out.msg_id = ph_.msg_id;
  out.reportable = true;
  ph_.context_name = bytes_of(saved_.get_context_name());
  if (ph_.probe) {
    // RFC 3414 4: noAuthNoPriv, no user, no engine, no bindings.
    Pdu probe;
    probe.set_type(saved_.get_type());
    probe.set_request_id(ph_.request_id);
    probe.set_error_status(saved_.get_error_status());
    probe.set_error_index(saved_.get_error_index());
    request = std::move(probe);
  } else {
    ph_.level = clamp_level(saved_.get_security_level());
    const int st = mp_.usm.keys_for(target_.get_security_name(), ph_.engine_id, ph_.level, keys_);
    if (st != SNMPv3_USM_OK) return st;
    ph_.user_name = keys_.user_name;
    ph_.context_engine_id =
        saved_.get_context_engine_id().len() != 0 ? bytes_of(saved_.get_context_engine_id()) : ph_.engine_id;
    if (ph_.level >= SNMP_SECURITY_LEVEL_AUTH_NOPRIV) {
      mp_.usm.add_engine_time(ph_.engine_id);
      if (!mp_.usm.engine_time(ph_.engine_id, out.boots, out.time)) return SNMPv3_USM_ERROR;
    }
    if (ph_.level == SNMP_SECURITY_LEVEL_AUTH_PRIV) out.salt = mp_.next_salt();
    out.keys = &keys_;
  }
  out.level = ph_.level;
  out.engine_id = ph_.engine_id;
  out.user_name = ph_.user_name;
  out.context_engine_id = ph_.context_engine_id;
  out.context_name = ph_.context_name;
  out.pdu = &request;
  // Only a Set and an inform carry values; an inform may fill a datagram.
  const bool with_values = saved_.get_type() == sNMP_PDU_SET || saved_.get_type() == sNMP_PDU_INFORM;
  out.null_values = !with_values;
  if (saved_.get_type() == sNMP_PDU_INFORM) out.max_size = kMaxDatagram;

  if (const int st = mpv3::encode(out, message_); st != 0) return st;
  pdu.set_request_id(ph_.request_id);

  expect_ = mpv3::Expect{};
  expect_.keys = ph_.probe ? nullptr : &keys_;
  expect_.engine_id = ph_.engine_id;
  expect_.usm = &mp_.usm;
  return 0;
}

bool V3Attempt::settle(int& status, Pdu& pdu) {
  if (status == SNMP_CLASS_TIMEOUT && held_) {
    // No authenticated answer came: the report kept aside is all there is.
    got_ = std::move(*held_);
    held_.reset();
  } else if (status != SNMP_CLASS_SUCCESS) {
    return true;
  }

  Pdu& answer = got_.scoped.pdu;
  if (answer.get_type() == sNMP_PDU_REPORT) {
    Vb first;
    const bool has_first = answer.get_vb(first, 0);
    int next = 0;
    if (has_first && phase_ == 1 && first.get_oid() == kUnknownEngineIds && !got_.engine_id.empty()) {
      const Bytes found = got_.engine_id;
      mp_.remember_engine(address_, found);
      // The Report's boots and time, so that the request itself is in time.
      mp_.usm.seed_engine_time(found, got_.boots, got_.time);
      next = 2;
    } else if (has_first && phase_ <= 2 && first.get_oid() == kNotInTimeWindows) {
      next = 3;  // the last one
    }
    if (next != 0) {
      phase_ = next;
      status = build_phase(pdu);
      return status != SNMP_CLASS_SUCCESS;
    }
  }

  if (target_.get_engine_id().len() == 0 && !ph_.engine_id.empty()) target_.set_engine_id(octets(ph_.engine_id));
  answer.set_security_level(got_.level);
  answer.set_context_name(octets(got_.scoped.context_name));
  answer.set_context_engine_id(octets(got_.scoped.context_engine_id));
  pdu = std::move(answer);
  status = pdu.get_type() == sNMP_PDU_REPORT ? 0 : pdu.get_error_status();
  return true;
}

}  // namespace

std::unique_ptr<Attempt> v3_attempt(SessionContext& session, Pdu& pdu, UTarget& target, unsigned short pdu_type,
                                    int non_repeaters, int max_reps, int& status) {
  v3MP::Impl* mp = session.mp;
  status = SNMPv3_MP_NOT_INITIALIZED;
  if (mp == nullptr) return nullptr;

  // The request's own changes to the caller's Pdu.
  pdu.set_type(pdu_type);
  if (pdu_type == sNMP_PDU_GETBULK) {
    pdu.set_error_status(non_repeaters);
    pdu.set_error_index(max_reps);
  } else {
    pdu.set_error_index(0);
  }
  if (pdu_type == sNMP_PDU_SET || pdu_type == sNMP_PDU_INFORM) pdu.set_error_status(0);
  // A notification's context is at the engine that sends it.
  if (pdu_type == sNMP_PDU_INFORM && pdu.get_context_engine_id().len() == 0) pdu.set_context_engine_id(mp->engine_id);
  // A contextName is an SnmpAdminString of at most 32 octets (RFC 3411): no
  // agent serves a longer one, so none is sent.
  status = SNMPv3_MP_UNKNOWN_CONTEXT;
  if (pdu.get_context_name().len() > mpv3::kMaxContext) return nullptr;
  auto attempt = std::make_unique<V3Attempt>(*mp, target, pdu);
  status = attempt->build_phase(pdu);
  if (status != SNMP_CLASS_SUCCESS) return nullptr;
  return attempt;
}

int v3_discover(SessionContext& session, UTarget& target, EngineReport& report) {
  v3MP::Impl* mp = session.mp;
  if (mp == nullptr) return SNMPv3_MP_NOT_INITIALIZED;
  const std::string address = target.get_address().get_printable();
  Phase ph;
  ph.probe = true;
  if (!new_request_id(ph.request_id) || !new_msg_id(ph.msg_id)) return SNMP_CLASS_INTERNAL_ERROR;
  // RFC 3414 4: a Get with no binding, noAuthNoPriv, no user, no engine.
  Pdu probe;
  probe.set_type(sNMP_PDU_GET);
  probe.set_request_id(ph.request_id);
  mpv3::Outgoing out;
  out.msg_id = ph.msg_id;
  out.reportable = true;
  out.level = SNMP_SECURITY_LEVEL_NOAUTH_NOPRIV;
  out.pdu = &probe;
  Bytes message;
  if (const int st = mpv3::encode(out, message); st != 0) return st;

  mpv3::Expect expect;
  expect.usm = &mp->usm;
  mpv3::Received got;
  std::optional<mpv3::Received> held;  // a probe takes no report aside
  if (const int st = exchange_phase(session, exchange_params(session, target), message, ph, expect, got, held);
      st != SNMP_CLASS_SUCCESS)
    return st;
  // Whatever the report counts (usmStatsUnknownEngineIDs, as a rule), it
  // names the engine that sent it.
  if (got.engine_id.empty()) return SNMPv3_MP_INVALID_ENGINEID;
  mp->remember_engine(address, got.engine_id);
  mp->usm.seed_engine_time(got.engine_id, got.boots, got.time);
  target.set_engine_id(octets(got.engine_id));
  report.engine_id = octets(got.engine_id);
  report.boots = got.boots;
  report.time = got.time;
  return SNMP_CLASS_SUCCESS;
}

}  // namespace snmp::detail

namespace snmp::detail {

int v3_trap(SessionContext& session, Pdu& pdu, UTarget& target) {
  v3MP::Impl* mp = session.mp;
  if (mp == nullptr) return SNMPv3_MP_NOT_INITIALIZED;
  const Bytes own = bytes_of(mp->engine_id);
  if (own.size() < 5 || own.size() > usm::kMaxEngineId) return SNMPv3_MP_INVALID_ENGINEID;
  if (target.get_security_model() != SNMP_SECURITY_MODEL_USM) return SNMPv3_MP_UNSUPPORTED_SECURITY_MODEL;
  if (pdu.get_context_name().len() > mpv3::kMaxContext) return SNMPv3_MP_UNKNOWN_CONTEXT;

  std::int32_t request_id = 0;
  std::int32_t msg_id = 0;
  if (!new_request_id(request_id) || !new_msg_id(msg_id)) return SNMP_CLASS_INTERNAL_ERROR;
  pdu.set_type(sNMP_PDU_TRAP);
  pdu.set_request_id(request_id);
  pdu.set_error_status(0);
  pdu.set_error_index(0);

  const int level = clamp_level(pdu.get_security_level());
  usm::UserKeys keys;
  if (const int st = mp->usm.keys_for(target.get_security_name(), own, level, keys); st != SNMPv3_USM_OK) return st;
  mpv3::Outgoing out;
  out.msg_id = msg_id;
  out.reportable = false;  // RFC 3412 6.4: nobody answers a trap
  out.level = level;
  out.engine_id = own;
  out.boots = mp->engine_boots;
  out.time = mp->engine_time(session.now());
  out.user_name = keys.user_name;
  out.context_engine_id = pdu.get_context_engine_id().len() != 0 ? bytes_of(pdu.get_context_engine_id()) : own;
  out.context_name = bytes_of(pdu.get_context_name());
  out.pdu = &pdu;
  out.null_values = false;
  out.keys = &keys;
  if (level == SNMP_SECURITY_LEVEL_AUTH_PRIV) out.salt = mp->next_salt();
  out.max_size = kMaxDatagram;
  Bytes message;
  if (const int st = mpv3::encode(out, message); st != 0) return st;
  if (session.cancel != nullptr && session.cancel->triggered()) return SNMP_CLASS_SHUTDOWN;
  return session.transport.send(message, target_endpoint(target));
}

}  // namespace snmp::detail
