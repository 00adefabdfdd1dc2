// The output lines every worker writes, one function per line format.
//
// Each function returns one whole line ending in a single line feed, exactly
// as it goes into a worker's output buffer (leading space of the community
// line and trailing space of an empty value included). Narrow texts are
// widened byte by byte: ASCII keeps its code, and a byte of 0x80 or more
// becomes the UTF-16 unit of the same number (U+0080..U+00FF), so nothing is
// ever lost or refused.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "ops/outcome.h"
#include "ops/run.h"
#include "ops/widen.h"
#include "present/result_line.h"
#include "snmp/pdu.h"
#include "snmp/vb.h"

namespace ops {

// The lead-ins of each operation's header line and error line.
struct LeadIns {
  std::u16string_view header;
  std::u16string_view error;
};
inline constexpr LeadIns kGetLeadIns{u"SNMP++ Get to ", u"SNMP++ Get Error, "};
inline constexpr LeadIns kGetNextLeadIns{u"SNMP++ GetNext to ", u"SNMP++ GetNext Error, "};
inline constexpr LeadIns kGetBulkLeadIns{u"SNMP++ GetBulk to ", u"SNMP++ GetBulk Error, "};
inline constexpr LeadIns kWalkLeadIns{u"SNMP++ snmpWalk to ", u"SNMP++ snmpWalk Error, "};
inline constexpr LeadIns kSetLeadIns{u"SNMP++ Set to ", u"SNMP++ Set Error, "};
// The lead-ins of a request type.
const LeadIns& lead_ins(Request request);

// "Invalid Address or DNS Name, " + address text
std::u16string address_warning_line(std::string_view address_text);
// "SNMP++ Session Create Fail, " + the status text
std::u16string session_failure_line(int status);
// lead-in + address + " SNMPV" + digit + " Retries=" + retries + " Timeout=" + ms + "ms"
// [+ " Non Reptrs=0 Max Reps=" + max_repetitions when bulk_tail]; the retries
// are the program's one unless a saved device says otherwise
std::u16string header_line(std::u16string_view lead_in, std::string_view address_text, int version_digit,
                           std::int32_t timeout_ms, bool bulk_tail, int retries = kRetries,
                           int max_repetitions = kMaxRepetitions);
// " Community=" + masked community
std::u16string community_line(std::u16string_view masked_community);
// "VB nr: " + index
std::u16string binding_number_line(int index);
// "Oid = " + printable OID + "  Value = " + printable value; the same appended
// to out (true for a plain line); the dotted OID appended to out. The
// presentation library writes them (present/result_line.h).
inline std::u16string binding_line(const snmp::Vb& vb) { return present::result_binding_line(vb); }
inline bool append_binding_line(std::u16string& out, const snmp::Vb& vb) {
  return present::append_result_binding_line(out, vb);
}
inline void append_oid(std::u16string& out, const snmp::Oid& oid) { present::append_dotted(out, oid); }
// "Syntax = " + syntax
std::u16string syntax_line(std::uint32_t syntax);
// "Exception: " + syntax + " occured."
std::u16string exception_line(std::uint32_t syntax);
// The text of a request's status. `answer` is the Pdu the request was made
// with; when it holds the agent's Response and the status is that Response's
// error-status outside RFC 3416's 0..18, the text is "unknown error status "
// + the number (the library's texts for such numbers belong to its own codes).
std::string status_text(int status, const snmp::Pdu* answer);
// error lead-in + status text + " (" + status + ")"; for a request whose wait
// Stop ended (SNMP_CLASS_SHUTDOWN), the stopped line instead.
std::u16string error_line_with_code(std::u16string_view error_lead_in, int status,
                                    const snmp::Pdu* answer = nullptr);
// error lead-in + status text; the stopped line as above.
std::u16string error_line(std::u16string_view error_lead_in, int status, const snmp::Pdu* answer = nullptr);
// error lead-in + "empty answer: no variable bindings", for an answer that held none
std::u16string empty_answer_line(std::u16string_view error_lead_in);
// "Stopped before the answer came."
std::u16string stopped_line();
// "Oid = " + printable OID + "  End of MIB view."
std::u16string end_of_view_line(const snmp::Vb& vb);
// error lead-in + "OID not increasing: " + previous + " >= " + the binding's OID
std::u16string not_increasing_line(std::u16string_view error_lead_in, const snmp::Oid& previous, const snmp::Vb& vb);
// "End of MIB Reached"
std::u16string end_of_mib_line();
// "End of Subtree Reached"
std::u16string end_of_subtree_line();
// "Total # of Requests = " + count
std::u16string request_total_line(std::int64_t requests);
// "Total # of Objects  = " + count
std::u16string object_total_line(std::int64_t objects);

// The error-status of an SNMPv1 run's or a Set's answer, by name, and the
// binding it names: "Error Status = " + name + ", Error Index = " + index, then
// ", Oid = " + the failing binding's printable OID when the index names one of
// the answer's bindings. A status with no name (outside RFC 3416's 1..18)
// shows as its number. Empty when `answer` carries no error-status of the agent
// (`status` is not the error-status of a response: a time-out, for one).
std::u16string error_status_line(int status, const snmp::Pdu& answer);

// The exception syntaxes: noSuchObject, noSuchInstance, endOfMibView.
bool is_exception_syntax(std::uint32_t syntax);

}  // namespace ops
