#include "present/result_line.h"

#include <charconv>
#include <variant>

#include "present/text.h"
#include "present/utf.h"
#include "snmp/print_forms.h"

namespace present {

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
        append_dotted(out, *v);
        plain = !v->arcs().empty();
        return true;
      }
      return false;
    default:
      return false;
  }
}

}  // namespace

void append_dotted(std::u16string& out, const snmp::Oid& oid) {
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

bool append_result_binding_line(std::u16string& out, const snmp::Vb& vb) {
  out += u"Oid = ";
  append_dotted(out, vb.get_oid());
  out += u"  Value = ";
  bool plain = true;
  if (!append_value(out, vb, plain)) {
    // Other values are searched as the sink always searched them.
    append_utf16_byte_by_byte(out, vb.get_printable_value());
    plain = false;
  }
  out += u'\n';
  return plain;
}


std::u16string result_binding_line(const snmp::Vb& vb) {
  std::u16string line;
  (void)append_result_binding_line(line, vb);
  return line;
}

std::string one_line_value(const snmp::Vb& vb) {
  if (const auto* bytes = std::get_if<std::vector<std::uint8_t>>(&vb.value());
      bytes != nullptr && vb.exception() == 0 && !vb.malformed() &&
      (vb.value_syntax() == snmp::sNMP_SYNTAX::OCTETS || vb.value_syntax() == snmp::sNMP_SYNTAX::OPAQUE)) {
    bool text = true;
    for (const std::uint8_t b : *bytes) text = text && (snmp::print_forms::printable_byte(b) || b == '\r' || b == '\n');
    if (!text) {
      static constexpr char kHex[] = "0123456789ABCDEF";
      std::string out;
      out.reserve(bytes->size() * 3);
      for (const std::uint8_t b : *bytes) {
        if (!out.empty()) out.push_back(' ');
        out.push_back(kHex[b >> 4]);
        out.push_back(kHex[b & 0x0F]);
      }
      return out;
    }
  }
  return one_line(vb.get_printable_value());
}

}  // namespace present
