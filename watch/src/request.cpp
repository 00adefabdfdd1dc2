#include "request.h"

#include <algorithm>
#include <utility>

#include "ops/v3/usm_setup.h"

namespace watch::detail {

namespace {

// sysUpTime and friends fit many to a request; a device whose answers are
// smaller says so with tooBig, and the requests shrink.
constexpr std::size_t kMostPerRequest = 64;
// A walk asks for this many objects at a time.
constexpr int kWalkRepetitions = 20;
// Error-status values of a response (RFC 3416).
constexpr int kTooBig = 1;
constexpr int kNoSuchName = 2;

bool is_report(const snmp::Pdu& pdu) { return pdu.get_type() == snmp::sNMP_PDU_REPORT; }

// The counter a report names, as the failure of its request.
std::string report_text(const snmp::Pdu& pdu) {
  snmp::Vb vb;
  if (!pdu.get_vb(vb, 0)) return status_text(snmp::SNMP_CLASS_ERROR);
  return status_text(snmp::Snmp::error_code(vb.get_oid()));
}

bool below(const snmp::Oid& prefix, const snmp::Oid& oid) {
  const auto& p = prefix.arcs();
  const auto& o = oid.arcs();
  return o.size() > p.size() && std::equal(p.begin(), p.end(), o.begin());
}

}  // namespace

std::string status_text(int status) { return std::string(snmp::Snmp::error_msg(status)) + " (" + std::to_string(status) + ")"; }

Requester::Requester(Target target, Clock clock)
    : target_(std::move(target)), clock_(std::move(clock)), per_request_(kMostPerRequest) {}

Requester::~Requester() = default;

bool Requester::open(std::string& error) {
  if (session_) return true;
  int status = 0;
  auto session = std::make_unique<snmp::Snmp>(status);
  if (status != 0) {
    error = "SNMP++ Session Create Fail, " + std::string(snmp::Snmp::error_msg(status));
    return false;
  }
  session_ = std::move(session);
  if (target_.version == Version::v3) {
    const ops::UsmParams usm = ops::derive_usm_params(target_.auth_protocol, target_.user, target_.auth_password,
                                                      target_.priv_protocol, target_.priv_password);
    mp_ = ops::setup_usm(usm);
    session_->use_v3mp(mp_.get());
  }
  return true;
}

// kind: 0 Get, 1 GetNext, 2 GetBulk.
int Requester::send(snmp::Pdu& pdu, int kind) {
  snmp::UdpAddress address(target_.address);
  address.set_port(target_.port);
  const unsigned long timeout = static_cast<unsigned long>(target_.timeout_seconds) * 100;
  std::unique_ptr<snmp::SnmpTarget> target;
  if (target_.version == Version::v3) {
    const ops::UsmParams usm = ops::derive_usm_params(target_.auth_protocol, target_.user, target_.auth_password,
                                                      target_.priv_protocol, target_.priv_password);
    auto user = std::make_unique<snmp::UTarget>(address);
    user->set_version(snmp::version3);
    user->set_security_model(snmp::SNMP_SECURITY_MODEL_USM);
    user->set_security_name(usm.user_name);
    pdu.set_context_name(snmp::OctetStr(target_.context.c_str()));
    pdu.set_security_level(usm.security_level);
    target = std::move(user);
  } else {
    auto community = std::make_unique<snmp::CTarget>(address);
    community->set_version(target_.version == Version::v1 ? snmp::version1 : snmp::version2c);
    community->set_readcommunity(snmp::OctetStr(reinterpret_cast<const unsigned char*>(target_.community.data()),
                                                target_.community.size()));
    target = std::move(community);
  }
  target->set_retry(target_.retries);
  target->set_timeout(timeout);
  switch (kind) {
    case 0:
      return session_->get(pdu, *target);
    case 1:
      return session_->get_next(pdu, *target);
    default:
      return session_->get_bulk(pdu, *target, 0, kWalkRepetitions);
  }
}

std::vector<Answer> Requester::get(const std::vector<snmp::Oid>& oids, std::string& error) {
  error.clear();
  std::vector<Answer> out(oids.size());
  for (std::size_t i = 0; i < oids.size(); ++i) out[i].vb.set_oid(oids[i]);
  const auto fail_from = [&](std::size_t from) {
    const double now = clock_();
    for (std::size_t i = from; i < out.size(); ++i) {
      out[i].error = error;
      out[i].time = now;
    }
  };
  if (!open(error)) {
    fail_from(0);
    return out;
  }
  for (std::size_t from = 0; from < oids.size();) {
    const std::size_t to = std::min(oids.size(), from + per_request_);
    const int status = get_chunk(oids, from, to, out, error);
    from = to;
    // A device that does not answer one request will not answer the next.
    if (status == snmp::SNMP_CLASS_TIMEOUT) {
      fail_from(from);
      break;
    }
  }
  return out;
}

int Requester::get_chunk(const std::vector<snmp::Oid>& oids, std::size_t from, std::size_t to,
                         std::vector<Answer>& out, std::string& error) {
  std::vector<std::size_t> asked;
  for (std::size_t i = from; i < to; ++i) asked.push_back(i);
  // Each noSuchName (a v1 agent's answer for a missing object) takes one
  // object out; the rest are asked again.
  while (!asked.empty()) {
    snmp::Pdu pdu;
    for (const std::size_t i : asked) pdu += snmp::Vb(oids[i]);
    const int status = send(pdu, 0);
    const double now = clock_();
    const auto mark = [&](std::size_t i, const std::string& why) {
      out[i].error = why;
      out[i].time = now;
    };
    if (status == 0 && is_report(pdu)) {
      error = report_text(pdu);
      for (const std::size_t i : asked) mark(i, error);
      return status;
    }
    if (status == 0) {
      const auto& got = pdu.vbs();
      for (std::size_t k = 0; k < asked.size(); ++k) {
        const std::size_t i = asked[k];
        if (k >= got.size()) {
          mark(i, "not in the answer");
        } else if (!(got[k].get_oid() == oids[i])) {
          mark(i, "the answer held another object");
        } else {
          out[i].vb = got[k];
          out[i].time = now;
        }
      }
      return status;
    }
    const bool too_big = status == kTooBig || status == snmp::SNMPv3_MP_BUILD_ERROR;
    if (too_big && asked.size() > 1) {
      // Halve until the answers fit, and remember the size for later polls.
      per_request_ = std::max<std::size_t>(1, asked.size() / 2);
      const std::size_t middle = asked.front() + asked.size() / 2;
      const int first = get_chunk(oids, asked.front(), middle, out, error);
      if (first == snmp::SNMP_CLASS_TIMEOUT) return first;
      return get_chunk(oids, middle, asked.back() + 1, out, error);
    }
    const int index = pdu.get_error_index();
    if (status == kNoSuchName && index >= 1 && static_cast<std::size_t>(index) <= asked.size()) {
      mark(asked[static_cast<std::size_t>(index) - 1], status_text(status));
      asked.erase(asked.begin() + (index - 1));
      continue;
    }
    const std::string why = status_text(status);
    if (!too_big) error = why;
    for (const std::size_t i : asked) mark(i, why);
    return status;
  }
  return 0;
}

std::vector<snmp::Oid> Requester::walk(const snmp::Oid& column, std::size_t limit, std::string& error) {
  std::vector<snmp::Oid> found;
  if (limit == 0) return found;
  // The end of the column, or an agent going backwards, ends the walk.
  (void)walk_from(column, [&](const std::vector<snmp::Vb>& answer) {
    for (const snmp::Vb& vb : answer) {
      if (!below(column, vb.get_oid())) return false;
      found.push_back(vb.get_oid());
      if (found.size() >= limit) return false;
    }
    return true;
  }, error);
  return found;
}

Requester::WalkStop Requester::walk_from(const snmp::Oid& start,
                                         const std::function<bool(const std::vector<snmp::Vb>&)>& take,
                                         std::string& error) {
  error.clear();
  if (!open(error)) return WalkStop::failed;
  snmp::Oid current = start;
  for (;;) {
    snmp::Pdu pdu;
    pdu += snmp::Vb(current);
    const int status = send(pdu, target_.version == Version::v1 ? 1 : 2);
    if (status == 0 && is_report(pdu)) {
      error = report_text(pdu);
      return WalkStop::failed;
    }
    // A v1 agent ends its view with noSuchName.
    if (status == kNoSuchName && target_.version == Version::v1) return WalkStop::end_of_view;
    if (status != 0) {
      error = status_text(status);
      return WalkStop::failed;
    }
    if (pdu.vbs().empty()) return WalkStop::end_of_view;
    std::vector<snmp::Vb> answer;
    WalkStop stop = WalkStop::taken;
    for (const snmp::Vb& vb : pdu.vbs()) {
      if (vb.exception() != 0) {
        stop = WalkStop::end_of_view;
        break;
      }
      if (!(current < vb.get_oid())) {
        stop = WalkStop::not_increasing;
        break;
      }
      answer.push_back(vb);
      current = vb.get_oid();
    }
    if (!answer.empty() && !take(answer)) return WalkStop::taken;
    if (stop != WalkStop::taken) return stop;
  }
}

}  // namespace watch::detail
