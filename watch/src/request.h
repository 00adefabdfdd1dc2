// The Gets of one poll: as few requests as the device's answers allow, over
// v1, v2c or v3; and the walk that finds a column's instances.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ops/v3/usm_setup.h"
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
  Requester(Target target, Clock clock);
  ~Requester();
  Requester(const Requester&) = delete;
  Requester& operator=(const Requester&) = delete;

  // Gets every OID, one answer per OID in order. `error` gets the reason
  // when a request failed as a whole (its OIDs carry it too); a failure for
  // one OID alone (an exception, noSuchName, an answer too big for it)
  // leaves it empty.
  std::vector<Answer> get(const std::vector<snmp::Oid>& oids, std::string& error);
  // The instances below `column`, in the device's order, at most `limit`;
  // `error` gets the reason when the walk failed.
  std::vector<snmp::Oid> walk(const snmp::Oid& column, std::size_t limit, std::string& error);
  // How walk_from ended.
  enum class WalkStop { taken, end_of_view, not_increasing, failed };
  // The bindings after `start`, in the device's order, one answer's worth at
  // a time to `take`, which answers false once it has seen enough. Ends at the
  // end of the view (an exception) and at an OID not after the one before it,
  // handing over the bindings before either. `error` gets the reason when a
  // request failed.
  WalkStop walk_from(const snmp::Oid& start, const std::function<bool(const std::vector<snmp::Vb>&)>& take,
                     std::string& error);
  // How many OIDs one request holds now (the device's answer size taught it).
  std::size_t per_request() const { return per_request_; }

 private:
  bool open(std::string& error);
  // kind: 0 Get, 1 GetNext, 2 GetBulk. The engine's status.
  int send(snmp::Pdu& pdu, int kind);
  // The status of the last request made for them.
  int get_chunk(const std::vector<snmp::Oid>& oids, std::size_t from, std::size_t to, std::vector<Answer>& out,
                 std::string& error);

  Target target_;
  Clock clock_;
  std::unique_ptr<snmp::Snmp> session_;
  // Over v3, the requester's own engine: every poll after the first finds the
  // device's engine ID learned.
  std::unique_ptr<snmp::v3MP> mp_;
  std::size_t per_request_;
};

// "<message> (<status>)" for a failed request.
std::string status_text(int status);

}  // namespace watch::detail
