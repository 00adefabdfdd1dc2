// The run engine: the operation frame every request shares (address, port
// and time-out, OID, session, header), one call per request type, and the
// one walk loop with its stop rules.
#include "ops/run.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "fast_walk.h"
#include "snmp/device_address.h"

#include "frame.h"
#include "lines.h"
#include "ops/destination.h"
#include "ops/session.h"
#include "ops/v3/failure.h"
#include "ops/v3/usm_setup.h"
#include "walk_rules.h"

namespace ops {

// ---------------------------------------------------------------- the session

std::unique_ptr<Session> Session::open(const Device& device, const snmp::UdpAddress& address, const Options& options,
                                       int& status) {
  return open(device, std::vector<snmp::UdpAddress>{address}, options, status);
}

std::unique_ptr<Session> Session::open(const Device& device, std::vector<snmp::UdpAddress> addresses,
                                       const Options& options, int& status) {
  if (addresses.empty()) addresses.emplace_back();  // an invalid target: every request fails with -12
  const snmp::UdpAddress address = addresses.front();
  std::unique_ptr<Session> s(new Session);
  s->version_ = device.version;
  s->options_ = options;
  s->addresses_ = std::move(addresses);
  // The socket of the first address's family; another family's opens beside it.
  s->snmp_ = std::make_unique<snmp::Snmp>(status, 0, address.ip().unmapped().is_v6());
  if (status != snmp::SNMP_CLASS_SUCCESS) return nullptr;
  s->snmp_->set_cancel(options.cancel);
  if (options.idle) s->snmp_->set_idle(options.idle_after, options.idle);
  if (device.version == snmp::version3) {
    s->usm_ = derive_usm_params(device.auth_protocol, device.user_name, device.auth_password, device.priv_protocol,
                                device.priv_password);
    if (options.local_engine) {
      const LocalEngine& own = *options.local_engine;
      s->mp_ = setup_usm(s->usm_, snmp::OctetStr(own.engine_id.data(), own.engine_id.size()), own.boots);
      if (s->mp_) s->mp_->set_engine_start(own.started);
    } else {
      s->mp_ = setup_usm(s->usm_);
    }
    if (!s->mp_) {
      status = snmp::SNMPv3_MP_ERROR;
      return nullptr;
    }
    s->snmp_->use_v3mp(s->mp_.get());
    s->user_target_ = snmp::UTarget(address);
    s->user_target_.set_version(snmp::version3);
    s->user_target_.set_retry(options.retries);
    s->user_target_.set_timeout(options.timeout_hundredths);
    s->user_target_.set_security_model(snmp::SNMP_SECURITY_MODEL_USM);
    s->user_target_.set_security_name(s->usm_.user_name);
    // The context goes out as the contextName; the contextEngineID and the
    // target's engine ID stay empty, so the engine uses the device's engine
    // ID, which the session discovers with its first request.
    s->context_ = snmp::OctetStr(device.community.c_str());
  } else {
    // The community's bytes up to the first zero byte; a Set sends it as the
    // write community.
    const snmp::OctetStr community(device.community.c_str());
    s->community_target_ = snmp::CTarget(address);
    s->community_target_.set_version(device.version);
    s->community_target_.set_retry(options.retries);
    s->community_target_.set_timeout(options.timeout_hundredths);
    s->community_target_.set_readcommunity(community);
    s->community_target_.set_writecommunity(community);
  }
  if (s->addresses_.size() > 1) s->target().set_retry(0);
  return s;
}

Session::~Session() = default;

template <typename Request>
int Session::with_fallback(snmp::Pdu& pdu, const Request& request) {
  if (settled_ || current_ + 1 >= addresses_.size()) {
    const int status = request(pdu);
    settled_ = settled_ || status != snmp::SNMP_CLASS_SHUTDOWN;
    return status;
  }
  // Made again from its copy for the next address: the session replaces the
  // Pdu by what the failed request left.
  const snmp::Pdu asked = pdu;
  for (;;) {
    const int status = request(pdu);
    if (current_ + 1 >= addresses_.size()) {
      settled_ = status != snmp::SNMP_CLASS_SHUTDOWN;
      return status;
    }
    // No answer from this address within its time-out, or none can be sent
    // there (no route, no socket of its family): the next one.
    const bool unreached = status == snmp::SNMP_CLASS_TIMEOUT || status == snmp::SNMP_CLASS_TL_FAILED ||
                           status == snmp::SNMP_CLASS_TL_UNSUPPORTED;
    if (!unreached) {
      settled_ = status != snmp::SNMP_CLASS_SHUTDOWN;
      if (settled_) target().set_retry(options_.retries);
      return status;
    }
    ++current_;
    snmp::SnmpTarget& t = target();
    t.set_address(addresses_[current_]);
    t.set_retry(current_ + 1 >= addresses_.size() ? options_.retries : 0);
    pdu = asked;
  }
}

snmp::SnmpTarget& Session::target() {
  if (version_ == snmp::version3) return user_target_;
  return community_target_;
}

std::unique_ptr<Session> open_device_session(const Device& device, std::shared_ptr<snmp::Cancel> cancel,
                                             std::u16string& problem) {
  problem.clear();
  const std::optional<RequestNumbers> numbers = convert_numbers(device.port, device.timeout, problem);
  if (!numbers) return nullptr;
  // A name is looked up here, on the caller's thread, within the time-out.
  const Destination destination =
      find_destination(device.address, static_cast<std::uint16_t>(numbers->port & 0xFFFF),
                       std::chrono::milliseconds(numbers->timeout_ms), cancel.get());
  switch (destination.status) {
    case Destination::Status::found:
      break;
    case Destination::Status::invalid:
      problem = address_warning_line(device.address);
      return nullptr;
    case Destination::Status::unresolved:
      problem = unresolved_cause(device.address, destination);
      return nullptr;
    case Destination::Status::stopped:
      problem = u"stopped before the name was resolved";
      return nullptr;
  }
  Session::Options options;
  options.retries = device.retries;
  options.timeout_hundredths = numbers->timeout_hundredths;
  options.cancel = std::move(cancel);
  int status = 0;
  std::unique_ptr<Session> session = Session::open(device, destination.addresses, options, status);
  if (!session) problem = session_failure_line(status);
  return session;
}

void Session::use_user(const UsmParams& usm) {
  if (version_ != snmp::version3) return;
  usm_ = usm;
  // Re-registering a user of the same name replaces it and the keys made for it.
  (void)mp_->get_usm()->add_usm_user(usm_.user_name, usm_.user_name, usm_.auth_protocol, usm_.priv_protocol,
                                     usm_.auth_password, usm_.priv_password);
  user_target_.set_security_name(usm_.user_name);
}

int Session::discover(snmp::EngineReport& report) {
  if (version_ != snmp::version3) return snmp::SNMP_CLASS_INVALID_TARGET;
  // A probe of its own, moving on to the next address as a request does.
  snmp::Pdu unused;
  return with_fallback(unused, [&](snmp::Pdu&) { return snmp_->discover_engine(user_target_, report); });
}

snmp::Pdu Session::request(const snmp::Vb* bindings, int count) const {
  snmp::Pdu pdu;
  (void)pdu.set_vblist(bindings, count);
  if (version_ == snmp::version3) {
    pdu.set_context_name(context_);
    pdu.set_security_level(usm_.security_level);
  }
  return pdu;
}

int Session::get(snmp::Pdu& pdu) {
  return with_fallback(pdu, [this](snmp::Pdu& p) { return snmp_->get(p, target()); });
}
int Session::get_next(snmp::Pdu& pdu) {
  return with_fallback(pdu, [this](snmp::Pdu& p) { return snmp_->get_next(p, target()); });
}
int Session::get_bulk(snmp::Pdu& pdu, int non_repeaters, int max_repetitions) {
  return with_fallback(pdu, [&](snmp::Pdu& p) { return snmp_->get_bulk(p, target(), non_repeaters, max_repetitions); });
}
int Session::set(snmp::Pdu& pdu) {
  return with_fallback(pdu, [this](snmp::Pdu& p) { return snmp_->set(p, target()); });
}
// A trap goes to the first address (nothing answers it); an inform moves on
// to the next address as a request does.
int Session::trap(snmp::Pdu& pdu, const snmp::V1TrapFields* v1) { return snmp_->trap(pdu, target(), v1); }
int Session::inform(snmp::Pdu& pdu) {
  return with_fallback(pdu, [this](snmp::Pdu& p) { return snmp_->inform(p, target()); });
}
void Session::send_get_bulk(const snmp::Pdu& pdu, int non_repeaters, int max_repetitions) {
  // Until an address has answered, the request waits for await(), which
  // may have to take it to the next address.
  if (!settled_ && addresses_.size() > 1) {
    pending_ = Pending{pdu, non_repeaters, max_repetitions};
    return;
  }
  snmp_->send_get_bulk(pdu, target(), non_repeaters, max_repetitions);
}
int Session::await(snmp::Pdu& pdu) {
  if (pending_) {
    const Pending p = std::move(*pending_);
    pending_.reset();
    pdu = p.pdu;
    return get_bulk(pdu, p.non_repeaters, p.max_repetitions);
  }
  return snmp_->await(pdu);
}

std::uint64_t Session::start_request(const snmp::Pdu& pdu, int max_repetitions) {
  const bool next = max_repetitions <= 0;
  return snmp_->start_request(pdu, target(), next ? snmp::sNMP_PDU_GETNEXT : snmp::sNMP_PDU_GETBULK, kNonRepeaters,
                              next ? 0 : max_repetitions);
}
snmp::RequestEvent Session::wait_requests(std::chrono::milliseconds idle) { return snmp_->wait_requests(idle); }
void Session::resend_request(std::uint64_t request) { snmp_->resend_request(request); }
void Session::give_up_request(std::uint64_t request) { snmp_->give_up_request(request); }
void Session::forget_request(std::uint64_t request) { snmp_->forget_request(request); }

std::chrono::milliseconds Session::timeout() const {
  return std::chrono::milliseconds(static_cast<std::chrono::milliseconds::rep>(options_.timeout_hundredths) * 10);
}

void Session::idle() const {
  if (options_.idle) options_.idle();
}

namespace {

// ---------------------------------------------------------------- the walk loop

// The cycles of a walk from `request` (its one binding is the start OID):
// one GetBulk (SNMPv1: GetNext) per cycle, each continuing after the last
// binding of the answer before, each answer handed over as soon as it is read.
WalkResult walk_cycles(Session& session, const snmp::Pdu& request, const WalkOptions& options, RunSink& sink) {
  WalkResult result;
  snmp::Vb start;
  (void)request.get_vb(start, 0);
  const std::vector<std::uint32_t>* subtree = options.subtree_only ? &start.get_oid().arcs() : nullptr;
  const std::vector<std::uint32_t>* within = options.within.empty() ? nullptr : &options.within;
  const bool v1 = session.version() == snmp::version1;
  const int repetitions = options.max_repetitions;
  std::int64_t requests = 0;
  std::int64_t objects = 0;
  // The next request. The session replaces the Pdu it is given by the answer,
  // so each cycle sends a copy.
  snmp::Pdu next = request;
  snmp::Pdu pdu;
  // An ending found in this answer: its lines, then the hand-over; a sink
  // that can take no more turns it into its own.
  const auto end = [&](WalkEnding e) {
    e.requests = requests;
    e.objects = objects;
    sink.walk_end(e);
    result.end = sink.hand_over() == Flow::full ? WalkEnd::full : e.end;
    return result;
  };
  // Each request goes out as soon as the answer before it has shown where it
  // goes on, and its answer is awaited once that answer's lines are written:
  // the agent works on it meanwhile. (SNMPv1 asks with GetNext.)
  session.send_get_bulk(next, kNonRepeaters, repetitions);
  for (;;) {
    const int status = session.await(pdu);
    ++requests;
    if (status == snmp::SNMP_CLASS_SHUTDOWN) {
      // Stop ended the wait: the walk ends as after a stop between cycles,
      // and this hand-over (of nothing) reports that stop.
      WalkEnding e;
      e.end = WalkEnd::stopped;
      (void)end(e);
      result.end = WalkEnd::stopped;
      return result;
    }
    if (v1 && status == snmp::SNMP_ERROR_NO_SUCH_NAME) {
      // SNMPv1 ends its view with noSuchName, which counts as an endOfMibView binding does.
      ++objects;
      sink.walk_bindings({});
      return end(WalkEnding{WalkEnd::end_of_view});
    }
    if (status != snmp::SNMP_CLASS_SUCCESS) {
      result.status = status;
      WalkEnding e;
      e.end = WalkEnd::failed;
      e.status = status;
      e.answer = &pdu;
      (void)end(e);
      result.end = WalkEnd::failed;
      return result;
    }
    // The bindings are read in place; only the last one is copied, into the
    // next request.
    const std::vector<snmp::Vb>& vbs = pdu.vbs();
    if (vbs.empty()) {
      // Asking the same again would get the same again, for ever.
      sink.walk_bindings({});
      return end(WalkEnding{WalkEnd::broken});
    }
    if (pdu.get_type() == snmp::sNMP_PDU_REPORT) {
      // A report the engine hands back in place of the response ends the
      // walk with its line alone; its bindings are not counted.
      WalkEnding e;
      e.end = WalkEnd::report;
      e.answer = &pdu;
      result.counter = vbs.front().get_oid();
      (void)end(e);
      result.end = WalkEnd::report;
      return result;
    }
    const snmp::Oid* previous = &next.vbs().front().get_oid();
    std::size_t taken = 0;
    std::optional<WalkEnding> ended;
    bool left_within = false;
    for (const snmp::Vb& vb : vbs) {
      const Verdict verdict = check_binding(*previous, vb, subtree);
      // Nothing past the subtree is shown or counted.
      if (verdict != Verdict::past_subtree) ++objects;
      if (verdict == Verdict::past_subtree) {
        ended = WalkEnding{WalkEnd::end_of_subtree};
      } else if (verdict == Verdict::end_of_view) {
        ended = WalkEnding{WalkEnd::end_of_view};
      } else if (verdict == Verdict::not_increasing) {
        ended = WalkEnding{WalkEnd::broken};
        ended->previous = previous;
        ended->offending = &vb;
      }
      if (ended) break;
      if (within != nullptr && !starts_with(vb.get_oid().arcs(), *within)) left_within = true;
      ++taken;
      previous = &vb.get_oid();
    }
    if (ended) {
      sink.walk_bindings(std::span<const snmp::Vb>(vbs.data(), taken));
      return end(*ended);
    }
    (void)next.set_vblist(&vbs.back(), 1);
    // Past its table the walk ends after this answer: nothing more is asked.
    if (!left_within) session.send_get_bulk(next, kNonRepeaters, repetitions);
    sink.walk_bindings(std::span<const snmp::Vb>(vbs.data(), taken));
    const Flow flow = sink.hand_over();
    if (flow == Flow::full) {
      result.end = WalkEnd::full;
      return result;
    }
    if (flow == Flow::stop) {
      result.end = WalkEnd::stopped;
      return result;
    }
    if (flow == Flow::enough || left_within) {
      result.end = WalkEnd::enough;
      return result;
    }
  }
}

// ---------------------------------------------------------------- one run

bool is_v3(const RunDescription& d) { return d.device.version == snmp::version3; }

// Why an SNMPv3 request failed, in plain words: a report in place of the
// answer, or with privacy no answer at all.
std::u16string v3_reason(const Session& session, int status, const snmp::Pdu& answer) {
  if (session.version() != snmp::version3) return {};
  if (status == snmp::SNMP_CLASS_SUCCESS && answer.get_type() == snmp::sNMP_PDU_REPORT) {
    snmp::Vb first;
    if (answer.get_vb(first, 0)) return v3_failure_sentence(first.get_oid());
  } else if (status == snmp::SNMP_CLASS_TIMEOUT && session.usm().security_level == snmp::SNMP_SECURITY_LEVEL_AUTH_PRIV) {
    return v3_failure_sentence(std::nullopt);
  }
  return {};
}

bool set_taken(int status, const snmp::Pdu& answer) {
  return status == snmp::SNMP_CLASS_SUCCESS && answer.get_type() == snmp::sNMP_PDU_RESPONSE;
}

}  // namespace

WalkEnd walk(Session& session, const snmp::Oid& start, const WalkOptions& options, RunSink& sink, int& status) {
  const snmp::Vb vb(start);
  const WalkResult result = walk_cycles(session, session.request(&vb, 1), options, sink);
  status = result.status;
  return result.end;
}

void run(const RunDescription& d, RunSink& sink) {
  Outcome outcome;
  const auto end_now = [&] {
    (void)sink.hand_over();
    sink.finished(outcome);
  };
  const bool many = d.request == Request::set || !d.bindings.empty();
  if (many && d.bindings.empty()) {
    sink.not_sent(u"No object was given: no request was sent.\n");
    end_now();
    return;
  }
  // The address text is read first; one that names no device (no front end
  // lets one through) goes on as the classic frame has it: its requests fail
  // with an invalid target.
  const snmp::ParsedAddress parsed = snmp::parse_device_address(d.device.address);
  if (!parsed.ok()) sink.address_invalid(d.device.address);
  std::u16string problem;
  const std::optional<RequestNumbers> numbers = convert_numbers(d.device.port, d.device.timeout, problem);
  // A walk, and any SNMPv3 request, asks after 1 for an empty OID text.
  const bool from_one = d.oid.empty() && !many && (d.request == Request::walk || is_v3(d));
  const std::string first = many ? d.bindings.front().get_printable_oid() : std::string();
  const std::string_view oid_text = many ? std::string_view(first) : from_one ? std::string_view("1") : d.oid;
  const std::optional<snmp::Oid> oid = numbers ? request_oid(oid_text, problem) : std::nullopt;
  if (!numbers || !oid) {
    sink.not_sent(problem);
    end_now();
    return;
  }
  std::vector<snmp::UdpAddress> addresses;
  if (parsed.ok()) {
    // A name is looked up here, on the run's thread, within the time-out.
    const Destination destination =
        find_destination(d.device.address, static_cast<std::uint16_t>(numbers->port & 0xFFFF),
                         std::chrono::milliseconds(numbers->timeout_ms), d.cancel.get());
    if (destination.status == Destination::Status::stopped) {
      sink.not_sent(u"Stopped before the name was resolved.\n");
      outcome.result = RunOutcome::stopped;
      end_now();
      return;
    }
    if (destination.status != Destination::Status::found) {
      // Nothing is sent to a name that has no address.
      sink.address_invalid(d.device.address);
      sink.not_sent(widen(destination.reason) + u"\n");
      outcome.result = RunOutcome::unresolved;
      outcome.reason = unresolved_sentence(d.device.address, destination);
      end_now();
      return;
    }
    addresses = destination.addresses;
  }
  Session::Options options;
  options.retries = d.device.retries;
  options.timeout_hundredths = numbers->timeout_hundredths;
  options.cancel = d.cancel;
  options.idle = d.idle;
  options.idle_after = d.idle_after;
  int status = 0;
  const std::unique_ptr<Session> session = Session::open(d.device, std::move(addresses), options, status);
  if (!session) {
    // An SNMPv3 engine that could not be made said so on standard output.
    if (status != snmp::SNMPv3_MP_ERROR) sink.not_sent(session_failure_line(status));
    end_now();
    return;
  }
  snmp::Pdu pdu;
  if (many) {
    pdu = session->request(d.bindings.data(), static_cast<int>(d.bindings.size()));
  } else {
    const snmp::Vb vb(*oid);
    pdu = session->request(&vb, 1);
  }
  Header header;
  header.request = d.request;
  header.version = d.device.version;
  header.address = d.device.address;
  header.timeout_ms = numbers->timeout_ms;
  header.retries = d.device.retries;
  header.masked_community = d.device.masked_community;
  header.usm = is_v3(d) ? &session->usm() : nullptr;
  header.max_repetitions = d.walk.max_repetitions;
  sink.header(header);

  switch (d.request) {
    case Request::get:
    case Request::get_next:
    case Request::get_bulk: {
      status = d.request == Request::get        ? session->get(pdu)
               : d.request == Request::get_next ? session->get_next(pdu)
                                                : session->get_bulk(pdu, kNonRepeaters, d.walk.max_repetitions);
      // A report handed back in place of the response is written like one.
      if (status != snmp::SNMP_CLASS_SUCCESS) {
        sink.request_failed(status, pdu);
      } else {
        sink.answer(pdu);
      }
      outcome.result = answer_outcome(d.request, status, pdu);
      outcome.reason = v3_reason(*session, status, pdu);
      break;
    }
    case Request::set:
      status = session->set(pdu);
      // The run got its answer only when the device took the Set.
      if (set_taken(status, pdu) || status == snmp::SNMP_CLASS_SUCCESS) {
        sink.answer(pdu);
      } else {
        sink.request_failed(status, pdu);
      }
      outcome.result = set_taken(status, pdu) ? RunOutcome::answered : RunOutcome::failed;
      break;
    case Request::walk: {
      // The header goes first; a stop pending now is consumed without effect.
      (void)sink.hand_over();
      const WalkResult walked = d.walk.fast && d.walk.within.empty() ? fast_walk(*session, *oid, d.walk, sink)
                                                                       : walk_cycles(*session, pdu, d.walk, sink);
      outcome.result = walk_outcome(walked.end);
      outcome.walk = walked.end;
      // The report's counter says why.
      if (walked.end == WalkEnd::report && walked.counter) outcome.reason = v3_failure_sentence(walked.counter);
      if (walked.end == WalkEnd::failed) outcome.reason = v3_reason(*session, walked.status, snmp::Pdu());
      sink.finished(outcome);
      return;
    }
  }
  end_now();
}

}  // namespace ops
