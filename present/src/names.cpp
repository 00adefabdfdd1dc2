#include "present/names.h"

#include <type_traits>
#include <variant>

#include "present/text.h"

namespace present {

mib::Value value_of(const snmp::Vb& vb) {
  using T = mib::Value::Type;
  mib::Value out;
  if (vb.exception() != 0) return out;
  namespace s = snmp::sNMP_SYNTAX;
  const std::uint32_t syntax = vb.value_syntax();
  std::visit(
      [&](const auto& v) {
        using V = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<V, std::int64_t>) {
          out.type = T::integer;
          out.integer = v;
        } else if constexpr (std::is_same_v<V, std::uint32_t>) {
          out.type = syntax == s::TIMETICKS ? T::timeticks : T::unsigned32;
          out.number = v;
        } else if constexpr (std::is_same_v<V, std::uint64_t>) {
          out.type = T::counter64;
          out.number = v;
        } else if constexpr (std::is_same_v<V, std::vector<std::uint8_t>>) {
          out.type = syntax == s::IPADDR ? T::ip_address : syntax == s::OPAQUE ? T::opaque : T::octets;
          out.bytes = v;
        } else if constexpr (std::is_same_v<V, snmp::Oid>) {
          out.type = T::object_id;
          out.oid = v.arcs();
        }
      },
      vb.value());
  return out;
}

std::string oid_text(const mib::Store& store, const snmp::Vb& vb) {
  const snmp::Oid& oid = vb.get_oid();
  if (oid.len() == 0) return vb.get_printable_oid();
  return store.format(oid.arcs());
}

namespace {

// The value for the node its OID falls under (nullptr: none known).
std::string value_for(const mib::Store& store, const mib::Node* node, const snmp::Vb& vb, Form form) {
  const mib::Value value = value_of(vb);
  if (value.type == mib::Value::Type::null) return one_line(vb.get_printable_value());
  std::string text = mib::format_value(store, node, value);
  if (form.units && node != nullptr && !node->units.empty()) {
    text += ' ';
    append_one_line(text, node->units);
  }
  return text;
}

}  // namespace

std::string value_text(const mib::Store& store, const snmp::Vb& vb, Form form) {
  return value_for(store, store.lookup(vb.get_oid().arcs()).node, vb, form);
}

std::string binding_line(const mib::Store& store, const snmp::Vb& vb, Form form) {
  const snmp::Oid& oid = vb.get_oid();
  std::string line = "Oid = ";
  if (oid.len() == 0) {
    line += vb.get_printable_oid();
    line += "  Value = ";
    line += value_text(store, vb, form);
    return line;
  }
  // One lookup serves the name and the value.
  const mib::Lookup known = store.lookup(oid.arcs());
  line += store.format(oid.arcs(), known);
  line += "  Value = ";
  line += value_for(store, known.node, vb, form);
  return line;
}

std::string rename_oid_line(const mib::Store& store, std::string_view line) {
  constexpr std::string_view prefix = "Oid = ";
  if (line.substr(0, prefix.size()) != prefix) return std::string(line);
  const std::size_t start = prefix.size();
  const std::size_t end = line.find("  ", start);
  if (end == std::string_view::npos) return std::string(line);
  const auto oid = mib::parse_dotted(line.substr(start, end - start));
  if (!oid) return std::string(line);
  std::string out(line.substr(0, start));
  out += store.format(*oid);
  out += line.substr(end);
  return out;
}

}  // namespace present
