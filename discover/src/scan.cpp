#include "discover/scan.h"

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <utility>

#include "snmp/address.h"
#include "snmp/device_address.h"
#include "snmp/pdu.h"
#include "snmp/resolve.h"
#include "snmp/snmp.h"
#include "snmp/status.h"
#include "snmp/v3.h"
#include "snmp/vb.h"

namespace discover {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr std::size_t kNamesAtOnce = 16;
// Lookups given up on still hold their threads until the resolver answers:
// past this many, a device's name is not asked for at all.
constexpr int kMostLookupThreads = 64;

// A reverse lookup on a thread of its own: getnameinfo cannot be stopped, so
// one given up on ends on its own later and changes nothing then.
struct Lookup {
  std::mutex mu;
  bool done = false;
  std::string name;
};

std::shared_ptr<Lookup> look_up(const snmp::IpAddress& ip, const std::shared_ptr<std::atomic<int>>& threads) {
  auto lookup = std::make_shared<Lookup>();
  sockaddr_storage sa{};
  const socklen_t len = snmp::to_sockaddr(ip, 0, sa);
  if (threads->fetch_add(1) >= kMostLookupThreads) {
    threads->fetch_sub(1);
    lookup->done = true;
    return lookup;
  }
  std::thread([lookup, sa, len, threads] {
    char host[NI_MAXHOST] = {};
    const bool found =
        len != 0 && ::getnameinfo(reinterpret_cast<const sockaddr*>(&sa), len, host, sizeof host, nullptr, 0,
                                  NI_NAMEREQD) == 0;
    {
      const std::lock_guard lock(lookup->mu);
      if (found) lookup->name = host;
      lookup->done = true;
    }
    threads->fetch_sub(1);
  }).detach();
  return lookup;
}

struct Probe {
  enum class Kind : std::uint8_t { community, engine, user } kind = Kind::community;
  std::size_t index = 0;
};

struct Host {
  snmp::IpAddress ip;
  Device device;
  std::size_t open = 0;    // probes started and not over
  bool queued = false;     // every probe of the first round has been started
  bool answered = false;   // something came back
  bool over = false;       // told (or dropped: nothing answered)
  std::shared_ptr<Lookup> lookup;
  Clock::time_point name_deadline;
};

struct Flight {
  std::size_t host = 0;
  Probe probe;
  std::unique_ptr<snmp::SnmpTarget> target;
  int sends = 1;
  Clock::time_point first_sent;
};

std::string octets_text(const std::vector<std::uint8_t>& b) { return std::string(b.begin(), b.end()); }

// The system objects an answer carries.
void take_values(const snmp::Pdu& answer, Device& d) {
  for (const snmp::Vb& vb : answer.vbs()) {
    const std::string oid = vb.get_oid().get_printable();
    const auto& v = vb.value();
    if (const auto* bytes = std::get_if<std::vector<std::uint8_t>>(&v)) {
      if (oid == kProbeOids[0] && d.sys_descr.empty()) d.sys_descr = octets_text(*bytes);
      if (oid == kProbeOids[2] && d.sys_name.empty()) d.sys_name = octets_text(*bytes);
      if (oid == kProbeOids[4] && d.sys_location.empty()) d.sys_location = octets_text(*bytes);
    } else if (const auto* id = std::get_if<snmp::Oid>(&v)) {
      if (oid == kProbeOids[1] && d.sys_object_id.empty()) d.sys_object_id = id->get_printable();
    } else if (const auto* n = std::get_if<std::uint32_t>(&v)) {
      if (oid == kProbeOids[3] && !d.uptime && vb.get_syntax() == snmp::sNMP_SYNTAX::TIMETICKS) d.uptime = *n;
    }
  }
}

snmp::Pdu probe_pdu(int level, const std::string& context) {
  snmp::Pdu pdu;
  for (const char* oid : kProbeOids) pdu += snmp::Vb(snmp::Oid(oid));
  pdu.set_security_level(level);
  if (!context.empty()) pdu.set_context_name(snmp::OctetStr(context.c_str()));
  return pdu;
}

// Waits `wait`, or less when Stop comes.
void pause(const snmp::Cancel* cancel, milliseconds wait) {
  pollfd p{cancel != nullptr ? cancel->fd() : -1, POLLIN, 0};
  (void)::poll(&p, 1, static_cast<int>(std::max<milliseconds::rep>(wait.count(), 1)));
}

class Scanner {
 public:
  Scanner(const ScanOptions& o, ScanSink& sink) : o_(o), sink_(sink) {}

  Summary run(const Targets& targets);

