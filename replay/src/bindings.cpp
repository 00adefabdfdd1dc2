#include "replay/bindings.h"

#include "present/result_line.h"

#include <variant>

namespace replay {

using snapshot::Binding;
using snapshot::Type;

Binding from_vb(const snmp::Vb& vb) {
  Binding b;
  b.oid = vb.get_oid().arcs();
  // An exception such as noSuchObject carries no value, so the type alone is recorded. A tag the
  // snapshot doesn't know becomes kNull.
  if (vb.exception() != 0) {
    b.type = snapshot::type_of_tag(vb.exception()).value_or(Type::kNull);
    return b;
  }
  const auto& value = vb.value();
  switch (vb.value_syntax()) {
    case snmp::sNMP_SYNTAX::INT32:
      b.type = Type::kInteger;
      // get_if yields null when the variant holds another alternative; the type is then still set
      // and the value keeps its default.
      if (const auto* v = std::get_if<std::int64_t>(&value)) b.integer = *v;
      break;
    case snmp::sNMP_SYNTAX::CNTR32:
    case snmp::sNMP_SYNTAX::GAUGE32:
    case snmp::sNMP_SYNTAX::TIMETICKS:
      // The cast relies on Type's enumerators having the same numbers as the engine's syntax tags;
      // to_vb relies on it in the other direction.
      b.type = static_cast<Type>(vb.value_syntax());
      if (const auto* v = std::get_if<std::uint32_t>(&value)) b.number = *v;
      break;
    case snmp::sNMP_SYNTAX::CNTR64:
      b.type = Type::kCounter64;
      if (const auto* v = std::get_if<std::uint64_t>(&value)) b.number = *v;
      break;
    case snmp::sNMP_SYNTAX::OCTETS:
    case snmp::sNMP_SYNTAX::OPAQUE:
    case snmp::sNMP_SYNTAX::IPADDR:
      b.type = static_cast<Type>(vb.value_syntax());
      if (const auto* v = std::get_if<std::vector<std::uint8_t>>(&value)) b.bytes.assign(v->begin(), v->end());
      break;
    case snmp::sNMP_SYNTAX::OID:
      b.type = Type::kObjectId;
      if (const auto* v = std::get_if<snmp::Oid>(&value)) b.oid_value = v->arcs();
      break;
    default:
      b.type = Type::kNull;
      break;
  }
  return b;
}

snmp::Vb to_vb(const Binding& b) {
  snmp::Vb vb{snmp::Oid(b.oid)};
  const std::vector<std::uint8_t> bytes(b.bytes.begin(), b.bytes.end());
  switch (b.type) {
    case Type::kInteger:
      vb.set_int64(b.integer);
      break;
    case Type::kCounter32:
    case Type::kGauge32:
    case Type::kTimeTicks:
      // The snapshot keeps one wide number for all counters, so it is cut to 32 bits here:
      // 4294967296 would become 0.
      vb.set_uint32(static_cast<std::uint32_t>(b.type), static_cast<std::uint32_t>(b.number));
      break;
    case Type::kCounter64:
      vb.set_counter64(b.number);
      break;
    case Type::kOctetString:
    case Type::kOpaque:
      vb.set_octets(static_cast<std::uint32_t>(b.type), bytes);
      break;
    case Type::kIpAddress:
      vb.set_ipaddress(bytes);
      break;
    case Type::kObjectId:
      vb.set_oid_value(snmp::Oid(b.oid_value));
      break;
    case Type::kNull:
      vb.set_null();
      break;
    case Type::kNoSuchObject:
    case Type::kNoSuchInstance:
    case Type::kEndOfMibView:
      vb.set_exception(static_cast<std::uint32_t>(b.type));
      break;
  }
  return vb;
}

snapshot::Snapshot snapshot_of(const std::vector<snmp::Vb>& bindings) {
  snapshot::Snapshot s;
  s.bindings.reserve(bindings.size());
  for (const snmp::Vb& vb : bindings) {
    if (vb.exception() == snmp::sNMP_SYNTAX::ENDOFMIBVIEW) continue;
    s.bindings.push_back(from_vb(vb));
  }
  // A walk's answers may not arrive in OID order, so they are sorted after conversion.
  snapshot::sort_bindings(s.bindings);
  return s;
}

std::string display_value(const Binding& binding) { return present::one_line_value(to_vb(binding)); }

std::string display_name(const mib::Store& names, const snapshot::Oid& oid) { return names.format(oid); }

std::function<bool(const snapshot::Oid&)> moving_syntax(std::shared_ptr<const mib::Store> names) {
  // The closure owns a share of the store, so it stays valid after the caller lets go of its own.
  // A null store answers false.
  return [names = std::move(names)](const snapshot::Oid& oid) {
    if (!names) return false;
    const mib::Node* node = names->lookup(oid).node;
    // Only scalars and columns hold values; other nodes, and OIDs without a node, count as not
    // moving.
    if (node == nullptr || (node->kind != mib::Kind::scalar && node->kind != mib::Kind::column)) return false;
    return node->syntax == "Counter32" || node->syntax == "Counter64" || node->syntax == "TimeTicks";
  };
}

std::function<bool(const snapshot::Oid&)> inet_address(std::shared_ptr<const mib::Store> names) {
  return [names = std::move(names)](const snapshot::Oid& oid) {
    if (!names) return false;
    const mib::Node* node = names->lookup(oid).node;
    return node != nullptr && (node->kind == mib::Kind::scalar || node->kind == mib::Kind::column) &&
           node->textual_convention == "InetAddress";
  };
}

}  // namespace replay
