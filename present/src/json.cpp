#include "present/json.h"

#include <variant>

#include "present/text.h"
#include "present/utf.h"

namespace present {
namespace {

namespace syntax = snmp::sNMP_SYNTAX;

using Bytes = std::vector<std::uint8_t>;

std::string_view as_text(const Bytes& b) { return {reinterpret_cast<const char*>(b.data()), b.size()}; }

// Text: valid UTF-8 with no control character but line breaks and tabs.
bool is_text(const Bytes& b) {
  const std::string_view text = as_text(b);
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    if ((c < 0x20 && c != '\n' && c != '\r' && c != '\t') || c == 0x7F) return false;
    const std::size_t n = utf8_sequence_length(text, i);
    if (n == 0 || (n == 2 && c == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0)) return false;
    i += n;
  }
  return true;
}

void append_hex(std::string& out, const Bytes& b, bool spaced, const char* digits) {
  for (std::size_t i = 0; i < b.size(); ++i) {
    if (spaced && i != 0) out.push_back(' ');
    out.push_back(digits[b[i] >> 4]);
    out.push_back(digits[b[i] & 0xF]);
  }
}

void append_member(std::string& out, std::string_view name) {
  out += ",\"";
  out += name;
  out += "\":";
}

}  // namespace

std::string_view syntax_name(const snmp::Vb& vb) {
  switch (vb.get_syntax()) {
    case syntax::INT32: return "INTEGER";
    case syntax::OCTETS: return "OCTET STRING";
    case syntax::NULL_: return "NULL";
    case syntax::OID: return "OBJECT IDENTIFIER";
    case syntax::IPADDR: return "IpAddress";
    case syntax::CNTR32: return "Counter32";
    case syntax::GAUGE32: return "Gauge32";
    case syntax::TIMETICKS: return "TimeTicks";
    case syntax::OPAQUE: return "Opaque";
    case syntax::CNTR64: return "Counter64";
    case syntax::NOSUCHOBJECT: return "noSuchObject";
    case syntax::NOSUCHINSTANCE: return "noSuchInstance";
    case syntax::ENDOFMIBVIEW: return "endOfMibView";
    default: return "unknown";
  }
}

void append_json_binding_members(std::string& out, const snmp::Vb& vb, const mib::Store* names) {
  const snmp::Oid& oid = vb.get_oid();
  append_member(out, "oid");
  append_json_string(out, oid.get_printable());
  if (names != nullptr && oid.len() > 0) {
    const mib::Lookup known = names->lookup(oid.arcs());
    if (known.node != nullptr) {
      append_member(out, "name");
      append_json_string(out, names->format(oid.arcs(), known));
    }
  }
  append_json_value_members(out, vb);
}

void append_json_value_members(std::string& out, const snmp::Vb& vb) {
  append_member(out, "type");
  append_json_string(out, syntax_name(vb));
  append_member(out, "value");
  const snmp::Vb::Value& value = vb.value();
  const Bytes* bytes = std::get_if<Bytes>(&value);
  if (vb.exception() != 0 || vb.malformed()) {
    out += "null";
    if (vb.malformed() && bytes != nullptr) {
      append_member(out, "hex");
      out.push_back('"');
      append_hex(out, *bytes, false, "0123456789abcdef");
      out.push_back('"');
    }
    return;
  }
  if (const auto* i = std::get_if<std::int64_t>(&value)) {
    out += std::to_string(*i);
  } else if (const auto* u = std::get_if<std::uint32_t>(&value)) {
    out += std::to_string(*u);
  } else if (const auto* u64 = std::get_if<std::uint64_t>(&value)) {
    out += std::to_string(*u64);
  } else if (const auto* o = std::get_if<snmp::Oid>(&value)) {
    append_json_string(out, o->get_printable());
  } else if (bytes != nullptr && vb.value_syntax() == syntax::IPADDR) {
    append_json_string(out, vb.get_printable_value());
  } else if (bytes != nullptr) {
    if (is_text(*bytes)) {
      append_json_string(out, as_text(*bytes));
      return;
    }
    out.push_back('"');
    append_hex(out, *bytes, true, "0123456789ABCDEF");
    out.push_back('"');
    append_member(out, "hex");
    out.push_back('"');
    append_hex(out, *bytes, false, "0123456789abcdef");
    out.push_back('"');
  } else {
    out += "null";
  }
}

void append_json_value_object(std::string& out, const snmp::Vb& vb) {
  out.push_back('{');
  const std::size_t first = out.size();
  append_json_value_members(out, vb);
  out.erase(first, 1);  // the first member's comma
  out.push_back('}');
}

}  // namespace present
