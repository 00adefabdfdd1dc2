/*
 * Builds the text lines of a run by joining fixed wording with widened addresses, OIDs and
 * numbers. The functions keep no state and write to no buffer, so the order of lines is the
 * caller's choice. Failure lines share one path: a stopped wait is sorted out first, then
 * status_text decides whether the number is the agent's or the library's.
 */
#include "lines.h"

#include <charconv>
#include <variant>

#include "snmp/print_forms.h"
#include "snmp/snmp.h"

namespace ops {
namespace {

std::u16string number(std::int64_t n) { return widen(std::to_string(n)); }

}  // namespace

std::u16string address_warning_line(std::string_view address_text) {
  return u"Invalid Address or DNS Name, " + widen(address_text) + u"\n";
}

std::u16string session_failure_line(int status) {
  // No answer Pdu is involved when a session is created, so the library's text is taken directly
  // instead of through status_text.
  return u"SNMP++ Session Create Fail, " + widen(snmp::Snmp::error_msg(status)) + u"\n";
}

std::u16string header_line(std::u16string_view lead_in, std::string_view address_text, int version_digit,
                           std::int32_t timeout_ms, bool bulk_tail, int retries, int max_repetitions) {
  std::u16string line(lead_in);
  line += widen(address_text);
  line += u" SNMPV" + number(version_digit);
  line += u" Retries=" + number(retries);
  line += u" Timeout=" + number(timeout_ms) + u"ms";
  if (bulk_tail) line += u" Non Reptrs=" + number(kNonRepeaters) + u" Max Reps=" + number(max_repetitions);
  line += u"\n";
  return line;
}

std::u16string community_line(std::u16string_view masked_community) {
  // The text is written as given, so the caller must have masked it already.
  return u" Community=" + std::u16string(masked_community) + u"\n";
}

std::u16string binding_number_line(int index) { return u"VB nr: " + number(index) + u"\n"; }

std::u16string syntax_line(std::uint32_t syntax) { return u"Syntax = " + number(syntax) + u"\n"; }

std::u16string exception_line(std::uint32_t syntax) { return u"Exception: " + number(syntax) + u" occured.\n"; }

std::string status_text(int status, const snmp::Pdu* answer) {
  // RFC 3416 3: error-status is noError(0) .. inconsistentName(18).
  constexpr int kLastErrorStatus = 18;
  // Matching the status alone is not enough: the Pdu must also be a Response, since the same
  // number may otherwise come from the library.
  const bool from_agent = answer != nullptr && answer->get_type() == snmp::sNMP_PDU_RESPONSE &&
                          answer->get_error_status() == status;
  // A Response with error-status 25 gives "unknown error status 25"; status 2, or a library code
  // that the Pdu does not carry, goes on to error_msg.
  if (from_agent && (status < 0 || status > kLastErrorStatus)) return "unknown error status " + std::to_string(status);
  return snmp::Snmp::error_msg(status);
}

std::u16string error_line_with_code(std::u16string_view error_lead_in, int status, const snmp::Pdu* answer) {
  // Tested before any text is built, so a stopped request shows neither the error lead-in nor a
  // code.
  if (status == snmp::SNMP_CLASS_SHUTDOWN) return stopped_line();
  return std::u16string(error_lead_in) + widen(status_text(status, answer)) + u" (" + number(status) + u")\n";
}

std::u16string error_line(std::u16string_view error_lead_in, int status, const snmp::Pdu* answer) {
  if (status == snmp::SNMP_CLASS_SHUTDOWN) return stopped_line();
  return std::u16string(error_lead_in) + widen(status_text(status, answer)) + u"\n";
}

std::u16string empty_answer_line(std::u16string_view error_lead_in) {
  return std::u16string(error_lead_in) + u"empty answer: no variable bindings\n";
}

std::u16string end_of_view_line(const snmp::Vb& vb) {
  return u"Oid = " + widen(vb.get_printable_oid()) + u"  End of MIB view.\n";
}

std::u16string stopped_line() { return u"Stopped before the answer came.\n"; }

const LeadIns& lead_ins(Request request) {
  switch (request) {
    case Request::get: return kGetLeadIns;
    case Request::get_next: return kGetNextLeadIns;
    case Request::get_bulk: return kGetBulkLeadIns;
    case Request::walk: return kWalkLeadIns;
    case Request::set: return kSetLeadIns;
  }
  // Reached only by a value outside the listed enumerators; the result must still refer to a
  // lasting object.
  return kGetLeadIns;
}

std::u16string not_increasing_line(std::u16string_view error_lead_in, const snmp::Oid& previous, const snmp::Vb& vb) {
  // Nothing is compared here: the caller has found the order broken, and equal OIDs count too,
  // hence the >=.
  return std::u16string(error_lead_in) + u"OID not increasing: " + widen(previous.get_printable()) + u" >= " +
         widen(vb.get_printable_oid()) + u"\n";
}

std::u16string end_of_mib_line() { return u"End of MIB Reached\n"; }

std::u16string end_of_subtree_line() { return u"End of Subtree Reached\n"; }

std::u16string request_total_line(std::int64_t requests) {
  return u"Total # of Requests = " + number(requests) + u"\n";
}

std::u16string object_total_line(std::int64_t objects) {
  return u"Total # of Objects  = " + number(objects) + u"\n";
}

std::u16string error_status_line(int status, const snmp::Pdu& answer) {
  // An empty string rather than a bare line feed, so the result can be appended without a test.
  if (status <= 0 || answer.get_type() != snmp::sNMP_PDU_RESPONSE || answer.get_error_status() != status) return {};
  const std::string_view name = snmp::error_status_name(status);
  std::u16string line = u"Error Status = " + (name.empty() ? number(status) : widen(name));
  const std::int32_t index = answer.get_error_index();
  line += u", Error Index = " + number(index);
  snmp::Vb failing;
  // The error index counts from 1 and get_vb from 0, so index 3 reads binding 2. Index 0 names no
  // binding, and the test on it must come first to keep -1 from get_vb; when get_vb fails, the
  // line simply ends after the index.
  if (index >= 1 && answer.get_vb(failing, index - 1)) line += u", Oid = " + widen(failing.get_printable_oid());
  line += u"\n";
  return line;
}

bool is_exception_syntax(std::uint32_t syntax) {
  // These arrive as the syntax of a single binding, not as an error-status, so a Response with
  // status 0 can still hold them and each binding needs its own check.
  return syntax == snmp::sNMP_SYNTAX::NOSUCHOBJECT || syntax == snmp::sNMP_SYNTAX::NOSUCHINSTANCE ||
         syntax == snmp::sNMP_SYNTAX::ENDOFMIBVIEW;
}

}  // namespace ops
