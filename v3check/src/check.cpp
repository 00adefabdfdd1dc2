#include "v3check/check.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <optional>
#include <string_view>

#include "ops/parse_int.h"
#include "ops/destination.h"
#include "ops/session.h"
#include "present/utf.h"
#include "ops/v3/failure.h"
#include "ops/v3/usm_setup.h"
#include "ops/widen.h"
#include "snmp/snmp_pp.h"

namespace v3check {

namespace {

using ops::V3Cause;
using Clock = std::chrono::steady_clock;

constexpr std::string_view kSysUpTime = "1.3.6.1.2.1.1.3.0";
constexpr int kAuthorizationError = 16;  // RFC 3416 error-status

std::u16string u(std::string_view utf8) { return present::utf16_invalid_bytes_replaced(utf8); }
std::u16string quoted(std::string_view utf8) { return u"\"" + u(utf8) + u"\""; }
std::u16string number(std::int64_t n) { return ops::widen(std::to_string(n)); }

std::u16string level_name(int level) {
  return level <= 1 ? u"noAuthNoPriv" : level == 2 ? u"authNoPriv" : u"authPriv";
}

// An engine time in seconds as days and hours ("3 days, 4:05:06").
std::u16string duration(std::uint32_t seconds) {
  const std::uint32_t days = seconds / 86400;
  char hms[32];
  std::snprintf(hms, sizeof hms, "%u:%02u:%02u", (seconds / 3600) % 24, (seconds / 60) % 60, seconds % 60);
  std::u16string out;
  if (days == 1) out = u"1 day, ";
  if (days > 1) out = number(days) + u" days, ";
  return out + ops::widen(hms);
}

// What one request came back with.
struct Probe {
  enum class Kind { response, report, no_answer, stopped, local_error } kind = Kind::no_answer;
  int status = 0;
  snmp::Pdu answer;
  std::optional<V3Cause> cause;  // a report's
  snmp::Oid counter;             // a report's first binding
  std::chrono::milliseconds took{0};

  bool answered() const { return kind == Kind::response; }
  bool reported(V3Cause c) const { return kind == Kind::report && cause == c; }
  int error_status() const { return kind == Kind::response ? answer.get_error_status() : 0; }
  std::optional<snmp::Vb> first() const {
    snmp::Vb vb;
    if (kind != Kind::response || !answer.get_vb(vb, 0)) return std::nullopt;
    return vb;
  }
};

// The user as the probes present it: its name, with these protocols.
ops::UsmParams user_with(const ops::Device& d, std::string_view auth, std::string_view priv) {
  const bool keyed = auth != "None";
  return ops::derive_usm_params(auth, d.user_name, keyed ? d.auth_password : std::string(), priv,
                                priv != "None" ? d.priv_password : std::string());
}

class Checker {
 public:
  Checker(const CheckRequest& request, const std::function<void(const Step&)>& on_step)
      : req_(request), d_(request.device), on_step_(on_step) {}

  CheckResult run();

 private:
  void emit(StepKind kind, Mark mark, std::u16string text) {
    Step step{kind, mark, std::move(text)};
    if (on_step_) on_step_(step);
    result_.steps.push_back(std::move(step));
  }
  bool cancelled() const { return req_.cancel && req_.cancel->triggered(); }
  CheckResult stopped() {
    result_.stopped = true;
    result_.summary = u"Summary: stopped before the check ended; " +
                      (works_.empty() ? std::u16string(u"nothing was found to work yet.")
                                      : u"what works so far: " + joined(works_) + u".");
    return std::move(result_);
  }
  CheckResult finish();
  static std::u16string joined(const std::vector<std::u16string>& parts);

  Probe probe(const ops::UsmParams& user, std::string_view oid, const std::string& context, bool next = false);
  // The first of `names` (other than `skip` and "None") the device answers at
  // `level` with the same pass phrases: each tried once, in order.
  std::optional<std::string> try_auth(std::string_view skip, std::string_view priv);
  std::optional<std::string> try_priv(const std::string& auth, std::string_view skip, bool& stop);

