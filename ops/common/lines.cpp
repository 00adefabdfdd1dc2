#include "lines.h"

#include <charconv>
#include <variant>

#include "snmp/print_forms.h"
#include "snmp/snmp.h"

namespace ops {
namespace {

std::u16string number(std::int64_t n) { return widen(std::to_string(n)); }

}  // namespace

std::u16string widen(std::string_view narrow) {
  std::u16string wide;
  append_widened(wide, narrow);
  return wide;
}

void append_widened(std::u16string& wide, std::string_view narrow) {
  const std::size_t start = wide.size();
  wide.resize(start + narrow.size());
  char16_t* out = wide.data() + start;
  for (const char c : narrow) *out++ = static_cast<char16_t>(static_cast<unsigned char>(c));
}

std::u16string address_warning_line(std::string_view address_text) {
  return u"Invalid Address or DNS Name, " + widen(address_text) + u"\n";
}

std::u16string session_failure_line(int status) {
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
  return u" Community=" + std::u16string(masked_community) + u"\n";
}

std::u16string binding_number_line(int index) { return u"VB nr: " + number(index) + u"\n"; }

std::u16string binding_line(const snmp::Vb& vb) {
  std::u16string line;
  (void)append_binding_line(line, vb);
  return line;
}

namespace {

// Writes the decimal digits of n at p, widened; answers the end.
template <typename Int>
char16_t* put_number(char16_t* p, Int n) {
  char digits[24];
  const char* const end = std::to_chars(digits, digits + sizeof digits, n).ptr;
  for (const char* d = digits; d != end; ++d) *p++ = static_cast<char16_t>(*d);
  return p;
}

// The same for an arc, most of which are one or two digits.
char16_t* put_arc(char16_t* p, std::uint32_t n) {
  if (n < 10) {
    *p++ = static_cast<char16_t>(u'0' + n);
    return p;
  }
  if (n < 100) {
    *p++ = static_cast<char16_t>(u'0' + n / 10);
    *p++ = static_cast<char16_t>(u'0' + n % 10);
    return p;
  }
  return put_number(p, n);
}

// Appends the decimal digits of n, widened.
template <typename Int>
void append_number(std::u16string& out, Int n) {
  const std::size_t start = out.size();
  out.resize(start + 24);
  out.resize(static_cast<std::size_t>(put_number(out.data() + start, n) - out.data()));
}

// The bytes of a text value exactly as Vb::get_printable_value gives them
// (every byte printable, CR and LF included), widened; false for bytes that
// print as a hex dump. `plain` is false when they hold a CR or LF or end in
// a space.
bool append_text_bytes(std::u16string& out, const std::vector<std::uint8_t>& bytes, bool& plain) {
  plain = !bytes.empty() && bytes.back() != ' ';
  for (const std::uint8_t b : bytes) {
    if (b == '\r' || b == '\n') {
      plain = false;
    } else if (!snmp::print_forms::printable_byte(b)) {
      return false;
    }
  }
  const std::size_t start = out.size();
  out.resize(start + bytes.size());
  char16_t* p = out.data() + start;
  for (const std::uint8_t b : bytes) *p++ = static_cast<char16_t>(b);
  return true;
}

// The printable value of the kinds walks are made of, written in place;
// false when the binding's value is of another kind (its text then comes
// from Vb::get_printable_value).
bool append_value(std::u16string& out, const snmp::Vb& vb, bool& plain) {
  plain = true;
  if (vb.exception() != 0 || vb.malformed()) return false;
  const snmp::Vb::Value& value = vb.value();
  switch (vb.value_syntax()) {
    case snmp::sNMP_SYNTAX::INT32:
      if (const auto* v = std::get_if<std::int64_t>(&value)) {
        append_number(out, *v);
        return true;
      }
      return false;
    case snmp::sNMP_SYNTAX::CNTR32:
    case snmp::sNMP_SYNTAX::GAUGE32:
      if (const auto* v = std::get_if<std::uint32_t>(&value)) {
        append_number(out, *v);
        return true;
      }
      return false;
    case snmp::sNMP_SYNTAX::CNTR64:
      if (const auto* v = std::get_if<std::uint64_t>(&value)) {
        append_number(out, *v);
        return true;
      }
      return false;
    case snmp::sNMP_SYNTAX::OCTETS:
      if (const auto* v = std::get_if<std::vector<std::uint8_t>>(&value)) return append_text_bytes(out, *v, plain);
      return false;
    case snmp::sNMP_SYNTAX::OID:
      if (const auto* v = std::get_if<snmp::Oid>(&value)) {
        append_oid(out, *v);
        plain = !v->arcs().empty();
        return true;
      }
      return false;
    default:
      return false;
  }
}

}  // namespace

void append_oid(std::u16string& out, const snmp::Oid& oid) {
  const std::vector<std::uint32_t>& arcs = oid.arcs();
  // Each arc takes at most 10 digits and its dot.
  const std::size_t start = out.size();
  out.resize(start + arcs.size() * 11);
  char16_t* p = out.data() + start;
  for (std::size_t i = 0; i < arcs.size(); ++i) {
    if (i != 0) *p++ = u'.';
    p = put_arc(p, arcs[i]);
  }
  out.resize(static_cast<std::size_t>(p - out.data()));
}

bool append_binding_line(std::u16string& out, const snmp::Vb& vb) {
  out += u"Oid = ";
  append_oid(out, vb.get_oid());
  out += u"  Value = ";
  bool plain = true;
  if (!append_value(out, vb, plain)) {
    // Other values are searched as the sink always searched them.
    append_widened(out, vb.get_printable_value());
    plain = false;
  }
  out += u'\n';
  return plain;
}

std::u16string syntax_line(std::uint32_t syntax) { return u"Syntax = " + number(syntax) + u"\n"; }

std::u16string exception_line(std::uint32_t syntax) { return u"Exception: " + number(syntax) + u" occured.\n"; }

std::string status_text(int status, const snmp::Pdu* answer) {
  // RFC 3416 3: error-status is noError(0) .. inconsistentName(18).
  constexpr int kLastErrorStatus = 18;
  const bool from_agent = answer != nullptr && answer->get_type() == snmp::sNMP_PDU_RESPONSE &&
                          answer->get_error_status() == status;
  if (from_agent && (status < 0 || status > kLastErrorStatus)) return "unknown error status " + std::to_string(status);
  return snmp::Snmp::error_msg(status);
}

std::u16string error_line_with_code(std::u16string_view error_lead_in, int status, const snmp::Pdu* answer) {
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
  return kGetLeadIns;
}

std::u16string not_increasing_line(std::u16string_view error_lead_in, const snmp::Oid& previous, const snmp::Vb& vb) {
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
  if (status <= 0 || answer.get_type() != snmp::sNMP_PDU_RESPONSE || answer.get_error_status() != status) return {};
  const std::string_view name = snmp::error_status_name(status);
  std::u16string line = u"Error Status = " + (name.empty() ? number(status) : widen(name));
  const std::int32_t index = answer.get_error_index();
  line += u", Error Index = " + number(index);
  snmp::Vb failing;
  if (index >= 1 && answer.get_vb(failing, index - 1)) line += u", Oid = " + widen(failing.get_printable_oid());
  line += u"\n";
  return line;
}

bool is_exception_syntax(std::uint32_t syntax) {
  return syntax == snmp::sNMP_SYNTAX::NOSUCHOBJECT || syntax == snmp::sNMP_SYNTAX::NOSUCHINSTANCE ||
         syntax == snmp::sNMP_SYNTAX::ENDOFMIBVIEW;
}

}  // namespace ops
