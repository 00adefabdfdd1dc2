/*
 * Reads an operator's object, type and value text into a binding and collects what the MIB has
 * against it. The object is resolved first, then the type is settled, then the text is parsed for
 * that type, and last the result is compared with ranges and sizes. Two kinds of trouble are kept
 * apart: an error ends the work with no binding, while refusals pile up beside a binding that can
 * still be sent if the operator insists. The parsers return nothing for text they cannot read, and
 * the caller words the message.
 */
#include "setreq/value.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "text.h"

namespace setreq {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint64_t kMaxUint32 = std::numeric_limits<std::uint32_t>::max();
// The highest bit number a BITS value may set: 256 octets' worth, far more
// than any MIB names.
constexpr std::uint64_t kMaxBit = 2047;

bool is_integer_syntax(const std::string& syntax) { return syntax == "INTEGER" || syntax == "Integer32"; }

// What a type letter puts on the wire, as a MIB would call it.
std::string_view type_name(Type type) {
  // Besides serving messages, these names are compared with the MIB's syntax in fits, so their
  // spelling must match the MIB's.
  switch (type) {
    case Type::integer: return "INTEGER";
    case Type::unsigned32: return "Unsigned32";
    case Type::counter32: return "Counter32";
    case Type::gauge32: return "Gauge32";
    case Type::timeticks: return "TimeTicks";
    case Type::ip_address: return "IpAddress";
    case Type::oid: return "OBJECT IDENTIFIER";
    case Type::text:
    case Type::hex:
    case Type::decimal_bytes: return "OCTET STRING";
    case Type::bits: return "BITS";
    case Type::counter64: return "Counter64";
    case Type::from_mib: break;
  }
  return "";
}

// Whether a value typed so is a value of the MIB's syntax.
bool fits(Type type, const std::string& syntax) {
  // Syntaxes that several letters can write are listed first; the rest need the letter whose name
  // equals the syntax, such as Counter32 for 'c'. Unsigned32 and Gauge32 accept each other's
  // letter.
  if (is_integer_syntax(syntax)) return type == Type::integer;
  if (syntax == "Unsigned32" || syntax == "Gauge32") return type == Type::unsigned32 || type == Type::gauge32;
  if (syntax == "OCTET STRING") return type == Type::text || type == Type::hex || type == Type::decimal_bytes;
  // Text is left out here: BITS can be given as bit names or numbers, or as raw bytes in hex or
  // decimal.
  if (syntax == "BITS") return type == Type::bits || type == Type::hex || type == Type::decimal_bytes;
  if (syntax == "Opaque") return false;  // only "=" sends an Opaque
  return type_name(type) == syntax;
}

// The whole label must match, including upper and lower case.
const mib::NamedNumber* label_named(const mib::Node& node, std::string_view label) {
  for (const auto& n : node.named_numbers)
    if (n.label == label) return &n;
  return nullptr;
}

const mib::NamedNumber* label_of(const mib::Node& node, std::int64_t value) {
  for (const auto& n : node.named_numbers)
    if (n.value == value) return &n;
  return nullptr;
}

// Gives "up(1), down(2)" for two labels, in the node's own order.
std::string labels_text(const mib::Node& node) {
  std::string text;
  for (const auto& n : node.named_numbers) {
    if (!text.empty()) text += ", ";
    text += n.label + "(" + std::to_string(n.value) + ")";
  }
  return text;
}

std::string ranges_text(const std::vector<mib::Range>& ranges) {
  std::string text;
  for (const auto& r : ranges) {
    if (!text.empty()) text += " | ";
    text += std::to_string(r.min);
    // A range of one value is written as a single number: 1..10 and 20..20 give "1..10 | 20".
    if (r.max != r.min) text += ".." + std::to_string(r.max);
  }
  return text;
}

// Both ends belong to the range. An empty list contains nothing, so callers must test for it
// first, as no ranges means no limit.
bool within(const std::vector<mib::Range>& ranges, std::int64_t value) {
  return std::any_of(ranges.begin(), ranges.end(), [value](const mib::Range& r) { return value >= r.min && value <= r.max; });
}

// Decimal digits only, at most `max`.
std::optional<std::uint64_t> unsigned_number(std::string_view text, std::uint64_t max) {
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // Tests before multiplying, so the value cannot overflow even when max is the largest 64-bit
    // number. With max 255 and 25 read so far, a 5 passes (25 > 25 is false) and a 6 is refused
    // (25 > 24). A max below 9 could make max - digit wrap around.
    if (value > (max - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

// An optional sign, then decimal digits; within Integer32.
std::optional<std::int64_t> signed_number(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  // The negative side reaches one further, so -2147483648 is read and 2147483648 is not. A sign
  // alone leaves an empty text, which unsigned_number refuses.
  const auto magnitude = unsigned_number(text, negative ? 2147483648ULL : 2147483647ULL);
  if (!magnitude) return std::nullopt;
  return negative ? -static_cast<std::int64_t>(*magnitude) : static_cast<std::int64_t>(*magnitude);
}

std::optional<std::uint8_t> hex_digit(char c) {
  if (c >= '0' && c <= '9') return static_cast<std::uint8_t>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<std::uint8_t>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<std::uint8_t>(c - 'A' + 10);
  return std::nullopt;
}

// "0a1b" or "0x0a1b" (pairs of digits), or groups of one or two digits
// separated by spaces or colons ("0a 1b", "0:1a:2b").
std::optional<Bytes> hex_bytes(std::string_view text) {
  Bytes bytes;
  // A single space or colon anywhere selects the grouped form, where no 0x prefix is taken off:
  // "0x0a 1b" fails because its first group is longer than two digits.
  const bool grouped = text.find_first_of(" :") != std::string_view::npos;
  if (!grouped) {
    if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) text.remove_prefix(2);
    // Without separators an odd digit cannot be placed, so "0a1" is refused. Empty text passes and
    // gives no bytes.
    if (text.size() % 2 != 0) return std::nullopt;
    for (std::size_t i = 0; i < text.size(); i += 2) {
      const auto high = hex_digit(text[i]);
      const auto low = hex_digit(text[i + 1]);
      if (!high || !low) return std::nullopt;
      bytes.push_back(static_cast<std::uint8_t>(*high << 4 | *low));
    }
    return bytes;
  }
  // split drops empty groups, so "0a::1b" gives two bytes, not three.
  for (const std::string_view group : split(text, " :")) {
    if (group.size() > 2) return std::nullopt;
    std::uint8_t value = 0;
    for (const char c : group) {
      const auto digit = hex_digit(c);
      if (!digit) return std::nullopt;
      // One digit makes a whole byte: "0:1a" gives 0x00 0x1A.
      value = static_cast<std::uint8_t>(value << 4 | *digit);
    }
    bytes.push_back(value);
  }
  return bytes;
}

// Decimal bytes separated by dots or spaces.
std::optional<Bytes> decimal_bytes(std::string_view text) {
  Bytes bytes;
  // Repeated separators are tolerated and the count is free: "10..0" gives two bytes. An address
  // needs the stricter ipv4 instead.
  for (const std::string_view piece : split(text, ". ")) {
    const auto value = unsigned_number(piece, 255);
    if (!value) return std::nullopt;
    bytes.push_back(static_cast<std::uint8_t>(*value));
  }
  return bytes;
}

// Exactly four decimal numbers of at most 255, separated by single dots.
std::optional<Bytes> ipv4(std::string_view text) {
  Bytes bytes;
  std::size_t start = 0;
  for (int part = 0; part < 4; ++part) {
    // The last part takes all that is left, so "1.2.3.4.5" ends with "4.5", whose dot is no digit.
    // Too few dots end at npos, and "1..2.3" fails on its empty part.
    const std::size_t end = part < 3 ? text.find('.', start) : text.size();
    if (end == std::string_view::npos) return std::nullopt;
    const auto value = unsigned_number(text.substr(start, end - start), 255);
    if (!value) return std::nullopt;
    bytes.push_back(static_cast<std::uint8_t>(*value));
    start = end + 1;
  }
  return bytes;
}

// An OID a request can carry: two arcs at least, the first 0, 1 or 2, and
// after 0 or 1 a second of at most 39.
bool encodable(const mib::Arcs& arcs) {
  // BER packs the first two arcs into one number, 40 * first + second, so a second arc of 40 under
  // 0 or 1 would read back as another OID. The size test must come first, as the others index the
  // arcs.
  return arcs.size() >= 2 && arcs[0] <= 2 && (arcs[0] == 2 || arcs[1] <= 39);
}

// The value read as `type`, into vb; the reason when it is no value of it.
// Refusals of the MIB about the value itself (a number outside the
// enumeration, a bit it does not name) go to `refusals`.
std::string read_value(const mib::Store& store, const Checked& c, Type type, bool opaque, const std::string& text,
                       snmp::Vb& vb, std::vector<std::string>& refusals) {
  const mib::Node* node = c.node;
  const bool enumerated = node != nullptr && is_integer_syntax(node->syntax) && !node->named_numbers.empty();
  switch (type) {
    case Type::integer: {
      // The number is tried before the label, so a label is looked up only for text that is no
      // Integer32.
      std::optional<std::int64_t> value = signed_number(text);
      if (!value && node != nullptr) {
        if (const mib::NamedNumber* named = label_named(*node, text)) value = named->value;
      }
      if (!value) {
        return enumerated ? "\"" + text + "\" is neither a number nor a label of " + c.name + " (" +
                                labels_text(*node) + ")"
                          : "\"" + text + "\" is not an INTEGER (-2147483648..2147483647)";
      }
      // A number outside the enumeration is still put in the binding; the refusal lets the
      // operator decide.
      if (enumerated && label_of(*node, *value) == nullptr)
        refusals.push_back(std::to_string(*value) + " is not one of " + c.name + "'s values: " + labels_text(*node));
      vb.set_int32(static_cast<std::int32_t>(*value));
      return {};
    }
    case Type::unsigned32:
    case Type::counter32:
    case Type::gauge32:
    case Type::timeticks: {
      const auto value = unsigned_number(text, kMaxUint32);
      if (!value) return "\"" + text + "\" is not a " + std::string(type_name(type)) + " (0..4294967295)";
      // Unsigned32 and Gauge32 both take the last branch, because they share one tag.
      const std::uint32_t syntax = type == Type::counter32   ? snmp::sNMP_SYNTAX::CNTR32
                                   : type == Type::timeticks ? snmp::sNMP_SYNTAX::TIMETICKS
                                                             : snmp::sNMP_SYNTAX::GAUGE32;
      vb.set_uint32(syntax, static_cast<std::uint32_t>(*value));
      return {};
    }
    case Type::counter64: {
      const auto value = unsigned_number(text, std::numeric_limits<std::uint64_t>::max());
      if (!value) return "\"" + text + "\" is not a Counter64 (0..18446744073709551615)";
      vb.set_counter64(*value);
      return {};
    }
    case Type::ip_address: {
      auto bytes = ipv4(text);
      if (!bytes) return "\"" + text + "\" is not an IpAddress (a.b.c.d)";
      vb.set_ipaddress(std::move(*bytes));
      return {};
    }
    case Type::oid: {
      const std::optional<mib::Arcs> arcs = store.resolve(text);
      // A name can resolve and still not be encodable, for instance when it stands for a single
      // arc.
      if (!arcs || !encodable(*arcs)) return "\"" + text + "\" is not an OBJECT IDENTIFIER or a known name";
      vb.set_oid_value(snmp::Oid(*arcs));
      return {};
    }
    case Type::text:
      // The bytes are taken as they are, and an empty text makes a zero-length string.
      vb.set_octets(opaque ? snmp::sNMP_SYNTAX::OPAQUE : snmp::sNMP_SYNTAX::OCTETS, Bytes(text.begin(), text.end()));
      return {};
    case Type::hex:
    case Type::decimal_bytes: {
      auto bytes = type == Type::hex ? hex_bytes(text) : decimal_bytes(text);
      if (!bytes)
        return "\"" + text + "\" is not " + (type == Type::hex ? "hex bytes (0a1b, 0a 1b or 0:1a)" : "decimal bytes (10.0.0.1)");
      // The check for "=" turns an Opaque object into hex input, and this flag restores the tag
      // that the hex type alone would lose.
      vb.set_octets(opaque ? snmp::sNMP_SYNTAX::OPAQUE : snmp::sNMP_SYNTAX::OCTETS, std::move(*bytes));
      return {};
    }
    case Type::bits: {
      Bytes bytes;
      const bool named_bits = node != nullptr && node->syntax == "BITS" && !node->named_numbers.empty();
      for (const std::string_view piece : split(text, " ,")) {
        std::optional<std::uint64_t> bit = unsigned_number(piece, kMaxBit);
        if (!bit && node != nullptr) {
          // A label with a negative number is passed over, since it could not index an octet.
          if (const mib::NamedNumber* named = label_named(*node, piece); named != nullptr && named->value >= 0)
            bit = static_cast<std::uint64_t>(named->value);
        }
        if (!bit) {
          return "\"" + std::string(piece) + "\" is neither a bit number (0.." + std::to_string(kMaxBit) +
                 ") nor a bit of " + c.name + (named_bits ? " (" + labels_text(*node) + ")" : "");
        }
        // Only a node with named bits can object to a number; without names any bit up to the
        // limit is accepted.
        if (named_bits && label_of(*node, static_cast<std::int64_t>(*bit)) == nullptr)
          refusals.push_back("bit " + std::to_string(*bit) + " is not one of " + c.name + "'s bits: " + labels_text(*node));
        const std::size_t octet = *bit / 8;
        // The string grows just far enough for the highest bit: "0 9" gives 0x80 0x40. Pieces may
        // come in any order or repeat, and no pieces give a zero-length value.
        if (bytes.size() <= octet) bytes.resize(octet + 1, 0);
        bytes[octet] = static_cast<std::uint8_t>(bytes[octet] | (0x80 >> (*bit % 8)));
      }
      // BITS has no tag of its own in SNMP; it travels as an OCTET STRING.
      vb.set_octets(snmp::sNMP_SYNTAX::OCTETS, std::move(bytes));
      return {};
    }
    case Type::from_mib:
      break;
  }
  // check replaces "=" with a real type before it calls, so this answers only a caller that did
  // not.
  return "no type was given";
}

// The MIB's ranges and sizes against the value.
void check_bounds(const mib::Node& node, const std::string& name, const snmp::Vb& vb, std::vector<std::string>& refusals) {
  const snmp::Vb::Value& value = vb.value();
  std::optional<std::int64_t> number;
  // A signed 64-bit number holds either alternative without loss. A 64-bit unsigned value is not
  // picked up here, so it is not compared with the ranges.
  if (const auto* i = std::get_if<std::int64_t>(&value)) number = *i;
  if (const auto* u = std::get_if<std::uint32_t>(&value)) number = *u;
  if (number && !node.ranges.empty() && !within(node.ranges, *number))
    refusals.push_back(std::to_string(*number) + " is outside " + name + "'s range " + ranges_text(node.ranges));
  if (const auto* bytes = std::get_if<std::vector<std::uint8_t>>(&value)) {
    const auto length = static_cast<std::int64_t>(bytes->size());
    std::vector<mib::Range> sizes = node.sizes;
    // A fixed size takes the place of the size list: 6 becomes the range 6..6, which the message
    // then shows as "6".
    if (node.fixed_size) sizes = {{*node.fixed_size, *node.fixed_size}};
    if (!sizes.empty() && !within(sizes, length)) {
      refusals.push_back("a value of " + std::to_string(length) + (length == 1 ? " byte" : " bytes") + " is outside " +
                         name + "'s size " + ranges_text(sizes));
    }
  }
}

}  // namespace

std::span<const TypeChoice> type_choices() {
  // The array must be static, because the returned span points into it after the call ends.
  static constexpr TypeChoice kChoices[] = {
      {Type::from_mib, "= the MIB's type"},
      {Type::integer, "i INTEGER"},
      {Type::unsigned32, "u Unsigned32"},
      {Type::counter32, "c Counter32"},
      {Type::gauge32, "g Gauge32"},
      {Type::timeticks, "t TimeTicks"},
      {Type::ip_address, "a IpAddress"},
      {Type::oid, "o OBJECT IDENTIFIER"},
      {Type::text, "s text (OCTET STRING)"},
      {Type::hex, "x hex bytes (OCTET STRING)"},
      {Type::decimal_bytes, "d decimal bytes (OCTET STRING)"},
      {Type::bits, "b BITS"},
      {Type::counter64, "U Counter64"},
  };
  return kChoices;
}

std::optional<Type> parse_type(std::string_view text) {
  // Must come before text[0] is read: an empty argument has no first character. Longer ones such
  // as "i " are refused too.
  if (text.size() != 1) return std::nullopt;
  switch (text[0]) {
    // Case matters: 'u' is Unsigned32 and 'U' is Counter64. The cast works because the enumerators
    // are the letters themselves, so a letter added to Type has to be added to this list as well.
    case 'i': case 'u': case 'c': case 'g': case 't': case 'a': case 'o':
    case 's': case 'x': case 'd': case 'b': case 'U': case '=':
      return static_cast<Type>(text[0]);
    default:
      return std::nullopt;
  }
}

std::optional<Type> mib_type(const mib::Node& node) {
  const std::string& s = node.syntax;
  if (is_integer_syntax(s)) return Type::integer;
  // Either letter would fit a Gauge32 and sends the same tag, so one answer serves both.
  if (s == "Unsigned32" || s == "Gauge32") return Type::unsigned32;
  if (s == "Counter32") return Type::counter32;
  if (s == "Counter64") return Type::counter64;
  if (s == "TimeTicks") return Type::timeticks;
  if (s == "IpAddress") return Type::ip_address;
  if (s == "OBJECT IDENTIFIER") return Type::oid;
  if (s == "BITS") return Type::bits;
  // An Opaque is typed as hex bytes; check notes separately that it needs the Opaque tag.
  if (s == "Opaque") return Type::hex;
  if (s == "OCTET STRING") {
    // The hint only picks the notation to type in; the value is an OCTET STRING in each case.
    const HintStyle style = hint_style(node.display_hint);
    return style == HintStyle::hex ? Type::hex : style == HintStyle::decimal ? Type::decimal_bytes : Type::text;
  }
  return std::nullopt;
}

Checked check(const mib::Store& store, const Assignment& a, const Options& options) {
  Checked c;
  const std::optional<mib::Arcs> arcs = store.resolve(a.object);
  if (!arcs) {
    c.error = "unknown OID or object name: " + a.object;
    return c;
  }
  // Has to pass before c.oid is filled, so that an OID no request can carry never gets there.
  if (!encodable(*arcs)) {
    c.error = a.object + " is not an OID a request can carry";
    return c;
  }
  c.oid = snmp::Oid(*arcs);
  c.name = store.format(*arcs);

  // What the MIB says of the object.
  const mib::Lookup found = store.lookup(*arcs);
  const mib::Node* node = found.node;
  if (node != nullptr && (node->kind == mib::Kind::scalar || node->kind == mib::Kind::column)) {
    // Set only for a scalar or a column. Where it stays null, the later steps have no MIB type,
    // labels or bounds to hold against the value.
    c.node = node;
    // The index must be exactly one zero: for sysContact both the bare name and sysContact.1 are
    // refused, and sysContact.0 passes.
    if (node->kind == mib::Kind::scalar && found.index != mib::Arcs{0})
      c.refusals.push_back(c.name + " is no instance of the scalar " + node->name + ": its one instance is " +
                           node->name + ".0");
    // Only a missing index is noticed; whether the given index fits the table is not examined.
    if (node->kind == mib::Kind::column && found.index.empty())
      c.refusals.push_back(c.name + " is a column, not an instance of it: add the row's index");
    const std::string& access = node->access;
    if (!options.notification &&
        (access == "read-only" || access == "not-accessible" || access == "accessible-for-notify"))
      c.refusals.push_back(c.name + " is " + access);
  } else if (node != nullptr && found.index.empty()) {
    // This covers an OID that is the node itself. With arcs left over, the lookup only reached a
    // node above the object, so the MIB says nothing about the object and no refusal is made.
    c.refusals.push_back(c.name + " is a " + std::string(mib::kind_name(node->kind)) + ", not an object with a value");
  }

  Type type = a.type;
  bool opaque = false;
  if (type == Type::from_mib) {
    const std::optional<Type> from_mib = c.node != nullptr ? mib_type(*c.node) : std::nullopt;
    if (!from_mib) {
      // Nothing can be read without a type, so this is an error and cannot be insisted on, unlike
      // a type that differs from the MIB's.
      c.error = "the MIB gives " + c.name + " no type: name one (i, u, c, g, t, a, o, s, x, d, b or U)";
      return c;
    }
    type = *from_mib;
    // Must be noted now: from here on the type is plain hex and no longer tells that the object is
    // Opaque.
    opaque = c.node->syntax == "Opaque";
  } else if (c.node != nullptr && !c.node->syntax.empty() && !fits(type, c.node->syntax)) {
    c.refusals.push_back(c.name + " is " + c.node->syntax + " in the MIB, not " + std::string(type_name(type)));
  }
  // Tested after "=" is resolved, so a Counter64 that comes from the MIB is caught like a typed
  // 'U'.
  if (options.v1 && type == Type::counter64) {
    c.error = "SNMPv1 has no Counter64";
    return c;
  }

  snmp::Vb vb(c.oid);
  // Refusals go straight into c beside those about the object, so the operator sees them together.
  c.error = read_value(store, c, type, opaque, a.value, vb, c.refusals);
  if (!c.error.empty()) return c;
  // Bounds are compared only when the type fits the syntax, as the length of a string means
  // nothing to an integer's ranges. An Opaque never fits, so its size is not checked.
  if (c.node != nullptr && fits(type, c.node->syntax)) check_bounds(*c.node, c.name, vb, c.refusals);
  // Filled last, so each early return above leaves it empty and sendable answers false even when
  // forced.
  c.binding = std::move(vb);
  return c;
}

}  // namespace setreq