  void check_access(const ops::UsmParams& user, const Probe& sys_up_time);
  // A step's failure that is none it looks for (another report, a request
  // not sent): its sentence, and what it says is wrong.
  void other_failure(StepKind kind, const Probe& p, const std::u16string& what, const std::u16string& proto);
  // The authentication and privacy steps; false when Stop ended them.
  bool authentication_step(int level);
  bool privacy_step(int level);

  const CheckRequest& req_;
  const ops::Device& d_;
  const std::function<void(const Step&)>& on_step_;
  std::unique_ptr<ops::Session> session_;
  CheckResult result_;
  std::u16string where_;  // "127.0.0.1 port 161"
  std::vector<std::u16string> works_, wrong_, change_;
  // What the steps found: the protocols that work (the operator's, or those
  // the tries found), the answer at the whole level in the default context.
  std::string auth_, priv_;
  bool level_refused_ = false, time_refused_ = false, auth_failed_ = false;
  std::optional<Probe> full_;
  std::optional<Probe> pending_priv_;  // an authPriv answer the authentication step already has
  bool strict_levels_ = false;   // the device refused the user at noAuthNoPriv as an unsupported level
  bool auth_unverified_ = false;  // the authentication was not told apart from the privacy
};

std::u16string Checker::joined(const std::vector<std::u16string>& parts) {
  std::u16string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out += i + 1 == parts.size() ? u" and " : u", ";
    out += parts[i];
  }
  return out;
}

Probe Checker::probe(const ops::UsmParams& user, std::string_view oid, const std::string& context, bool next) {
  Probe p;
  if (cancelled()) {
    p.kind = Probe::Kind::stopped;
    return p;
  }
  session_->use_user(user);
  const snmp::Vb vb{snmp::Oid(std::string(oid).c_str())};
  snmp::Pdu pdu = session_->request(&vb, 1);
  pdu.set_context_name(snmp::OctetStr(context.c_str()));
  const Clock::time_point start = Clock::now();
  p.status = next ? session_->get_next(pdu) : session_->get(pdu);
  p.took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
  p.answer = pdu;
  if (p.status == snmp::SNMP_CLASS_SHUTDOWN) {
    p.kind = Probe::Kind::stopped;
  } else if (p.status == snmp::SNMP_CLASS_TIMEOUT) {
    p.kind = Probe::Kind::no_answer;
  } else if (pdu.get_type() == snmp::sNMP_PDU_REPORT) {
    p.kind = Probe::Kind::report;
    snmp::Vb first;
    if (pdu.get_vb(first, 0)) {
      p.counter = first.get_oid();
      p.cause = ops::v3_cause(p.counter);
    }
  } else if (p.status >= 0 && p.status <= 18 && pdu.get_type() == snmp::sNMP_PDU_RESPONSE) {
    p.kind = Probe::Kind::response;  // authenticated as asked: any error status is the device's verdict
  } else {
    p.kind = Probe::Kind::local_error;
  }
  return p;
}

std::optional<std::string> Checker::try_auth(std::string_view skip, std::string_view priv) {
  for (std::string_view name : ops::kAuthProtocolNames) {
    if (name == "None" || name == skip) continue;
    const Probe p = probe(user_with(d_, name, priv), kSysUpTime, "");
    if (p.kind == Probe::Kind::stopped) return std::nullopt;
    // With privacy (an agent that takes the user at authPriv only), a request
    // it could not decrypt has passed its digest check.
    if (p.answered() || (priv != "None" && p.reported(V3Cause::decryption_error))) return std::string(name);
  }
  return std::nullopt;
}

std::optional<std::string> Checker::try_priv(const std::string& auth, std::string_view skip, bool& stop) {
  // The same cipher with the other key extension first: the likeliest mix-up.
  std::vector<std::string_view> order;
  const auto twin = [](std::string_view n) -> std::string_view {
    if (n == "AES192") return "AES192B";
    if (n == "AES192B") return "AES192";
    if (n == "AES256") return "AES256B";
    if (n == "AES256B") return "AES256";
    return {};
  };
  if (!twin(skip).empty()) order.push_back(twin(skip));
  for (std::string_view name : ops::kPrivProtocolNames)
    if (name != "None" && name != skip && name != twin(skip)) order.push_back(name);
  for (std::string_view name : order) {
    const Probe p = probe(user_with(d_, auth, name), kSysUpTime, "");
    if (p.kind == Probe::Kind::stopped) {
      stop = true;
      return std::nullopt;
    }
    if (p.answered()) return std::string(name);
  }
  return std::nullopt;
}

// What a binding's value says of access: empty when it was read.
std::u16string refused_value(const snmp::Vb& vb) {
  switch (vb.get_syntax()) {
    case snmp::sNMP_SYNTAX::NOSUCHOBJECT:
      return u"noSuchObject";
    case snmp::sNMP_SYNTAX::NOSUCHINSTANCE:
      return u"noSuchInstance";
    case snmp::sNMP_SYNTAX::ENDOFMIBVIEW:
      return u"endOfMibView";
    default:
      return {};
  }
}

// What one access probe found: its mark and what it says.
struct Seen {
  Mark mark = Mark::pass;
  std::u16string text;
  bool absent = false;  // noSuchObject or noSuchInstance: a walk may still find something under it
};

Seen seen(const Probe& p, std::string_view oid, bool next, const std::u16string& who) {
  const std::u16string object = u(oid);
  if (!p.answered()) return {Mark::fail, object + u": no answer"};
  if (p.error_status() == kAuthorizationError)
    return {Mark::fail, object + u": authorizationError, the device gives " + who +
                            u" no access here (its VACM group or access entry)"};
  if (p.error_status() != 0) return {Mark::fail, object + u": " + ops::widen(snmp::error_status_name(p.error_status()))};
  const std::optional<snmp::Vb> vb = p.first();
  if (!vb) return {Mark::fail, object + u": an answer without bindings"};
  const std::u16string refused = refused_value(*vb);
  const snmp::Oid asked(std::string(oid).c_str());
  const bool under = vb->get_oid().len() > asked.len() &&
                     std::equal(asked.arcs().begin(), asked.arcs().end(), vb->get_oid().arcs().begin());
  if (!next && refused == u"noSuchInstance")
    return {Mark::warn, object + u": noSuchInstance, the object is there but not this instance", true};
  if (!refused.empty() || (next && !under))
    return {Mark::fail,
            object + u": " + (refused.empty() ? u"nothing under it" : refused) +
                u", the device has no such object or the VACM view of " + who + u" hides it",
            !next && refused == u"noSuchObject"};
  return {Mark::pass, object + (next ? u": " + u(vb->get_oid().get_printable()) + u" under it is read" : u" is read")};
}

void Checker::check_access(const ops::UsmParams& user, const Probe& sys_up_time) {
  const std::u16string who = quoted(d_.user_name) + u" at " + level_name(user.security_level);
  std::vector<Seen> found{seen(sys_up_time, kSysUpTime, false, who)};
  if (!req_.oid.empty() && req_.oid != kSysUpTime) {
    const Probe got = probe(user, req_.oid, d_.community);
    if (got.kind == Probe::Kind::stopped) return;
    Seen object = seen(got, req_.oid, false, who);
    // An OID that names a subtree rather than an instance, for a request that reads what follows it.
    if (object.absent && req_.request != ops::Request::get && req_.request != ops::Request::set) {
      const Probe next = probe(user, req_.oid, d_.community, true);
      if (next.kind == Probe::Kind::stopped) return;
      object = seen(next, req_.oid, true, who);
    }
    found.push_back(std::move(object));
  }
  Mark mark = Mark::pass;
  std::u16string text;
  for (const Seen& f : found) {
    text += (text.empty() ? u"" : u"; ") + f.text;
    if (f.mark == Mark::fail || (f.mark == Mark::warn && mark == Mark::pass)) mark = f.mark;
  }
  emit(StepKind::access, mark, text + u".");
  if (mark == Mark::fail) {
    wrong_.push_back(u"access");
    change_.push_back(u"Check the VACM view and access entry the device has for " + quoted(d_.user_name) + u".");
  } else {
    works_.push_back(quoted(d_.user_name) + u" reads " + u(kSysUpTime) + (found.size() > 1 ? u" and " + u(req_.oid) : u""));
  }
}

void Checker::other_failure(StepKind kind, const Probe& p, const std::u16string& what, const std::u16string& proto) {
  if (p.kind == Probe::Kind::report) {
    emit(kind, Mark::fail, ops::v3_failure_sentence(p.counter));
    wrong_.push_back(what);
    if (p.cause) change_.push_back(std::u16string(ops::v3_cause_advice(*p.cause)));
    return;
  }
  const std::u16string why = ops::widen(snmp::Snmp::error_msg(p.status));
  emit(kind, Mark::fail, u"Not sent: " + why + u".");
  wrong_.push_back(what + u" (" + proto + u": " + why + u")");
}

bool Checker::authentication_step(int level) {
  const std::u16string who = quoted(d_.user_name);
  const std::u16string proto = u(auth_);
  // Some agents (pysnmp's) take a user with privacy at authPriv only and
  // refuse it at lower levels (its noAuthNoPriv request said so, or its
  // authNoPriv request does): its authPriv request then decides, and only a
  // report of its digest or level tells of the authentication alone.
  bool strict = strict_levels_ && level == 3;
  Probe a = probe(user_with(d_, auth_, strict ? priv_ : "None"), kSysUpTime, "");
  if (a.kind == Probe::Kind::stopped) return false;
  if (!strict && a.reported(V3Cause::unsupported_security_level) && level == 3) {
    a = probe(user_with(d_, auth_, priv_), kSysUpTime, "");
    if (a.kind == Probe::Kind::stopped) return false;
    strict = true;
  }
  if (strict) {
    Probe& p = a;
    if (!p.reported(V3Cause::wrong_digest) && !p.reported(V3Cause::unsupported_security_level) &&
        !p.reported(V3Cause::not_in_time_window)) {
      const std::u16string refused = u"The device takes " + who +
                                     u" at authPriv only (it refused a request at a lower level as an "
                                     u"unsupported security level)";
      if (p.answered()) {
        emit(StepKind::authentication, Mark::pass,
             refused + u"; an authPriv request with " + proto +
                 u" was answered: the authentication pass phrase and protocol are right.");
        works_.push_back(u"authentication (" + proto + u") works");
      } else {
        emit(StepKind::authentication, Mark::warn,
             refused + u", so authentication is not checked apart; its authPriv request got no report of a wrong "
                       u"digest.");
        auth_unverified_ = true;
      }
      pending_priv_ = std::move(p);
      return true;
    }
  }
  if (a.answered()) {
    emit(StepKind::authentication, Mark::pass,
         u"An authNoPriv request with " + proto + u" was answered: the authentication pass phrase and protocol are right.");
    works_.push_back(u"authentication (" + proto + u") works");
    if (level == 2) full_ = a;
    return true;
  }
  if (a.reported(V3Cause::unsupported_security_level)) {
    level_refused_ = auth_failed_ = true;
    emit(StepKind::authentication, Mark::fail,
         std::u16string(ops::v3_cause_sentence(V3Cause::unsupported_security_level)) + u" The device has " + who +
             u" without authentication (noAuthNoPriv only).");
    wrong_.push_back(u"the security level (the user has no authentication)");
    change_.push_back(u"Choose authentication None, or give the user authentication on the device.");
    return true;
  }
  if (a.reported(V3Cause::not_in_time_window)) {
    time_refused_ = auth_failed_ = true;
    emit(StepKind::authentication, Mark::warn,
         u"Not decided: " + std::u16string(ops::v3_cause_sentence(V3Cause::not_in_time_window)));
    return true;
  }
  if (!a.reported(V3Cause::wrong_digest) && a.kind != Probe::Kind::no_answer) {
    auth_failed_ = true;
    other_failure(StepKind::authentication, a, u"authentication", proto);
    return true;
  }
  std::u16string text = a.kind == Probe::Kind::no_answer
                            ? u"No answer to an authenticated request, though the device answered the discovery "
                              u"probe: some agents drop a request whose digest is wrong; the authentication pass "
                              u"phrase or protocol is not the one the device has for this user."
                            : std::u16string(ops::v3_cause_sentence(V3Cause::wrong_digest));
  std::optional<std::string> other;
  if (req_.try_protocols) {
    other = try_auth(auth_, strict ? std::string_view(priv_) : std::string_view("None"));
    if (cancelled()) return false;
    text += other ? u" With the same pass phrase the device accepts " + u(*other) +
                        u": that is its authentication protocol for this user."
                  : u" None of the other authentication protocols is accepted with this pass phrase either: the "
                    u"pass phrase is wrong.";
  } else {
    text += u" (Trying the other protocols would tell whether the protocol is wrong.)";
  }
  emit(StepKind::authentication, Mark::fail, std::move(text));
  if (!other) {
    auth_failed_ = true;
    wrong_.push_back(u"authentication (" + proto + u")");
    change_.push_back(req_.try_protocols ? u"Check the authentication pass phrase."
                                         : std::u16string(ops::v3_cause_advice(V3Cause::wrong_digest)));
    return true;
  }
  wrong_.push_back(u"the authentication protocol (" + proto + u")");
  change_.push_back(u"Set the authentication protocol to " + u(*other) + u".");
  auth_ = *other;
  if (level == 2) {
    // The protocol the tries found, at the whole level.
    full_ = probe(user_with(d_, auth_, "None"), kSysUpTime, "");
    if (full_->kind == Probe::Kind::stopped) return false;
  }
  return true;
}

bool Checker::privacy_step(int level) {
  const std::u16string who = quoted(d_.user_name);
  if (level == 2) {
    emit(StepKind::privacy, Mark::skip, u"Not used: privacy None (authNoPriv).");
    return true;
  }
  if (auth_failed_) {
    emit(StepKind::privacy, Mark::skip, u"Not checked: the privacy key depends on the authentication protocol.");
    return true;
  }
  Probe p;
  if (pending_priv_) {
    p = std::move(*pending_priv_);
    pending_priv_.reset();
  } else {
    p = probe(user_with(d_, auth_, priv_), kSysUpTime, "");
  }
  if (p.kind == Probe::Kind::stopped) return false;
  const std::u16string pname = u(priv_);
  if (p.answered()) {
    emit(StepKind::privacy, Mark::pass,
         u"An authPriv request with " + pname + u" was answered: the privacy pass phrase and protocol are right.");
    works_.push_back(u"privacy (" + pname + u") works");
    full_ = p;
    return true;
  }
  if (p.reported(V3Cause::unsupported_security_level)) {
    level_refused_ = true;
    emit(StepKind::privacy, Mark::fail,
         std::u16string(ops::v3_cause_sentence(V3Cause::unsupported_security_level)) + u" The device has " + who +
             u" without privacy (authNoPriv only).");
    wrong_.push_back(u"the security level (the user has no privacy)");
    change_.push_back(u"Choose privacy None, or give the user privacy on the device.");
    return true;
  }
  if (p.reported(V3Cause::not_in_time_window)) {
    time_refused_ = true;
    emit(StepKind::privacy, Mark::warn,
         u"Not decided: " + std::u16string(ops::v3_cause_sentence(V3Cause::not_in_time_window)));
    return true;
  }
  if (!p.reported(V3Cause::decryption_error) && p.kind != Probe::Kind::no_answer) {
    other_failure(StepKind::privacy, p, u"privacy", pname);
    return true;
  }
  std::u16string text =
      p.kind != Probe::Kind::no_answer ? std::u16string(ops::v3_cause_sentence(V3Cause::decryption_error))
      : auth_unverified_
          ? u"No answer to an authPriv request: the privacy pass phrase or protocol is not the one the device has "
            u"for this user (many agents drop what they cannot decrypt), or, since the device takes the user at "
            u"authPriv only, the authentication one."
          : u"No answer to an authPriv request, though the same user's authentication is right: the privacy pass "
            u"phrase or protocol is not the one the device has for this user (many agents drop what they cannot "
            u"decrypt).";
  std::optional<std::string> other;
  if (req_.try_protocols) {
    bool stop = false;
    other = try_priv(auth_, priv_, stop);
    if (stop || cancelled()) return false;
    if (other) {
      text += u" With the same pass phrase the device decrypts " + u(*other) +
              u": that is its privacy protocol for this user.";
      if (priv_.rfind("AES", 0) == 0 && priv_.substr(0, 6) == other->substr(0, 6))
        text += u" (" + pname + u" and " + u(*other) +
                u" differ only in how they lengthen the key: AES192 and AES256 as triple-DES does, AES192B and "
                u"AES256B as the Blumenthal draft does.)";
    } else if (auth_unverified_) {
      // The privacy was right after all, and the authentication not?
      const std::optional<std::string> auth = try_auth(auth_, priv_);
      if (cancelled()) return false;
      if (auth) {
        text += u" With the authentication protocol " + u(*auth) + u" and the same pass phrases the device answers: "
                u"that is its authentication protocol for this user, and the privacy is right.";
        emit(StepKind::privacy, Mark::fail, std::move(text));
        wrong_.push_back(u"the authentication protocol (" + u(auth_) + u")");
        change_.push_back(u"Set the authentication protocol to " + u(*auth) + u".");
        auth_ = *auth;
        full_ = probe(user_with(d_, auth_, priv_), kSysUpTime, "");
        return full_->kind != Probe::Kind::stopped;
      }
      text += u" Neither another privacy protocol nor another authentication protocol works with these pass "
              u"phrases: a pass phrase is wrong.";
    } else {
      text += u" None of the other privacy protocols works with this pass phrase either: the privacy pass phrase "
              u"is wrong.";
    }
  } else {
    text += u" (Trying the other protocols would tell whether the protocol is wrong.)";
  }
  emit(StepKind::privacy, Mark::fail, std::move(text));
  if (!other) {
    wrong_.push_back(auth_unverified_ ? u"privacy (" + pname + u") or authentication" : u"privacy (" + pname + u")");
    change_.push_back(auth_unverified_      ? u"Check the authentication and privacy pass phrases."
                      : req_.try_protocols ? u"Check the privacy pass phrase."
                                           : std::u16string(ops::v3_cause_advice(V3Cause::decryption_error)));
    return true;
  }
  wrong_.push_back(u"the privacy protocol (" + pname + u")");
  change_.push_back(u"Set the privacy protocol to " + u(*other) + u".");
  priv_ = *other;
  full_ = probe(user_with(d_, auth_, priv_), kSysUpTime, "");
  return full_->kind != Probe::Kind::stopped;
}

CheckResult Checker::run() {
  where_ = u(ops::device_place(d_.address, d_.port));
  if (d_.version != snmp::version3) {
    emit(StepKind::reachability, Mark::fail, u"The check is for SNMPv3: choose version v3.");
    result_.summary = u"Summary: nothing was sent: the check is for SNMPv3 users.";
    return std::move(result_);
  }
  std::u16string problem;
  session_ = ops::open_device_session(d_, req_.cancel, problem);
  if (!session_ && cancelled()) return stopped();
  if (!session_) {
    while (!problem.empty() && problem.back() == u'\n') problem.pop_back();
    emit(StepKind::reachability, Mark::fail, u"Nothing was sent: " + problem);
    result_.summary = u"Summary: nothing was sent: " + problem;
    return std::move(result_);
  }
  const std::int32_t timeout = ops::parse_int(d_.timeout).value_or(0);

  // Reachability and the engine: the discovery probe.
  snmp::EngineReport engine;
  const Clock::time_point start = Clock::now();
  const int found = cancelled() ? snmp::SNMP_CLASS_SHUTDOWN : session_->discover(engine);
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
  if (found == snmp::SNMP_CLASS_SHUTDOWN) return stopped();
  if (found == snmp::SNMP_CLASS_TIMEOUT) {
    emit(StepKind::reachability, Mark::fail,
         u"Nothing answered at " + where_ + u": an SNMPv3 discovery probe, sent " + number(d_.retries + 1) +
             (d_.retries == 0 ? u" time" : u" times") + u", each waiting " + number(timeout) + u" s.");
    result_.summary = u"Summary: nothing answers at " + where_ +
                      u". Change: check the address and the port, that the device's SNMP agent runs with SNMPv3, "
                      u"and that no firewall or access list keeps this machine out.";
    return std::move(result_);
  }
  emit(StepKind::reachability, Mark::pass, where_ + u" answered in " + number(took) + u" ms.");
  works_.push_back(u"the device answers");
  if (found != snmp::SNMP_CLASS_SUCCESS) {
    emit(StepKind::engine, Mark::fail,
         u"The answer to the discovery probe named no SNMPv3 engine: " + ops::widen(snmp::Snmp::error_msg(found)) + u".");
    result_.summary = u"Summary: the device answers, but not as an SNMPv3 engine. Change: switch SNMPv3 on at the "
                      u"device, or use SNMPv2c or SNMPv1.";
    return std::move(result_);
  }
  {
    std::u16string text = u"Engine ID " + describe_engine_id(engine.engine_id, req_.enterprise_name) + u"; boots " +
                          number(engine.boots) + u", time " + number(engine.time) + u" s";
    Mark mark = Mark::pass;
    if (engine.boots >= 2147483647u) {
      text += u": its boots are at their end, and it refuses every authenticated request until its engine ID "
              u"changes.";
      mark = Mark::fail;
      wrong_.push_back(u"the engine's boots (at their end)");
      change_.push_back(u"Give the device a new engine ID, or reset its boots counter.");
    } else if (engine.boots == 0 && engine.time == 0) {
      text += u" (it tells them to authenticated requests only).";
    } else {
      text += u" (" + duration(engine.time) + u" since it last started).";
    }
    emit(StepKind::engine, mark, std::move(text));
  }

  // The user, without any secret.
  const ops::UsmParams base = user_with(d_, d_.auth_protocol, d_.priv_protocol);
  const int level = base.security_level;
  const std::u16string who = quoted(d_.user_name);
  Probe user = probe(user_with(d_, "None", "None"), kSysUpTime, "");
  if (user.kind == Probe::Kind::stopped) return stopped();
  if (user.reported(V3Cause::unknown_user_name)) {
    emit(StepKind::user, Mark::fail,
         std::u16string(ops::v3_cause_sentence(V3Cause::unknown_user_name)) + u" (" + who +
             u", asked at noAuthNoPriv, no secret used)");
    wrong_.push_back(u"the user " + who + u" (unknown to the device)");
    change_.push_back(std::u16string(ops::v3_cause_advice(V3Cause::unknown_user_name)));
    return finish();
  }
  if (user.kind == Probe::Kind::no_answer) {
    emit(StepKind::user, Mark::warn,
         u"No answer to a noAuthNoPriv request as " + who +
             u": the device drops unauthenticated requests; the next steps tell whether it knows the user.");
  } else if (user.kind == Probe::Kind::local_error) {
    emit(StepKind::user, Mark::warn, u"Not asked: " + ops::widen(snmp::Snmp::error_msg(user.status)) + u".");
  } else {
    strict_levels_ = user.reported(V3Cause::unsupported_security_level);
    emit(StepKind::user, Mark::pass, u"The device knows the user " + who + u" (asked at noAuthNoPriv, no secret used).");
    works_.push_back(u"knows the user " + who);
  }

  // Authentication, then privacy, each with what the device answered.
  auth_ = d_.auth_protocol;
  priv_ = d_.priv_protocol;
  if (level == 1) {
    emit(StepKind::authentication, Mark::skip, u"Not used: authentication None (noAuthNoPriv).");
    emit(StepKind::privacy, Mark::skip, u"Not used: authentication None (noAuthNoPriv).");
    if (user.answered()) full_ = user;
  } else if (!authentication_step(level) || !privacy_step(level)) {
    return stopped();
  }
  std::optional<Probe>& full = full_;
  const std::string& auth = auth_;
  const std::string& priv = priv_;
  const bool level_refused = level_refused_, time_refused = time_refused_;
  if (full && !full->answered()) full.reset();
  const ops::UsmParams working = level == 1 ? user_with(d_, "None", "None") : user_with(d_, auth, level == 3 ? priv : "None");

  // The time window: authenticated requests carry the device's boots and time.
  if (level == 1) {
    emit(StepKind::time_window, Mark::skip, u"Not used at noAuthNoPriv (no engine boots and time are sent).");
  } else if (time_refused) {
    emit(StepKind::time_window, Mark::fail,
         std::u16string(ops::v3_cause_sentence(V3Cause::not_in_time_window)) +
             u" It did so even with the boots and time its own reports gave.");
    wrong_.push_back(u"the time window");
    change_.push_back(std::u16string(ops::v3_cause_advice(V3Cause::not_in_time_window)));
  } else if (full) {
    emit(StepKind::time_window, Mark::pass, u"The device took the requests' engine boots and time.");
  } else {
    emit(StepKind::time_window, Mark::skip, u"Not checked: no authenticated answer.");
  }

  // The security level.
  if (level_refused) {
    emit(StepKind::security_level, Mark::fail,
         u"The device does not allow " + who + u" " + level_name(level) + u".");
  } else if (full) {
    emit(StepKind::security_level, Mark::pass, u"The device allows " + who + u" " + level_name(level) + u".");
  } else {
    emit(StepKind::security_level, Mark::skip, u"Not checked: no answer at " + level_name(level) + u".");
  }
  if (!full) return finish();

  // The context: requests in it, where the steps above went to the default one.
  std::optional<Probe> in_context = full;
  if (d_.community.empty()) {
    emit(StepKind::context, Mark::pass, u"The default context (empty) is used.");
  } else {
    const std::u16string name = quoted(d_.community);
    Probe c = probe(working, kSysUpTime, d_.community);
    if (c.kind == Probe::Kind::stopped) return stopped();
    if (c.answered()) {
      emit(StepKind::context, Mark::pass, u"The device knows the context " + name + u".");
      works_.push_back(u"the context " + name);
      in_context = c;
    } else {
      in_context.reset();
      const std::u16string text =
          c.reported(V3Cause::unknown_context)
              ? std::u16string(ops::v3_cause_sentence(V3Cause::unknown_context)) + u" (" + name + u")"
          : c.kind == Probe::Kind::no_answer
              ? u"No answer in the context " + name +
                    u", though the same request in the default context was answered: the device has no context of "
                    u"this name (net-snmp's agent drops such requests)."
          : c.kind == Probe::Kind::report ? ops::v3_failure_sentence(c.counter)
                                          : u"Not sent: " + ops::widen(snmp::Snmp::error_msg(c.status)) + u".";
      emit(StepKind::context, Mark::fail, text);
      wrong_.push_back(u"the context " + name);
      change_.push_back(std::u16string(ops::v3_cause_advice(V3Cause::unknown_context)));
    }
  }

  // Access, in the context asked for.
  if (!in_context) {
    emit(StepKind::access, Mark::skip, u"Not checked: the context is not served.");
    return finish();
  }
  check_access(working, *in_context);
  if (cancelled()) return stopped();
  return finish();
}

CheckResult Checker::finish() {
  const bool failed = std::any_of(result_.steps.begin(), result_.steps.end(),
                                  [](const Step& s) { return s.mark == Mark::fail; });
  if (!failed) {
    result_.summary = u"Summary: every step passes: " + joined(works_) + u".";
    return std::move(result_);
  }
  std::u16string text = u"Summary: ";
  if (!works_.empty()) text += u"works: " + joined(works_) + u". ";
  text += u"Wrong: " + joined(wrong_) + u".";
  if (!change_.empty()) {
    text += u" Change:";
    for (const std::u16string& c : change_) text += u" " + c;
  }
  result_.summary = std::move(text);
  return std::move(result_);
}

}  // namespace