 private:
  void add_hosts(const Targets& targets);
  bool has_work() const { return !urgent_.empty() || next_host_ < hosts_.size(); }
  std::size_t probes_per_host() const { return o_.communities.size() + (o_.engine_discovery ? 1 : 0); }
  void start_next();
  void start(std::size_t host, Probe probe);
  void handle(snmp::RequestEvent& e);
  void done(Flight& f, snmp::RequestEvent& e);
  void host_may_be_over(std::size_t h);
  void tell(Host& host);
  void names_due(bool all_now);
  void report_progress(bool now);

  const ScanOptions& o_;
  ScanSink& sink_;
  Summary summary_;
  std::vector<Host> hosts_;
  std::unique_ptr<snmp::v3MP> mp_;
  std::unique_ptr<snmp::Snmp> snmp_;
  std::map<std::uint64_t, Flight> flights_;
  std::deque<std::pair<std::size_t, Probe>> urgent_;  // SNMPv3 users, after an engine answered
  std::vector<std::size_t> users_tried_;              // the users whose names were free
  std::size_t next_host_ = 0;
  std::size_t next_probe_ = 0;
  std::size_t done_hosts_ = 0;
  std::deque<std::size_t> names_waiting_;
  std::vector<std::size_t> names_asked_;
  std::shared_ptr<std::atomic<int>> lookup_threads_ = std::make_shared<std::atomic<int>>(0);
  Clock::time_point started_;
  Clock::time_point last_progress_;
};

void Scanner::add_hosts(const Targets& targets) {
  std::set<std::string> seen;
  auto add = [&](const snmp::IpAddress& ip) {
    if (!scannable(ip) || !seen.insert(ip.text()).second) return;
    Host h;
    h.ip = ip;
    h.device.address = ip;
    h.device.port = o_.port;
    hosts_.push_back(std::move(h));
  };
  for (const auto& ip : targets.addresses) add(ip);
  for (const std::string& name : targets.names) {
    snmp::DeviceAddress a;
    a.kind = snmp::DeviceAddress::Kind::name;
    a.name = name;
    const snmp::Resolution r = snmp::resolve(a, std::max(o_.timeout, milliseconds(1000)), o_.cancel.get());
    if (r.status != snmp::Resolution::Status::found) {
      summary_.unresolved.push_back(name + ": " + (r.reason.empty() ? "not resolved" : r.reason));
      continue;
    }
    for (const auto& ip : r.addresses) add(ip);
  }
}

void Scanner::start(std::size_t h, Probe probe) {
  Flight f;
  f.host = h;
  f.probe = probe;
  const snmp::UdpAddress to(hosts_[h].ip, o_.port);
  const auto per_send = std::max<milliseconds::rep>(o_.timeout.count() / (o_.retries + 1) / 10, 1);
  snmp::Pdu pdu;
  if (probe.kind == Probe::Kind::community) {
    const CommunityProbe& c = o_.communities[probe.index];
    auto t = std::make_unique<snmp::CTarget>(to);
    t->set_version(c.version);
    t->set_readcommunity(snmp::OctetStr(c.community.c_str()));
    f.target = std::move(t);
    pdu = probe_pdu(snmp::SNMP_SECURITY_LEVEL_NOAUTH_NOPRIV, "");
  } else {
    auto t = std::make_unique<snmp::UTarget>(to);
    if (probe.kind == Probe::Kind::engine) {
      // No user: the discovery's report is all this asks for; what would
      // follow it fails here, unsent.
      t->set_security_name(snmp::OctetStr());
      pdu = probe_pdu(snmp::SNMP_SECURITY_LEVEL_NOAUTH_NOPRIV, "");
    } else {
      const UserProbe& u = o_.users[probe.index];
      t->set_security_name(u.usm.user_name);
      t->set_engine_id(snmp::OctetStr(hosts_[h].device.engine_id));
      pdu = probe_pdu(u.usm.security_level, u.context);
    }
    f.target = std::move(t);
  }
  f.target->set_timeout(static_cast<unsigned long>(per_send));
  f.target->set_retry(0);
  f.first_sent = Clock::now();
  ++summary_.requests;
  ++summary_.datagrams;
  ++hosts_[h].open;
  // The target lives behind its pointer, wherever the flight moves.
  snmp::SnmpTarget& target = *f.target;
  const std::uint64_t id = snmp_->start_request(std::move(pdu), target, snmp::sNMP_PDU_GET, 0, 0);
  flights_.emplace(id, std::move(f));
}

void Scanner::start_next() {
  if (!urgent_.empty()) {
    const auto [h, probe] = urgent_.front();
    urgent_.pop_front();
    start(h, probe);
    return;
  }
  const std::size_t h = next_host_;
  const std::size_t j = next_probe_;
  Probe p;
  if (j < o_.communities.size()) {
    p = Probe{Probe::Kind::community, j};
  } else {
    p = Probe{Probe::Kind::engine, 0};
  }
  if (++next_probe_ >= probes_per_host()) {
    next_probe_ = 0;
    ++next_host_;
    hosts_[h].queued = true;
  }
  start(h, p);
}

void Scanner::done(Flight& f, snmp::RequestEvent& e) {
  Host& host = hosts_[f.host];
  Device& d = host.device;
  const bool any_answer = e.bytes > 0;
  auto first_answer = [&] {
    if (!host.answered) {
      host.answered = true;
      d.reply_time = std::chrono::duration_cast<milliseconds>(Clock::now() - f.first_sent);
    }
  };
  switch (f.probe.kind) {
    case Probe::Kind::community: {
      if (!any_answer || e.pdu.get_type() != snmp::sNMP_PDU_RESPONSE) break;
      first_answer();
      const CommunityProbe& c = o_.communities[f.probe.index];
      Answered a{c.set, c.version == snmp::version1 ? "v1" : "v2c"};
      if (std::find(d.answered.begin(), d.answered.end(), a) == d.answered.end()) d.answered.push_back(a);
      if (e.pdu.get_error_status() == 0) take_values(e.pdu, d);
      break;
    }
    case Probe::Kind::engine: {
      const auto& id = static_cast<snmp::UTarget&>(*f.target).get_engine_id();
      if (id.len() == 0) break;
      first_answer();
      d.engine_answered = true;
      d.engine_id.assign(id.data(), id.data() + id.len());
      for (const std::size_t u : users_tried_) urgent_.emplace_back(f.host, Probe{Probe::Kind::user, u});
      break;
    }
    case Probe::Kind::user: {
      if (!any_answer || e.pdu.get_type() != snmp::sNMP_PDU_RESPONSE) break;
      first_answer();
      Answered a{o_.users[f.probe.index].set, "v3"};
      if (std::find(d.answered.begin(), d.answered.end(), a) == d.answered.end()) d.answered.push_back(a);
      if (e.pdu.get_error_status() == 0) take_values(e.pdu, d);
      break;
    }
  }
}

void Scanner::handle(snmp::RequestEvent& e) {
  auto it = flights_.find(e.request);
  if (it == flights_.end()) return;
  Flight& f = it->second;
  if (e.kind == snmp::RequestEvent::Kind::timed_out) {
    if (f.sends <= o_.retries) {
      ++f.sends;
      ++summary_.datagrams;
      snmp_->resend_request(e.request);
    } else {
      snmp_->give_up_request(e.request);
    }
    return;
  }
  if (e.kind != snmp::RequestEvent::Kind::done) return;
  done(f, e);
  const std::size_t h = f.host;
  flights_.erase(it);
  --hosts_[h].open;
  host_may_be_over(h);
}

void Scanner::host_may_be_over(std::size_t h) {
  Host& host = hosts_[h];
  if (host.over || !host.queued || host.open != 0 ||
      std::any_of(urgent_.begin(), urgent_.end(), [h](const auto& u) { return u.first == h; }))
    return;
  ++done_hosts_;
  if (!host.answered) {
    host.over = true;
    return;
  }
  if (o_.reverse_names) {
    names_waiting_.push_back(h);
    names_due(false);
  } else {
    tell(host);
  }
}

void Scanner::tell(Host& host) {
  if (host.over) return;
  host.over = true;
  ++summary_.found;
  if (host.device.credentials_unknown()) ++summary_.credentials_unknown;
  sink_.found(host.device);
}

void Scanner::names_due(bool all_now) {
  const auto now = Clock::now();
  std::erase_if(names_asked_, [&](std::size_t h) {
    Host& host = hosts_[h];
    bool finished = false;
    {
      const std::lock_guard lock(host.lookup->mu);
      finished = host.lookup->done;
      if (finished) host.device.name = host.lookup->name;
    }
    if (!finished && !all_now && now < host.name_deadline) return false;
    tell(host);
    return true;
  });
  while (!names_waiting_.empty() && (all_now || names_asked_.size() < kNamesAtOnce)) {
    const std::size_t h = names_waiting_.front();
    names_waiting_.pop_front();
    if (all_now) {
      tell(hosts_[h]);
      continue;
    }
    hosts_[h].lookup = look_up(hosts_[h].ip, lookup_threads_);
    hosts_[h].name_deadline = now + o_.names_limit;
    names_asked_.push_back(h);
  }
}

void Scanner::report_progress(bool now) {
  const auto t = Clock::now();
  if (!now && t - last_progress_ < milliseconds(100)) return;
  last_progress_ = t;
  Progress p;
  p.addresses = hosts_.size();
  p.done = done_hosts_;
  p.requests = summary_.requests;
  p.found = summary_.found;
  const std::size_t left_requests = (hosts_.size() - next_host_) * probes_per_host() + urgent_.size();
  p.left = milliseconds(static_cast<milliseconds::rep>(1000.0 * static_cast<double>(left_requests) / o_.rate)) +
           (flights_.empty() && left_requests == 0 ? milliseconds(0) : o_.timeout);
  sink_.progress(p);
}

Summary Scanner::run(const Targets& targets) {
  started_ = Clock::now();
  add_hosts(targets);
  summary_.addresses = hosts_.size();
  int status = 0;
  snmp_ = std::make_unique<snmp::Snmp>(status);
  if (status != 0) {
    summary_.error = std::string("no socket for the scan: ") + snmp::Snmp::error_msg(status);
    return summary_;
  }
  snmp_->set_cancel(o_.cancel);
  if (o_.engine_discovery) {
    std::map<std::string, std::string> names;  // user name -> the set tried with it
    for (std::size_t i = 0; i < o_.users.size(); ++i) {
      const ops::UsmParams& u = o_.users[i].usm;
      const std::string name(reinterpret_cast<const char*>(u.user_name.data()), u.user_name.len());
      if (const auto [it, added] = names.emplace(name, o_.users[i].set); !added) {
        summary_.not_tried.push_back(o_.users[i].set + ": its user name is that of set " + it->second +
                                     ", which is tried in its place");
        continue;
      }
      if (!mp_) {
        mp_ = ops::setup_usm(u);
      } else {
        (void)mp_->get_usm()->add_usm_user(u.user_name, u.user_name, u.auth_protocol, u.priv_protocol,
                                           u.auth_password, u.priv_password);
      }
      users_tried_.push_back(i);
    }
    if (!mp_) mp_ = std::make_unique<snmp::v3MP>(snmp::OctetStr(), 0, status);
    snmp_->use_v3mp(mp_.get());
  }

  const double rate = std::clamp(o_.rate, 1, kMostRate);
  const double burst = std::max(1.0, rate / 50.0);
  double tokens = 1.0;
  auto refilled = Clock::now();
  while (!(o_.cancel && o_.cancel->triggered())) {
    const auto now = Clock::now();
    tokens = std::min(burst, tokens + rate * std::chrono::duration<double>(now - refilled).count());
    refilled = now;
    while (tokens >= 1.0 && has_work()) {
      start_next();
      tokens -= 1.0;
    }
    names_due(false);
    report_progress(false);
    if (flights_.empty() && !has_work() && names_asked_.empty() && names_waiting_.empty()) break;
    milliseconds idle(100);
    if (has_work()) idle = milliseconds(static_cast<milliseconds::rep>(std::ceil(1000.0 * (1.0 - tokens) / rate)));
    if (!names_asked_.empty()) idle = std::min(idle, milliseconds(10));
    idle = std::max(idle, milliseconds(1));
    if (flights_.empty()) {
      pause(o_.cancel.get(), idle);
      continue;
    }
    snmp::RequestEvent e = snmp_->wait_requests(idle);
    if (e.kind == snmp::RequestEvent::Kind::stopped) break;
    handle(e);
    // Whatever else is due already, before the next send.
    for (e = snmp_->wait_requests(milliseconds(0)); e.kind == snmp::RequestEvent::Kind::done ||
                                                    e.kind == snmp::RequestEvent::Kind::timed_out;
         e = snmp_->wait_requests(milliseconds(0)))
      handle(e);
  }
  summary_.stopped = o_.cancel && o_.cancel->triggered();
  if (summary_.stopped) {
    // What was found stays: every host that answered, named or not.
    for (auto& [id, f] : flights_) snmp_->forget_request(id);
    flights_.clear();
    names_due(true);
    for (Host& h : hosts_)
      if (h.answered) tell(h);
  }
  report_progress(true);
  summary_.took = std::chrono::duration_cast<milliseconds>(Clock::now() - started_);
  return summary_;
}

}  // namespace

std::string Device::versions() const {
  if (credentials_unknown()) return "SNMPv3, credentials unknown";
  std::string out;
  for (const Answered& a : answered) {
    if (!out.empty()) out += ", ";
    out += a.version + " (" + a.set + ")";
  }
  if (engine_answered && std::none_of(answered.begin(), answered.end(), [](const Answered& a) {
        return a.version == "v3";
      }))
    out += ", SNMPv3 (credentials unknown)";
  return out;
}

std::string check_options(const ScanOptions& o) {
  if (o.rate < 1 || o.rate > kMostRate)
    return "the rate must be 1 to " + std::to_string(kMostRate) + " requests a second";
  if (o.timeout < milliseconds(10)) return "the time-out must be at least 10 ms";
  if (o.retries < 0 || o.retries > 10) return "retries must be 0 to 10";
  if (o.communities.empty() && !o.engine_discovery) return "nothing to try: no community and no SNMPv3";
  return {};
}

Summary scan(const Targets& targets, const ScanOptions& options, ScanSink& sink) {
  Scanner s(options, sink);
  return s.run(targets);
}

}  // namespace discover
