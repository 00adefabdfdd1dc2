// Snmp::error_msg and Snmp::error_code: the status texts operators know.
#include <algorithm>
#include <array>

#include "snmp/snmp.h"

namespace snmp {

namespace {

// 0..18: RFC 3416 error-status values.
constexpr std::array<const char*, 19> kProtocol = {
    "Success",
    "SNMP: Response PDU Too Big",
    "SNMP: Variable does not exist",
    "SNMP: Cannot modify variable: Bad Value",
    "SNMP: Cannot modify object, Read Only",
    "SNMP: Cannot perform operation, General Error",
    "SNMP: Cannot access variable, No Access",
    "SNMP: Cannot create/modify variable, Wrong Type",
    "SNMP: Cannot create/set variable, Wrong Length",
    "SNMP: Cannot create/set variable, Wrong Encoding",
    "SNMP: Cannot create/set variable, Wrong Value",
    "SNMP: Cannot create variable, Creation Not Allowed",
    "SNMP: Cannot create/set variable, Inconsistent Value",
    "SNMP: Cannot create/set variable, Resource Unavailable",
    "SNMP: Cannot create/set variable, Commit Failed",
    "SNMP: Cannot create/set variable, Undo Failed",
    "SNMP: Cannot perform operation, Authorization Error",
    "SNMP: Cannot create/set variable, Not Writable",
    "SNMP: Cannot create variable, Inconsistent Name",
};

// Class codes, indexed by -code (index 0 is never used: 0 is "Success").
constexpr std::array<const char*, 25> kClass = {
    "SNMP++: Success",
    "SNMP++: Operation failed",
    "SNMP++: Resource unavailable",
    "SNMP++: Internal error",
    "SNMP++: Unsupported function",
    "SNMP++: SNMP request timed out",
    "SNMP++: Received SNMP Response",
    "SNMP++: Received SNMP Notification (trap or inform)",
    "SNMP++: Closing session with outstanding requests",
    "Unknown error code",
    "SNMP++: Class not valid",
    "SNMP++: Invalid Pdu",
    "SNMP++: Invalid Target",
    "SNMP++: Invalid (null) Callback Function",
    "SNMP++: Invalid Request Id",
    "SNMP++: Invalid Notification Id",
    "SNMP++: SNMP Operation not supported on specified Target",
    "SNMP++: Invalid Object Identifier",
    "SNMP++: Invalid Address",
    "SNMP++: Agent indicates error in SNMP request",
    "SNMP++: Transport is not supported",
    "SNMP++: Transport is in use",
    "SNMP++: Transport operation failed",
    "SNMP++: Transport access denied",
    "SNMP++: Blocked Mode Shutdown",
};

// v3MP codes, indexed by -1400 - code.
constexpr std::array<const char*, 19> kMp = {
    "SNMPv3: v3MP error",
    "SNMPv3: v3MP ok",
    "SNMPv3: Unsupported Security Model",
    "SNMPv3: Message not in Time Window",
    "SNMPv3: received same Message twice",
    "SNMPv3: Invalid Message",
    "SNMPv3: Invalid EngineID",
    "SNMPv3: v3MP not initialized",
    "SNMPv3: Parse Error",
    "SNMPv3: Received Message with unknown MsgID",
    "SNMPv3: Message does not match known message",
    "SNMPv3: Community format error",
    "SNMPv3: Unknown UserName",
    "SNMPv3: Build error",
    "SNMPv3: USM: error",
    "SNMPv3: Unknown pdu handlers",
    "SNMPv3: Unavailable Context",
    "SNMPv3: Unknown Context",
    "SNMPv3: Report sent",
};

// USM codes, indexed by code - 1400.
constexpr std::array<const char*, 21> kUsm = {
    "SNMPv3: USM: ok",
    "SNMPv3: USM: error",
    "SNMPv3: USM: Configfile write error",
    "SNMPv3: USM: Unsupported SecurityLevel",
    "SNMPv3: USM: Unknown SecurityName",
    "SNMPv3: USM: Encryption error",
    "SNMPv3: USM: Decryption error",
    "SNMPv3: USM: Authentication error",
    "SNMPv3: USM: Authentication failure",
    "SNMPv3: USM: Parse error",
    "SNMPv3: USM: Unknown EngineID",
    "SNMPv3: USM: Message not in TimeWindow",
    "SNMPv3: USM: Unsupported AuthProtocol",
    "SNMPv3: USM: Unsupported PrivProtocol",
    "SNMPv3: USM: Address error",
    "SNMPv3: USM: Could not create file",
    "SNMPv3: USM: Could not open file",
    "SNMPv3: USM: Could not rename file",
    "SNMPv3: USM: Could not delete file",
    "SNMPv3: USM: Could not write into file",
    "SNMPv3: USM: Could not read from file",
};

// One row of the table that error_code searches: a counter's full OID, instance arc included, and
// the status it translates to. Rows are 10 or 11 arcs long, so the array takes the longer size and
// len tells how much of it counts.
struct CounterCode {
  // A 10-arc row leaves the last slot zero-initialised. That filler looks just like a real arc 0,
  // so comparisons must stop at len.
  std::array<std::uint32_t, 11> arcs;
  std::size_t len;
  // Goes straight into error_msg(int) when the text is looked up by OID, so it must lie in a range
  // which that function maps.
  int code;
};

// RFC 3414 section 5 (usmStats) and RFC 3412 section 5 / RFC 3413 (snmpMPDStats and context counters).
constexpr CounterCode kCounters[] = {
    {{1, 3, 6, 1, 6, 3, 15, 1, 1, 1, 0}, 11, SNMPv3_USM_UNSUPPORTED_SECURITY_LEVEL},
    {{1, 3, 6, 1, 6, 3, 15, 1, 1, 2, 0}, 11, SNMPv3_USM_NOT_IN_TIME_WINDOW},
    {{1, 3, 6, 1, 6, 3, 15, 1, 1, 3, 0}, 11, SNMPv3_USM_UNKNOWN_SECURITY_NAME},
    {{1, 3, 6, 1, 6, 3, 15, 1, 1, 4, 0}, 11, SNMPv3_USM_UNKNOWN_ENGINEID},
    {{1, 3, 6, 1, 6, 3, 15, 1, 1, 5, 0}, 11, SNMPv3_USM_AUTHENTICATION_FAILURE},
    {{1, 3, 6, 1, 6, 3, 15, 1, 1, 6, 0}, 11, SNMPv3_USM_DECRYPTION_ERROR},
    {{1, 3, 6, 1, 6, 3, 11, 2, 1, 1, 0}, 11, SNMPv3_MP_UNSUPPORTED_SECURITY_MODEL},
    {{1, 3, 6, 1, 6, 3, 11, 2, 1, 2, 0}, 11, SNMPv3_MP_INVALID_MESSAGE},
    {{1, 3, 6, 1, 6, 3, 11, 2, 1, 3, 0}, 11, SNMPv3_MP_UNKNOWN_PDU_HANDLERS},
    {{1, 3, 6, 1, 6, 3, 12, 1, 4, 0}, 10, SNMPv3_MP_UNAVAILABLE_CONTEXT},
    {{1, 3, 6, 1, 6, 3, 12, 1, 5, 0}, 10, SNMPv3_MP_UNKNOWN_CONTEXT},
};

// Any OID that names no counter.
constexpr int kUnknownErrorStatus = 19;

}  // namespace

// Picks a table by the range of status, testing the outer ranges first: -1400 and below would
// otherwise be caught by the plain negative test, and 1400 and above by the protocol one. Each
// index is bounded before use, so any int gives a text. The result points to a string literal: it
// stays valid for the whole run and must not be freed.
const char* Snmp::error_msg(int status) {
  // 1408 gives index 8, "Authentication failure". Codes above 1420 share the last entry, which
  // keeps the index inside the 21 texts.
  if (status >= 1400) return kUsm[static_cast<std::size_t>(status > 1420 ? 20 : status - 1400)];
  // The index grows as the code falls: -1403 gives -1400 + 1403 = 3, "Message not in Time Window".
  // Anything below -1418 is held at index 18.
  if (status <= -1400) return kMp[static_cast<std::size_t>(status < -1418 ? 18 : -1400 - status)];
  // -5 gives index 5, the timeout text. The gap from -25 to -1399 belongs to no table and gets the
  // fixed text.
  if (status < 0) return status >= -24 ? kClass[static_cast<std::size_t>(-status)] : "Unknown error code";
  // Only 0 to 1399 reaches this line; 19 to 1399 has no entry, and 19 is also what error_code
  // returns for an OID it does not know.
  return status <= 18 ? kProtocol[static_cast<std::size_t>(status)] : "SNMP: Unknown Error Status";
}

// Linear search for an exact match. The trailing instance 0 is part of the match:
// 1.3.6.1.6.3.15.1.1.2.0 gives SNMPv3_USM_NOT_IN_TIME_WINDOW, while the same OID without the final
// 0 gives 19.
int Snmp::error_code(const Oid& oid) {
  for (const auto& c : kCounters) {
    // The length test must come first: std::equal reads c.len arcs from the OID without knowing
    // where it ends, so a shorter OID would be read past its end.
    if (oid.len() == c.len && std::equal(c.arcs.begin(), c.arcs.begin() + c.len, oid.arcs().begin())) return c.code;
  }
  return kUnknownErrorStatus;
}

// An OID that matches no row passes through as 19 and comes out as "SNMP: Unknown Error Status",
// so the result is never null.
const char* Snmp::error_msg(const Oid& oid) { return error_msg(error_code(oid)); }

// Gives the short protocol name of a status, where error_msg gives a sentence. It covers 0 to 18
// only; class, v3MP and USM codes yield an empty view, which callers have to expect.
std::string_view error_status_name(int status) {
  // The position in the list is the status value, so the order must not change: 5 is "genErr" and
  // 18 is "inconsistentName". Being static, the array and its literals outlive the returned view.
  static constexpr std::string_view kNames[] = {
      "noError",    "tooBig",        "noSuchName",          "badValue",     "readOnly",
      "genErr",     "noAccess",      "wrongType",           "wrongLength",  "wrongEncoding",
      "wrongValue", "noCreation",    "inconsistentValue",   "resourceUnavailable",
      "commitFailed", "undoFailed",  "authorizationError",  "notWritable",  "inconsistentName"};
  // Both bounds are tied to the 19 names above; a longer list needs a new upper limit here.
  if (status < 0 || status > 18) return {};
  return kNames[status];
}

}  // namespace snmp
