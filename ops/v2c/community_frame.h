// The SNMPv2c operation frame up to the header lines: output buffer, socket
// layer, address, community, port and time-out, session, request PDU and
// community target.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "lines.h"
#include "ops/worker.h"
#include "snmp/snmp_pp.h"

namespace ops {

// The eight inputs of an SNMPv2c worker.
struct V2cInputs {
  const std::string& address;
  const std::string& port;
  const std::string& community;
  const std::string& timeout;
  const std::string& oid;
  AppendOutput append_output;
  FinishRun finish_run;
  const std::u16string& masked_community;
};

struct CommunityRun {
  std::u16string out;  // the output buffer
  std::unique_ptr<snmp::Snmp> session;
  snmp::CTarget target;
  snmp::Vb request_vb;  // the request's one binding, as built from the OID text
  snmp::Pdu pdu;        // holds request_vb
};

// Runs the frame up to and including the header line (with the bulk tail when
// asked) and the community line. oid_text is the OID of the request's binding;
// version is snmp::version2c or, for an SNMPv1 run, snmp::version1 (the
// header's digit follows it).
// Answers false when the run has ended already (session failure, a port or
// time-out text that makes no number, an OID text that makes no OID): its
// text was handed over and finish_run called.
bool begin_community_run(CommunityRun& run, const V2cInputs& in, const LeadIns& lead_ins, bool bulk_tail,
                         std::string_view oid_text, snmp::snmp_version version = snmp::version2c);

}  // namespace ops
