// The SNMPv3 operation frame: output buffer, socket layer, OID, address, port
// and time-out, security values, session, v3MP with its user, request PDU with
// the security level, and the user-based target; and its ending.
#pragma once

#include <memory>
#include <string>

#include "frame.h"
#include "ops/v3/usm_setup.h"
#include "ops/worker.h"
#include "snmp/snmp_pp.h"

namespace ops {

// The thirteen inputs of an SNMPv3 worker.
struct V3Inputs {
  const std::string& address;
  const std::string& port;
  const std::string& context;  // the scoped PDU's contextName; no community goes on the wire
  const std::string& timeout;
  const std::string& oid;
  AppendOutput append_output;
  FinishRun finish_run;
  const std::u16string& masked_community;
  const std::string& auth_protocol;
  const std::string& user_name;
  const std::string& auth_password;
  const std::string& priv_protocol;
  const std::string& priv_password;
};

struct UserRun {
  std::u16string out;  // the output buffer
  RequestNumbers numbers;
  UsmParams usm;
  std::unique_ptr<snmp::Snmp> session;
  std::unique_ptr<snmp::v3MP> mp;
  snmp::UTarget target;
  snmp::Vb request_vb;  // the request's one binding (OID 1 for an empty text)
  snmp::Pdu pdu;        // holds request_vb and the security level
};

// Runs the frame up to the header, which the worker writes itself. Answers
// false when the run has ended already (a port or time-out text that makes no
// number, an OID text that makes no OID, a session that cannot be opened, a v3MP that cannot be created):
// what was written has been handed over and finish_run called.
bool begin_user_run(UserRun& run, const V3Inputs& in);

// The ending of a run that hands over one last text: release the socket
// layer, hand the text over (the answer is not looked at), then the session
// and the v3MP go, then finish_run.
void end_user_run(UserRun& run, std::u16string text, const V3Inputs& in);

// Leaves the plain-words reason of a failed run (ops/v3/failure.h) when the
// run's request ended with a report (status 0 and run.pdu a report) or, with
// privacy, with no answer (status SNMP_CLASS_TIMEOUT).
void note_v3_outcome(const UserRun& run, int status);

// The ending after a walk whose last text has been handed over already.
void close_user_run(UserRun& run, const V3Inputs& in);

}  // namespace ops
