/*
 * Writes the value of a binding as text, either to be read or to be edited. For reading,
 * exceptions, Null and empty results get words of their own and the rest goes through the shared
 * formatter. For editing, the value is written in the notation of one chosen type, and nothing
 * comes back when the binding holds another kind of value. Both ways look up the object's MIB node
 * from the binding's OID, which is how BITS are recognized.
 */
#include <variant>

#include "present/names.h"
#include "setreq/value.h"
#include "text.h"

namespace setreq {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The node that says what the binding's value is: a scalar's or a column's.
const mib::Node* value_node(const mib::Store& store, const snmp::Vb& vb) {
  const mib::Lookup found = store.lookup(vb.get_oid().arcs());
  if (found.node == nullptr) return nullptr;
  return found.node->kind == mib::Kind::scalar || found.node->kind == mib::Kind::column ? found.node : nullptr;
}

// A null node is allowed and has no labels.
const mib::NamedNumber* label_of(const mib::Node* node, std::int64_t value) {
  if (node == nullptr) return nullptr;
  for (const auto& n : node->named_numbers)
    if (n.value == value) return &n;
  return nullptr;
}

// The numbers of the bits set, from the first octet's high bit on.
std::vector<std::int64_t> bits_set(const Bytes& bytes) {
  // Octets 0x40 0x01 give bits 1 and 15: the second octet starts at bit 8, and its lowest bit is 8
  // + 7.
  std::vector<std::int64_t> bits;
  for (std::size_t i = 0; i < bytes.size(); ++i)
    for (int b = 0; b < 8; ++b)
      if ((bytes[i] & (0x80 >> b)) != 0) bits.push_back(static_cast<std::int64_t>(i * 8 + static_cast<std::size_t>(b)));
  return bits;
}

bool is_bits(const mib::Node* node) { return node != nullptr && node->syntax == "BITS"; }

}  // namespace

std::string display_value(const mib::Store& store, const snmp::Vb& vb) {
  switch (vb.exception()) {
    case snmp::sNMP_SYNTAX::NOSUCHOBJECT: return "noSuchObject";
    case snmp::sNMP_SYNTAX::NOSUCHINSTANCE: return "noSuchInstance";
    case snmp::sNMP_SYNTAX::ENDOFMIBVIEW: return "endOfMibView";
    default: break;
  }
  if (std::holds_alternative<snmp::Vb::Null>(vb.value())) return "NULL";
  // The one formatter of values by the MIB; what it leaves empty is said.
  std::string text = present::value_text(store, vb);
  if (text.empty()) return is_bits(value_node(store, vb)) ? "(no bit set)" : "\"\"";
  return text;
}

std::optional<std::string> edit_text(const mib::Store& store, const snmp::Vb& vb, Type type) {
  // An exception stands in place of a value, so there is nothing to edit.
  if (vb.exception() != 0) return std::nullopt;
  const snmp::Vb::Value& value = vb.value();
  const mib::Node* node = value_node(store, vb);
  switch (type) {
    case Type::integer:
      if (const auto* i = std::get_if<std::int64_t>(&value)) return std::to_string(*i);
      return std::nullopt;
    case Type::unsigned32:
    case Type::counter32:
    case Type::gauge32:
    case Type::timeticks:
      // The stored alternative decides, not the exact syntax: any value held as 32 unsigned bits
      // is written for each of these four types.
      if (const auto* u = std::get_if<std::uint32_t>(&value)) return std::to_string(*u);
      return std::nullopt;
    case Type::counter64:
      if (const auto* u = std::get_if<std::uint64_t>(&value)) return std::to_string(*u);
      return std::nullopt;
    case Type::ip_address: {
      // Only an IPv4 address can be typed back as a.b.c.d.
      const auto* bytes = std::get_if<Bytes>(&value);
      if (vb.value_syntax() == snmp::sNMP_SYNTAX::IPADDR && bytes != nullptr && bytes->size() == 4)
        return vb.get_printable_value();
      return std::nullopt;
    }
    case Type::oid:
      // The name written here is read back through store.resolve when the type is an OID.
      if (const auto* oid = std::get_if<snmp::Oid>(&value)) return store.format(oid->arcs());
      return std::nullopt;
    case Type::text:
    case Type::hex:
    case Type::decimal_bytes:
    case Type::bits: {
      const auto* bytes = std::get_if<Bytes>(&value);
      // An IpAddress is held as bytes too, so only its syntax tells it from an octet string.
      if (bytes == nullptr || vb.value_syntax() == snmp::sNMP_SYNTAX::IPADDR) return std::nullopt;
      if (type == Type::text) {
        // Bytes that are not readable text cannot be typed into a text field; hex can still show
        // them.
        if (!readable_text(*bytes)) return std::nullopt;
        return std::string(bytes->begin(), bytes->end());
      }
      if (type == Type::hex) return hex_text(*bytes);
      std::string text;
      if (type == Type::decimal_bytes) {
        for (const std::uint8_t b : *bytes) text += (text.empty() ? "" : ".") + std::to_string(b);
        return text;
      }
      for (const std::int64_t bit : bits_set(*bytes)) {
        if (!text.empty()) text += ' ';
        // Labels are used only when the MIB calls the object BITS. On another object, or for a bit
        // without a label, the number is written, and read_value accepts both.
        const mib::NamedNumber* named = is_bits(node) ? label_of(node, bit) : nullptr;
        text += named != nullptr ? named->label : std::to_string(bit);
      }
      return text;
    }
    case Type::from_mib:
      break;
  }
  return std::nullopt;
}

}  // namespace setreq