bool CheckResult::passed() const {
  return !stopped && !steps.empty() &&
         std::none_of(steps.begin(), steps.end(), [](const Step& s) { return s.mark == Mark::fail; });
}

CheckResult check(const CheckRequest& request, const std::function<void(const Step&)>& on_step) {
  Checker checker(request, on_step);
  return checker.run();
}

std::u16string_view step_name(StepKind kind) {
  switch (kind) {
    case StepKind::reachability: return u"Reachability";
    case StepKind::engine: return u"Engine discovery";
    case StepKind::user: return u"User";
    case StepKind::authentication: return u"Authentication";
    case StepKind::privacy: return u"Privacy";
    case StepKind::time_window: return u"Time window";
    case StepKind::security_level: return u"Security level";
    case StepKind::context: return u"Context";
    case StepKind::access: return u"Access";
  }
  return u"";
}

std::u16string step_line(const Step& step) {
  std::u16string_view mark;
  switch (step.mark) {
    case Mark::pass: mark = u"[ok]   "; break;
    case Mark::fail: mark = u"[FAIL] "; break;
    case Mark::warn: mark = u"[warn] "; break;
    case Mark::skip: mark = u"[--]   "; break;
  }
  return std::u16string(mark) + std::u16string(step_name(step.kind)) + u": " + step.text;
}

std::u16string result_text(const CheckResult& result) {
  std::u16string out;
  for (const Step& s : result.steps) out += step_line(s) + u"\n";
  if (!result.summary.empty()) out += result.summary + u"\n";
  return out;
}

}  // namespace v3check
