/*
 * Keeps one SNMP value as a type code, a variant that holds the data, an exception code and a
 * malformed mark, and turns it into text. The setters write these four fields together, so nothing
 * of an earlier value shows through when an object is reused. Reading goes by rank: an exception
 * hides the type and the text, a malformed mark comes next, and only then does the type code
 * choose how the data is printed.
 */
#include "snmp/vb.h"

#include <cstdio>

#include "snmp/print_forms.h"

namespace snmp {

namespace {

// Four bytes print as dotted decimal, so C0 00 02 01 gives 192.0.2.1. Sixteen bytes print as eight
// groups of four hex digits, with zeros written out and no "::". For other lengths the result is
// empty.
std::string ipaddress_text(const std::vector<std::uint8_t>& b) {
  std::string out;
  if (b.size() == 4) {
    for (std::size_t i = 0; i < 4; ++i) {
      if (i != 0) out.push_back('.');
      out += std::to_string(b[i]);
    }
  } else if (b.size() == 16) {
    char buf[8];
    for (std::size_t i = 0; i < 16; i += 2) {
      if (i != 0) out.push_back(':');
      std::snprintf(buf, sizeof buf, "%02x%02x", b[i], b[i + 1]);
      out += buf;
    }
  }
  return out;
}

// The SMI's name of a value type, for the mark of a malformed value.
const char* type_name(std::uint32_t syntax) {
  // Octet strings and Opaque have no case here, so their mark reads "[malformed value]".
  switch (syntax) {
    case sNMP_SYNTAX::INT32:
      return "INTEGER";
    case sNMP_SYNTAX::OID:
      return "OBJECT IDENTIFIER";
    case sNMP_SYNTAX::IPADDR:
      return "IpAddress";
    case sNMP_SYNTAX::CNTR32:
      return "Counter32";
    case sNMP_SYNTAX::GAUGE32:
      return "Gauge32";
    case sNMP_SYNTAX::TIMETICKS:
      return "TimeTicks";
    case sNMP_SYNTAX::CNTR64:
      return "Counter64";
    default:
      return "value";
  }
}

// "[malformed IpAddress] C0 00 02": the mark, then every byte in upper-case hex.
std::string malformed_text(std::uint32_t syntax, const std::vector<std::uint8_t>& raw) {
  std::string out = "[malformed ";
  out += type_name(syntax);
  out += ']';
  // A space, two hex digits and the terminating null fill the four bytes exactly.
  char buf[4];
  for (const std::uint8_t b : raw) {
    std::snprintf(buf, sizeof buf, " %02X", b);
    out += buf;
  }
  return out;
}

}  // namespace

// set_exception leaves the null type in syntax_, so the exception has to be looked at first or it
// would read as a plain null.
std::uint32_t Vb::get_syntax() const { return exception_ != 0 ? exception_ : syntax_; }

std::string Vb::get_printable_value() const {
  if (exception_ != 0) return "";
  if (malformed_) {
    const auto* raw = std::get_if<std::vector<std::uint8_t>>(&value_);
    return malformed_text(syntax_, raw ? *raw : std::vector<std::uint8_t>{});
  }
  // get_if gives a null pointer when the variant holds another type than syntax_ suggests. That
  // case leaves the switch and prints as empty text instead of throwing.
  switch (syntax_) {
    case sNMP_SYNTAX::INT32:
      if (const auto* v = std::get_if<std::int64_t>(&value_)) return std::to_string(*v);
      break;
    case sNMP_SYNTAX::CNTR32:
    case sNMP_SYNTAX::GAUGE32:
      if (const auto* v = std::get_if<std::uint32_t>(&value_)) return std::to_string(*v);
      break;
    case sNMP_SYNTAX::TIMETICKS:
      if (const auto* v = std::get_if<std::uint32_t>(&value_)) return print_forms::timeticks(*v);
      break;
    case sNMP_SYNTAX::CNTR64:
      if (const auto* v = std::get_if<std::uint64_t>(&value_)) return std::to_string(*v);
      break;
    case sNMP_SYNTAX::OCTETS:
    case sNMP_SYNTAX::OPAQUE:
      if (const auto* v = std::get_if<std::vector<std::uint8_t>>(&value_)) return print_forms::octets(*v);
      break;
    case sNMP_SYNTAX::IPADDR:
      if (const auto* v = std::get_if<std::vector<std::uint8_t>>(&value_)) return ipaddress_text(*v);
      break;
    case sNMP_SYNTAX::OID:
      if (const auto* v = std::get_if<Oid>(&value_)) return v->get_printable();
      break;
    default:
      break;
  }
  return "";
}

void Vb::set_null() {
  syntax_ = sNMP_SYNTAX::NULL_;
  value_ = Null{};
  exception_ = 0;
  malformed_ = false;
}

void Vb::set_int32(std::int32_t v) { set_int64(v); }

// The type code is INT32 but the full 64 bits are kept, so a number beyond the 32-bit range, such
// as 4294967295, prints unchanged.
void Vb::set_int64(std::int64_t v) {
  syntax_ = sNMP_SYNTAX::INT32;
  value_ = v;
  exception_ = 0;
  malformed_ = false;
}

void Vb::set_uint32(std::uint32_t syntax, std::uint32_t v) {
  // A type code other than Counter32 or TimeTicks is stored as Gauge32, which keeps the code in
  // step with the 32-bit data.
  if (syntax != sNMP_SYNTAX::CNTR32 && syntax != sNMP_SYNTAX::TIMETICKS) syntax = sNMP_SYNTAX::GAUGE32;
  syntax_ = syntax;
  value_ = v;
  exception_ = 0;
  malformed_ = false;
}

void Vb::set_counter64(std::uint64_t v) {
  syntax_ = sNMP_SYNTAX::CNTR64;
  value_ = v;
  exception_ = 0;
  malformed_ = false;
}

void Vb::set_octets(std::uint32_t syntax, std::vector<std::uint8_t> bytes) {
  syntax_ = syntax == sNMP_SYNTAX::OPAQUE ? sNMP_SYNTAX::OPAQUE : sNMP_SYNTAX::OCTETS;
  value_ = std::move(bytes);
  exception_ = 0;
  malformed_ = false;
}

void Vb::set_oid_value(Oid v) {
  syntax_ = sNMP_SYNTAX::OID;
  value_ = std::move(v);
  exception_ = 0;
  malformed_ = false;
}

// The length is not checked here; ipaddress_text decides by it what to print.
void Vb::set_ipaddress(std::vector<std::uint8_t> bytes) {
  syntax_ = sNMP_SYNTAX::IPADDR;
  value_ = std::move(bytes);
  exception_ = 0;
  malformed_ = false;
}

void Vb::set_exception(std::uint32_t code) {
  // An unknown code returns before any field is touched, so the earlier value stays.
  if (code != sNMP_SYNTAX::NOSUCHOBJECT && code != sNMP_SYNTAX::NOSUCHINSTANCE && code != sNMP_SYNTAX::ENDOFMIBVIEW) {
    return;
  }
  syntax_ = sNMP_SYNTAX::NULL_;
  value_ = Null{};
  exception_ = code;
  malformed_ = false;
}

void Vb::set_malformed(std::uint32_t syntax, std::vector<std::uint8_t> raw) {
  // The claimed type is kept beside the raw bytes so that the printed mark can name it.
  syntax_ = syntax;
  value_ = std::move(raw);
  exception_ = 0;
  malformed_ = true;
}

}  // namespace snmp
