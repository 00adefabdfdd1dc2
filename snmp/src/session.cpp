#include "session.h"

#include <algorithm>
#include <memory>
#include <optional>

#include "attempt.h"
#include "flights.h"
#include "message.h"
#include "mpv3.h"
#include "notification_codec.h"
#include "snmp/snmp.h"
#include "snmp/status.h"

namespace snmp {

namespace detail {

namespace {

// The default SNMP agent port, and a notification receiver's (RFC 3417 section 3).
constexpr std::uint16_t kDefaultPort = 161;
constexpr std::uint16_t kDefaultNotificationPort = 162;

bool is_notification(unsigned short type) { return type == sNMP_PDU_TRAP || type == sNMP_PDU_INFORM; }
// Keeps deadline arithmetic clear of overflow for absurd time-outs (about 34 years).
constexpr std::chrono::milliseconds::rep kMaxTimeoutMs = std::int64_t{1} << 40;

// A community request made ready to go: its bytes and what its answer must carry.
// The request carries the community in the clear: both copies are wiped when
// the request is done with, as the target's own copy is.
struct Prepared {
  std::vector<std::uint8_t> bytes;
  std::vector<std::uint8_t> community;  // the answer must carry the same
  std::int32_t id = 0;
  std::int32_t wire_version = kWireVersion2c;

  Prepared() = default;
  Prepared(const Prepared&) = delete;
  Prepared& operator=(const Prepared&) = delete;
  ~Prepared() {
    wipe_bytes(bytes.data(), bytes.size());
    wipe_bytes(community.data(), community.size());
  }
};

// The request's own changes to the caller's Pdu and its encoding; the status
// of a request that cannot go (0: it can).
int prepare_community(Pdu& pdu, const OctetStr& community, std::int32_t wire_version, unsigned short type,
                      int non_repeaters, int max_reps, Prepared& out) {
  out.wire_version = wire_version;
  if (!new_request_id(out.id)) return SNMP_CLASS_INTERNAL_ERROR;
  if (type == sNMP_PDU_GETBULK) {
    if (wire_version == kWireVersion1) {
      type = sNMP_PDU_GETNEXT;  // SNMPv1 has no GetBulk
    } else {
      pdu.set_error_status(non_repeaters);
      pdu.set_error_index(max_reps);
    }
  }
  pdu.set_type(type);
  pdu.set_request_id(out.id);
  if (type != sNMP_PDU_GETBULK) pdu.set_error_index(0);
  if (type == sNMP_PDU_SET || is_notification(type)) pdu.set_error_status(0);

  // A SetRequest and a notification carry values; every other request asks
  // with NULLs. A notification may fill a datagram.
  const bool null_values = type != sNMP_PDU_SET && !is_notification(type);
  out.community = community.bytes();
  out.bytes = encode_community_message(wire_version, community.bytes(), pdu, null_values);
  if (out.bytes.size() > (is_notification(type) ? kMaxDatagram : kMaxRequest)) return 1;  // tooBig, as the classic library reports it
  return SNMP_CLASS_SUCCESS;
}


// A community request: one phase, its answer found by its request id.
class CommunityAttempt final : public Attempt {
 public:
  Prepared prepared;

  std::span<const std::uint8_t> message() const override { return prepared.bytes; }
  std::int32_t key() const override { return prepared.id; }

  std::optional<int> judge(std::span<const std::uint8_t> datagram) override {
    const Prepared& p = prepared;
    std::int32_t version = 0;
    std::span<const std::uint8_t> their_community;
    Pdu decoded;
    if (decode_community_message(datagram, version, their_community, decoded) != ber::Error::none) {
      // Our answer, but its bindings cannot be read (a BITS value, say): no
      // resend can mend that, so the request ends now.
      std::uint8_t their_type = 0;
      std::int32_t their_id = 0;
      if (!read_community_header(datagram, version, their_type, their_id) || version != p.wire_version ||
          their_type != sNMP_PDU_RESPONSE || their_id != p.id)
        return std::nullopt;
      return SNMPv3_MP_PARSE_ERROR;
    }
    // An answer in another version than the request's, or with another
    // community, answers nothing we sent: dropped as one from another sender.
    if (version != p.wire_version) return std::nullopt;
    if (!std::equal(their_community.begin(), their_community.end(), p.community.begin(), p.community.end()))
      return std::nullopt;
    if (decoded.get_type() != sNMP_PDU_RESPONSE || decoded.get_request_id() != p.id) return std::nullopt;
    answer_ = std::move(decoded);
    return SNMP_CLASS_SUCCESS;
  }

