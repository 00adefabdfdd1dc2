// The Gets of one poll: as few requests as the device's answers allow, over
// v1, v2c or v3 (one ops::Session for all of them); and the walk that finds
// a column's instances.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ops/session.h"
#include "snmp/snmp_pp.h"
#include "watch/target.h"

namespace watch::detail {

// The monotonic clock in seconds since some start.
using Clock = std::function<double()>;

// One OID's answer.
struct Answer {
  snmp::Vb vb;         // the binding as the device sent it (may carry an exception)
  double time = 0;     // when its request's answer arrived
  std::string error;   // not empty: no answer for it, and why
};

class Requester {
 public:
  // `cancel`, once triggered, ends the wait of a request at once.
  Requester(Target target, Clock clock, std::shared_ptr<snmp::Cancel> cancel = nullptr);
  ~Requester();
  Requester(const Requester&) = delete;
  Requester& operator=(const Requester&) = delete;

  // Gets every OID, one answer per OID in order. `error` gets the reason
  // when a request failed as a whole (its OIDs carry it too); a failure for
  // one OID alone (an exception, noSuchName, an answer too big for it)
  // leaves it empty.
  std::vector<Answer> get(const std::vector<snmp::Oid>& oids, std::string& error);
  // The instances below `column`, in the device's order, at most `limit`,
  // read by the walk every run makes (ops::walk) on this requester's
  // session; `error` gets the reason when the walk failed.
  std::vector<snmp::Oid> walk(const snmp::Oid& column, std::size_t limit, std::string& error);
  // How many OIDs one request holds now (the device's answer size taught it).
  std::size_t per_request() const { return per_request_; }

 private:
  bool open(std::string& error);
  // The status of the last request made for them.
  int get_chunk(const std::vector<snmp::Oid>& oids, std::size_t from, std::size_t to, std::vector<Answer>& out,
                 std::string& error);

  Target target_;
  Clock clock_;
  std::shared_ptr<snmp::Cancel> cancel_;
  // Over v3 it holds the requester's own engine: every poll after the first
  // finds the device's engine ID learned.
  std::unique_ptr<ops::Session> session_;
  std::size_t per_request_;
};

// "<message> (<status>)" for a failed request.
std::string status_text(int status);

}  // namespace watch::detail
