#include "request.h"

#include <algorithm>
#include <utility>

#include "ops/destination.h"
#include "ops/run.h"

namespace watch::detail {

std::string status_text(int status) { return std::string(snmp::Snmp::error_msg(status)) + " (" + std::to_string(status) + ")"; }

namespace {

// sysUpTime and friends fit many to a request; a device whose answers are
// smaller says so with tooBig, and the requests shrink.
constexpr std::size_t kMostPerRequest = 64;
// Error-status values of a response (RFC 3416).
constexpr int kTooBig = 1;
constexpr int kNoSuchName = 2;

// A report can come back with status 0, so callers test for it before they read the bindings as
// values.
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

// The device of a target, as a session takes it.
ops::Device device_of(const Target& t) {
  ops::Device d;
  d.version = t.version == Version::v1 ? snmp::version1 : t.version == Version::v2c ? snmp::version2c : snmp::version3;
  d.address = t.address;
  d.community = t.version == Version::v3 ? t.context : t.community;
  d.auth_protocol = t.auth_protocol;
  d.user_name = t.user;
  d.auth_password = t.auth_password;
  d.priv_protocol = t.priv_protocol;
  d.priv_password = t.priv_password;
  return d;
}

// The instances of a column a walk meets, up to a limit; past the column, or
// at the limit, it has seen enough.
class ColumnSink final : public ops::RunSink {
 public:
  ColumnSink(const snmp::Oid& column, std::size_t limit) : column_(column), limit_(limit) {}

  void address_invalid(std::string_view) override {}
  void not_sent(std::u16string_view) override {}
  void header(const ops::Header&) override {}
  void answer(const snmp::Pdu&) override {}
  void request_failed(int, const snmp::Pdu&) override {}
  void walk_bindings(std::span<const snmp::Vb> bindings) override {
    for (const snmp::Vb& vb : bindings) {
      if (done_) return;
      if (!below(column_, vb.get_oid())) {
        done_ = true;
        return;
      }
      if (vb.exception() != 0) continue;
      found.push_back(vb.get_oid());
      if (found.size() >= limit_) done_ = true;
    }
  }
  void walk_end(const ops::WalkEnding& e) override {
    if (e.end == ops::WalkEnd::report && e.answer != nullptr) report = report_text(*e.answer);
  }
  ops::Flow hand_over() override { return done_ ? ops::Flow::enough : ops::Flow::more; }
  void finished(const ops::Outcome&) override {}

  std::vector<snmp::Oid> found;
  std::string report;

 private:
  const snmp::Oid& column_;
  const std::size_t limit_;
  bool done_ = false;
};

}  // namespace

Requester::Requester(Target target, Clock clock, std::shared_ptr<snmp::Cancel> cancel)
    : target_(std::move(target)), clock_(std::move(clock)), cancel_(std::move(cancel)), per_request_(kMostPerRequest) {}

Requester::~Requester() = default;

bool Requester::open(std::string& error) {
  if (session_) return true;
  // A name is looked up for each session (the system's resolver caches),
  // on the poller's thread, within the time-out; Stop ends the lookup.
  const ops::Destination destination =
      ops::find_destination(target_.address, target_.port,
                            std::chrono::milliseconds(static_cast<std::int64_t>(target_.timeout_seconds) * 1000),
                            cancel_.get());
  if (destination.status == ops::Destination::Status::stopped) {
    error = "Stopped before the name was resolved.";
    return false;
  }
  if (destination.status != ops::Destination::Status::found) {
    error = "Invalid Address or DNS Name, " + target_.address + ": " + destination.reason;
    return false;
  }
  ops::Session::Options options;
  options.retries = target_.retries;
  options.timeout_hundredths = static_cast<unsigned long>(target_.timeout_seconds) * 100;
  options.cancel = cancel_;
  int status = 0;
  session_ = ops::Session::open(device_of(target_), destination.addresses, options, status);
  if (!session_) {
    error = "SNMP++ Session Create Fail, " + std::string(snmp::Snmp::error_msg(status));
    return false;
  }
  return true;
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
    std::vector<snmp::Vb> bindings;
    bindings.reserve(asked.size());
    for (const std::size_t i : asked) bindings.emplace_back(oids[i]);
    snmp::Pdu pdu = session_->request(bindings.data(), static_cast<int>(bindings.size()));
    const int status = session_->get(pdu);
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
  error.clear();
  if (limit == 0) return {};
  if (!open(error)) return {};
  // The walk every run makes, ending past the column or at the limit.
  ops::WalkOptions options;
  options.within = column.arcs();
  ColumnSink sink(column, limit);
  int status = 0;
  const ops::WalkEnd end = ops::walk(*session_, column, options, sink, status);
  if (end == ops::WalkEnd::failed) {
    error = status_text(status);
  } else if (end == ops::WalkEnd::report) {
    error = sink.report;
  } else if (end == ops::WalkEnd::stopped) {
    error = status_text(snmp::SNMP_CLASS_SHUTDOWN);
  }
  return std::move(sink.found);
}

}  // namespace watch::detail