  bool settle(int& status, Pdu& pdu) override {
    if (status != SNMP_CLASS_SUCCESS) return true;
    answer_.set_security_level(pdu.get_security_level());
    answer_.set_context_name(pdu.get_context_name());
    answer_.set_context_engine_id(pdu.get_context_engine_id());
    pdu = std::move(answer_);
    status = pdu.get_error_status();
    return true;
  }

 private:
  Pdu answer_;
};

// Waits for the attempt's answer, phase by phase (a phase that goes out again
// is sent anew), and settles it; `sent`: the first phase went out then.
int drive(SessionContext& session, Attempt& attempt, Pdu& pdu, const SnmpTarget& target,
          std::optional<std::chrono::steady_clock::time_point> sent) {
  ExchangeParams params = exchange_params(session, target);
  params.first_sent = sent;
  for (;;) {
    std::optional<int> verdict;
    const AcceptFn accept = [&](std::span<const std::uint8_t> datagram) {
      verdict = attempt.judge(datagram);
      return verdict.has_value();
    };
    int status = exchange(session.transport, session.now, attempt.message(), params, accept);
    if (status == SNMP_CLASS_SUCCESS) status = *verdict;
    if (attempt.settle(status, pdu)) return status;
    params.first_sent.reset();
  }
}

}  // namespace

ExchangeParams exchange_params(const SessionContext& session, const SnmpTarget& target) {
  ExchangeParams params;
  params.to = target_endpoint(target);
  params.retries = target.get_retry();
  params.timeout = target_timeout(target);
  params.cancel = session.cancel;
  params.idle = session.idle;
  params.idle_after = session.idle_after;
  return params;
}

std::chrono::milliseconds target_timeout(const SnmpTarget& target) {
  const unsigned long hundredths = target.get_timeout();
  const auto capped = std::min<unsigned long long>(hundredths, static_cast<unsigned long long>(kMaxTimeoutMs / 10));
  return std::chrono::milliseconds(static_cast<std::chrono::milliseconds::rep>(capped) * 10);
}

Endpoint target_endpoint(const SnmpTarget& target) {
  return Endpoint{target.get_address().ip(), target.get_address().get_port()};
}

namespace {

// Where a request goes after the checks every request passes: SNMPv3's
// path, or the community path with its community and wire version.
struct Route {
  UTarget* v3 = nullptr;
  const OctetStr* community = nullptr;
  std::int32_t wire = kWireVersion2c;
};

int route_request(const Pdu& pdu, SnmpTarget& target, unsigned short type, Route& route) {
  if (!pdu.valid()) return SNMP_CLASS_INVALID_PDU;
  if (!target.valid()) return SNMP_CLASS_INVALID_TARGET;

  auto* ctarget = dynamic_cast<CTarget*>(&target);
  auto* utarget = dynamic_cast<UTarget*>(&target);
  if (ctarget == nullptr && utarget == nullptr) return SNMP_CLASS_INVALID_TARGET;

  const snmp_version version = target.get_version();
  if (ctarget != nullptr && version == version3) return SNMP_CLASS_INVALID_TARGET;
  if (utarget != nullptr) {
    if (version == version1 && utarget->get_security_model() != SNMP_SECURITY_MODEL_V1) {
      return SNMP_CLASS_INVALID_TARGET;
    }
    if ((version == version2c || version == version2stern) &&
        utarget->get_security_model() != SNMP_SECURITY_MODEL_V2) {
      return SNMP_CLASS_INVALID_TARGET;
    }
  }

  // No port, or port 0: the agent's (a notification receiver's) port,
  // written back into the caller's target.
  if (target.get_address().get_port() == 0) {
    UdpAddress a = target.get_address();
    a.set_port(is_notification(type) ? kDefaultNotificationPort : kDefaultPort);
    target.set_address(a);
  }

  if (utarget != nullptr && version == version3) {
    route.v3 = utarget;
    return SNMP_CLASS_SUCCESS;
  }
  // A Set goes out with the write community, every other request with the read community.
  route.community = ctarget == nullptr       ? &utarget->get_security_name()
                    : type == sNMP_PDU_SET   ? &ctarget->get_writecommunity()
                                             : &ctarget->get_readcommunity();
  route.wire = version == version1 ? kWireVersion1 : kWireVersion2c;
  return SNMP_CLASS_SUCCESS;
}

// The request made ready for where route_request sent it.
int routed_attempt(SessionContext& session, Pdu& pdu, const Route& route, unsigned short type, int non_repeaters,
                   int max_reps, std::unique_ptr<Attempt>& out) {
  int status = SNMP_CLASS_SUCCESS;
  if (route.v3 != nullptr) {
    out = v3_attempt(session, pdu, *route.v3, type, non_repeaters, max_reps, status);
    return status;
  }
  auto community = std::make_unique<CommunityAttempt>();
  status = prepare_community(pdu, *route.community, route.wire, type, non_repeaters, max_reps, community->prepared);
  if (status == SNMP_CLASS_SUCCESS) out = std::move(community);
  return status;
}

}  // namespace

int make_attempt(SessionContext& session, Pdu& pdu, SnmpTarget& target, unsigned short type, int non_repeaters,
                 int max_reps, std::unique_ptr<Attempt>& out) {
  Route route;
  if (const int st = route_request(pdu, target, type, route); st != SNMP_CLASS_SUCCESS) return st;
  return routed_attempt(session, pdu, route, type, non_repeaters, max_reps, out);
}

bool answer_key(std::span<const std::uint8_t> datagram, std::int32_t& key) {
  ber::Reader top(datagram);
  ber::Reader msg;
  std::int32_t version = 0;
  if (!top.read_sequence(msg) || !msg.read_int32(version)) return false;
  if (version == mpv3::kVersion3) {
    ber::Reader global;
    return msg.read_sequence(global) && global.read_int32(key);
  }
  std::uint8_t type = 0;
  return read_community_header(datagram, version, type, key);
}

int run_request(SessionContext& session, Pdu& pdu, SnmpTarget& target, unsigned short type, int non_repeaters,
                int max_reps) {
  std::unique_ptr<Attempt> attempt;
  if (const int st = make_attempt(session, pdu, target, type, non_repeaters, max_reps, attempt);
      st != SNMP_CLASS_SUCCESS)
    return st;
  return drive(session, *attempt, pdu, target, std::nullopt);
}

int run_discovery(SessionContext& session, UTarget& target, EngineReport& report) {
  Route route;
  const Pdu none;
  if (const int st = route_request(none, target, sNMP_PDU_GET, route); st != SNMP_CLASS_SUCCESS) return st;
  if (route.v3 == nullptr) return SNMP_CLASS_INVALID_TARGET;  // not an SNMPv3 target
  return v3_discover(session, *route.v3, report);
}

int run_trap(SessionContext& session, Pdu& pdu, SnmpTarget& target, const V1TrapFields* v1) {
  Route route;
  if (const int st = route_request(pdu, target, sNMP_PDU_TRAP, route); st != SNMP_CLASS_SUCCESS) return st;
  if (route.v3 != nullptr) return v3_trap(session, pdu, *route.v3);
  if (route.wire == kWireVersion1 && v1 == nullptr) return SNMP_CLASS_INVALID_PDU;
  Prepared p;
  if (route.wire == kWireVersion1) {
    pdu.set_type(sNMP_PDU_V1TRAP);
    pdu.set_request_id(0);
    p.community = route.community->bytes();
    p.bytes = encode_v1_trap(p.community, *v1, pdu.vbs());
    if (p.bytes.size() > kMaxDatagram) return 1;
  } else if (const int st = prepare_community(pdu, *route.community, route.wire, sNMP_PDU_TRAP, 0, 0, p);
             st != SNMP_CLASS_SUCCESS) {
    return st;
  }
  if (session.cancel != nullptr && session.cancel->triggered()) return SNMP_CLASS_SHUTDOWN;
  return session.transport.send(p.bytes, target_endpoint(target));
}

int run_inform(SessionContext& session, Pdu& pdu, SnmpTarget& target) {
  if (target.valid() && target.get_version() == version1) return SNMP_CLASS_UNSUPPORTED;
  return run_request(session, pdu, target, sNMP_PDU_INFORM, 0, 0);
}

bool send_ahead(SessionContext& session, Pdu& pdu, SnmpTarget& target, unsigned short type, int non_repeaters,
                int max_reps, Ahead& ahead) {
  Route route;
  ahead.status = route_request(pdu, target, type, route);
  if (ahead.status != SNMP_CLASS_SUCCESS) return true;
  // SNMPv3 goes the blocking way when its answer is awaited.
  if (route.v3 != nullptr) return false;
  std::unique_ptr<Attempt> made;
  ahead.status = routed_attempt(session, pdu, route, type, non_repeaters, max_reps, made);
  if (ahead.status != SNMP_CLASS_SUCCESS) return true;
  const std::shared_ptr<Attempt> attempt = std::move(made);
  if (session.cancel != nullptr && session.cancel->triggered()) {
    ahead.status = SNMP_CLASS_SHUTDOWN;
    return true;
  }
  ahead.status = session.transport.send(attempt->message(), target_endpoint(target));
  if (ahead.status != SNMP_CLASS_SUCCESS) return true;
  const auto sent = session.now();
  ahead.finish = [attempt, sent](SessionContext& s, Pdu& p, const SnmpTarget& t) {
    return drive(s, *attempt, p, t, sent);
  };
  return true;
}


}  // namespace detail

struct Snmp::Impl {
  std::unique_ptr<detail::UdpTransport> transport;
  v3MP* mp = nullptr;
  std::shared_ptr<const Cancel> cancel;
  std::function<void()> idle;
  std::chrono::milliseconds idle_after{0};
  // The request sent ahead (send_get_bulk), until await() takes its answer.
  struct InFlight {
    Pdu pdu;
    SnmpTarget* target = nullptr;
    int non_repeaters = 0;
    int max_reps = 0;
    bool ahead = false;  // sent (or failed) already; else it goes the blocking way in await()
    detail::Ahead sent;
  };
  std::optional<InFlight> in_flight;
  // The requests side by side (start_request).
  detail::Flights flights;

