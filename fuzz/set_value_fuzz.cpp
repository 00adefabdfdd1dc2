// libFuzzer target over the values of a Set (setreq/), against the built-in
// table of standard modules:
//
// - typed (first byte even): the rest is OBJECT, TYPE and VALUE separated by
//   line feeds, as an operator types them, through setreq::check (SNMPv1 when
//   bit 1 of the first byte is set). A binding it makes is shown
//   (display_value), and its edit text for the same type must read back to
//   the same value;
// - answered (first byte odd): a binding as a device may send it, its object
//   picked from a few built-in ones by the second byte, its value's kind by
//   the third, its value from the rest: display_value and edit_text for every
//   type, and an edit text must read back to the same value.
//
// Seeds: corpus/setvalue/*.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "mib/load.h"
#include "setreq/value.h"

namespace {

std::shared_ptr<const mib::Store> store;

using setreq::Type;

constexpr Type kTypes[] = {Type::integer, Type::unsigned32, Type::counter32,   Type::gauge32,
                           Type::timeticks, Type::ip_address, Type::oid,         Type::text,
                           Type::hex,       Type::decimal_bytes, Type::bits,     Type::counter64};

// Objects of each kind of value: an enumeration, text, hex by its hint,
// BITS, a counter, ticks, an OID, an address, a column, an unknown object.
constexpr const char* kObjects[] = {
    "1.3.6.1.2.1.2.2.1.7.3",       "1.3.6.1.2.1.1.4.0",          "1.3.6.1.2.1.2.2.1.6.2",
    "1.3.6.1.2.1.60.1.1.1.1.5.1",  "1.3.6.1.2.1.2.2.1.10.1",     "1.3.6.1.2.1.1.3.0",
    "1.3.6.1.2.1.1.2.0",           "1.3.6.1.2.1.4.20.1.1.1.2.3.4", "1.3.6.1.4.1.99999.1.0",
};

// The same value, whatever tag each carries (a Counter32 typed back as
// TimeTicks is the same number).
bool same_value(const snmp::Vb& a, const snmp::Vb& b) {
  const snmp::Vb::Value& x = a.value();
  const snmp::Vb::Value& y = b.value();
  if (x.index() != y.index()) return false;
  if (const auto* i = std::get_if<std::int64_t>(&x)) return *i == std::get<std::int64_t>(y);
  if (const auto* u = std::get_if<std::uint32_t>(&x)) return *u == std::get<std::uint32_t>(y);
  if (const auto* u = std::get_if<std::uint64_t>(&x)) return *u == std::get<std::uint64_t>(y);
  if (const auto* o = std::get_if<snmp::Oid>(&x)) return o->arcs() == std::get<snmp::Oid>(y).arcs();
  if (const auto* bytes = std::get_if<std::vector<std::uint8_t>>(&x)) return *bytes == std::get<std::vector<std::uint8_t>>(y);
  return true;
}

// An edit text must read back, by its type, to the value it was made from.
void round_trip(const snmp::Vb& vb, Type type) {
  if (type == Type::bits) return;  // trailing zero octets are no bits: the octets may differ
  const std::optional<std::string> text = setreq::edit_text(*store, vb, type);
  if (!text) return;
  const setreq::Checked again = setreq::check(*store, {vb.get_printable_oid(), type, *text});
  if (!again.binding) __builtin_trap();
  if (!same_value(*again.binding, vb)) __builtin_trap();
}

std::uint64_t number(const std::uint8_t* data, std::size_t size) {
  std::uint64_t n = 0;
  std::memcpy(&n, data, size < sizeof n ? size : sizeof n);
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  store = mib::builtin();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  if ((data[0] & 1) == 0) {
    const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::size_t first = rest.find('\n');
    const std::size_t second = first == std::string_view::npos ? first : rest.find('\n', first + 1);
    if (second == std::string_view::npos) return 0;
    const std::string object(rest.substr(0, first));
    const std::optional<Type> type = setreq::parse_type(rest.substr(first + 1, second - first - 1));
    if (!type) return 0;
    setreq::Options options;
    options.v1 = (data[0] & 2) != 0;
    const setreq::Checked c = setreq::check(*store, {object, *type, std::string(rest.substr(second + 1))}, options);
    if (c.binding.has_value() == !c.error.empty()) __builtin_trap();
    if (!c.binding) return 0;
    (void)setreq::display_value(*store, *c.binding);
    if (*type != Type::from_mib) round_trip(*c.binding, *type);
    return 0;
  }
  if (size < 3) return 0;
  snmp::Vb vb{snmp::Oid(kObjects[data[1] % std::size(kObjects)])};
  const std::uint8_t* value = data + 3;
  const std::size_t length = size - 3;
  switch (data[2] % 12) {
    case 0: vb.set_int64(static_cast<std::int64_t>(number(value, length))); break;
    case 1: vb.set_uint32(snmp::sNMP_SYNTAX::CNTR32, static_cast<std::uint32_t>(number(value, length))); break;
    case 2: vb.set_uint32(snmp::sNMP_SYNTAX::GAUGE32, static_cast<std::uint32_t>(number(value, length))); break;
    case 3: vb.set_uint32(snmp::sNMP_SYNTAX::TIMETICKS, static_cast<std::uint32_t>(number(value, length))); break;
    case 4: vb.set_counter64(number(value, length)); break;
    case 5: vb.set_octets(snmp::sNMP_SYNTAX::OCTETS, std::vector<std::uint8_t>(value, value + length)); break;
    case 6: vb.set_octets(snmp::sNMP_SYNTAX::OPAQUE, std::vector<std::uint8_t>(value, value + length)); break;
    case 7:
      if (length != 4 && length != 16) return 0;
      vb.set_ipaddress(std::vector<std::uint8_t>(value, value + length));
      break;
    case 8: {
      std::vector<std::uint32_t> arcs;
      for (std::size_t i = 0; i + 4 <= length && arcs.size() < 128; i += 4) arcs.push_back(static_cast<std::uint32_t>(number(value + i, 4)));
      vb.set_oid_value(snmp::Oid(std::move(arcs)));
      break;
    }
    case 9: vb.set_exception(snmp::sNMP_SYNTAX::NOSUCHINSTANCE); break;
    case 10: vb.set_exception(snmp::sNMP_SYNTAX::ENDOFMIBVIEW); break;
    default: vb.set_null(); break;
  }
  (void)setreq::display_value(*store, vb);
  for (const Type type : kTypes) {
    // An OID value reads back only where it can be encoded (two arcs at least, the first 0 to 2).
    if (type == Type::oid) {
      const auto* oid = std::get_if<snmp::Oid>(&vb.value());
      if (oid == nullptr || oid->len() < 2 || (*oid)[0] > 2 || ((*oid)[0] < 2 && (*oid)[1] > 39)) {
        (void)setreq::edit_text(*store, vb, type);
        continue;
      }
    }
    // An INTEGER wider than Integer32 is no value a Set can send.
    if (type == Type::integer) {
      const auto* i = std::get_if<std::int64_t>(&vb.value());
      if (i != nullptr && (*i < INT32_MIN || *i > INT32_MAX)) {
        (void)setreq::edit_text(*store, vb, type);
        continue;
      }
    }
    round_trip(vb, type);
  }
  return 0;
}