  detail::SessionContext context() {
    return detail::SessionContext{*transport, detail::system_clock(), mp ? mp->impl() : nullptr, cancel.get(), &idle,
                                  idle_after};
  }
};

Snmp::Snmp(int& status, unsigned short port, bool bind_ipv6) : impl_(std::make_unique<Impl>()) {
  status = detail::UdpTransport::open(port, impl_->transport, bind_ipv6);
}

Snmp::~Snmp() = default;

void Snmp::use_v3mp(v3MP* mp) { impl_->mp = mp; }

void Snmp::set_idle(std::chrono::milliseconds after, std::function<void()> idle) {
  impl_->idle_after = after;
  impl_->idle = std::move(idle);
}

void Snmp::set_cancel(std::shared_ptr<const Cancel> cancel) {
  impl_->cancel = std::move(cancel);
  if (impl_->transport) impl_->transport->watch(impl_->cancel.get());
}

namespace {
int request(Snmp::Impl& impl, Pdu& pdu, SnmpTarget& target, unsigned short type, int non_repeaters, int max_reps) {
  impl.in_flight.reset();  // a request sent ahead and not awaited is abandoned
  if (!impl.transport) return SNMP_CLASS_TL_FAILED;  // the session could not be opened
  detail::SessionContext session = impl.context();
  return detail::run_request(session, pdu, target, type, non_repeaters, max_reps);
}
}  // namespace

void Snmp::send_get_bulk(Pdu pdu, SnmpTarget& target, int non_repeaters, int max_reps) {
  Impl::InFlight f;
  f.pdu = std::move(pdu);
  f.target = &target;
  f.non_repeaters = non_repeaters;
  f.max_reps = max_reps;
  if (impl_->transport) {
    detail::SessionContext session = impl_->context();
    f.ahead = detail::send_ahead(session, f.pdu, target, sNMP_PDU_GETBULK, non_repeaters, max_reps, f.sent);
  }
  impl_->in_flight = std::move(f);
}

int Snmp::await(Pdu& pdu) {
  if (!impl_->in_flight) return SNMP_CLASS_INTERNAL_ERROR;
  Impl::InFlight f = std::move(*impl_->in_flight);
  impl_->in_flight.reset();
  int status = f.sent.status;
  if (!impl_->transport) {
    status = SNMP_CLASS_TL_FAILED;
  } else if (!f.ahead) {
    detail::SessionContext session = impl_->context();
    status = detail::run_request(session, f.pdu, *f.target, sNMP_PDU_GETBULK, f.non_repeaters, f.max_reps);
  } else if (status == SNMP_CLASS_SUCCESS && f.sent.finish) {
    detail::SessionContext session = impl_->context();
    status = f.sent.finish(session, f.pdu, *f.target);
  }
  pdu = std::move(f.pdu);
  return status;
}

std::uint64_t Snmp::start_request(Pdu pdu, SnmpTarget& target, unsigned short type, int non_repeaters,
                                  int max_reps) {
  impl_->in_flight.reset();  // a request sent ahead and not awaited is abandoned
  // A session that could not be opened: the request is over at once.
  if (!impl_->transport) return impl_->flights.refuse(std::move(pdu), SNMP_CLASS_TL_FAILED);
  detail::SessionContext session = impl_->context();
  return impl_->flights.start(session, std::move(pdu), target, type, non_repeaters, max_reps);
}

RequestEvent Snmp::wait_requests(std::chrono::milliseconds idle) {
  if (!impl_->transport) return impl_->flights.take_due();
  detail::SessionContext session = impl_->context();
  return impl_->flights.wait(session, idle);
}

void Snmp::resend_request(std::uint64_t request) {
  if (!impl_->transport) return;
  detail::SessionContext session = impl_->context();
  impl_->flights.resend(session, request);
}

void Snmp::give_up_request(std::uint64_t request) {
  if (!impl_->transport) return;
  detail::SessionContext session = impl_->context();
  impl_->flights.give_up(session, request);
}

void Snmp::forget_request(std::uint64_t request) { impl_->flights.forget(request); }

std::size_t Snmp::requests_waiting() const { return impl_->flights.waiting(); }

int Snmp::get(Pdu& pdu, SnmpTarget& target) { return request(*impl_, pdu, target, sNMP_PDU_GET, 0, 0); }

int Snmp::get_next(Pdu& pdu, SnmpTarget& target) { return request(*impl_, pdu, target, sNMP_PDU_GETNEXT, 0, 0); }

int Snmp::get_bulk(Pdu& pdu, SnmpTarget& target, int non_repeaters, int max_reps) {
  return request(*impl_, pdu, target, sNMP_PDU_GETBULK, non_repeaters, max_reps);
}

int Snmp::set(Pdu& pdu, SnmpTarget& target) { return request(*impl_, pdu, target, sNMP_PDU_SET, 0, 0); }

int Snmp::discover_engine(UTarget& target, EngineReport& report) {
  impl_->in_flight.reset();
  if (!impl_->transport) return SNMP_CLASS_TL_FAILED;
  detail::SessionContext session = impl_->context();
  return detail::run_discovery(session, target, report);
}

int Snmp::trap(Pdu& pdu, SnmpTarget& target, const V1TrapFields* v1) {
  impl_->in_flight.reset();
  if (!impl_->transport) return SNMP_CLASS_TL_FAILED;
  detail::SessionContext session = impl_->context();
  return detail::run_trap(session, pdu, target, v1);
}

int Snmp::inform(Pdu& pdu, SnmpTarget& target) {
  impl_->in_flight.reset();
  if (!impl_->transport) return SNMP_CLASS_TL_FAILED;
  detail::SessionContext session = impl_->context();
  return detail::run_inform(session, pdu, target);
}

}  // namespace snmp
