/*
 * Turns decoded SNMP values into display text, guided by what the MIB node says about them. The
 * two format_value functions are the way in: one looks the node up by OID, the other switches on
 * the value's type and tries the most specific reading first (enumeration label, bit names,
 * address, display hint). Helpers that cannot read a value answer nullopt, and format_value then
 * moves on to a plainer form, ending in decimal, text or hex. No state is kept between calls, and
 * a null node is accepted throughout.
 */
#include "mib/value.h"

#include <arpa/inet.h>

#include <cstdio>
#include <cstring>
#include <optional>

#include "address.h"
#include "present/text.h"
#include "present/utf.h"

namespace mib {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr char lower_hex[] = "0123456789abcdef";
constexpr char upper_hex[] = "0123456789ABCDEF";

// One byte of text, by the one-line rule (control characters as escapes, and
// for ASCII text bytes of 0x80 or more as \xHH too), so the text stays on
// one line.
void append_text_byte(std::string& out, std::uint8_t b, bool ascii_only) {
  // A true result means the byte has already been appended as an escape, so nothing more may be
  // added for it.
  if (present::append_escaped_control(out, b)) return;
  if (ascii_only && b >= 0x80) {
    present::append_hex_escape(out, b);
    return;
  }
  out.push_back(static_cast<char>(b));
}

// The length of the UTF-8 sequence at `at`, or 0 when it is not a valid one
// or a C1 control.
std::size_t utf8_sequence(const Bytes& b, std::size_t at) {
  // A view over the same bytes, not a copy; it lasts only for this call.
  const std::string_view text(reinterpret_cast<const char*>(b.data()), b.size());
  const std::size_t n = present::utf8_sequence_length(text, at);
  // U+0080 to U+009F are encoded as C2 80 to C2 9F: valid UTF-8, but controls, so they count as
  // unprintable. Reading b[at + 1] is in bounds because n is 2.
  if (n == 2 && b[at] == 0xC2 && b[at + 1] < 0xA0) return 0;  // C1 controls
  return n;
}

bool is_break(std::uint8_t b) { return b == '\n' || b == '\r' || b == '\t'; }

// Printable as text: no control character (but, where `breaks`, line feeds,
// carriage returns and tabs), and valid UTF-8.
bool printable_text(const Bytes& b, bool breaks = false) {
  // Moves on by whole sequences, so continuation bytes are not tested on their own. Empty input
  // passes, which makes an empty octet string show as empty text rather than hex.
  for (std::size_t i = 0; i < b.size();) {
    if (breaks && is_break(b[i])) {
      ++i;
      continue;
    }
    if (b[i] < 0x20 || b[i] == 0x7F) return false;
    const std::size_t n = utf8_sequence(b, i);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

std::string hex_bytes(const Bytes& b) {
  std::string out;
  // Two digits and a space per byte, one more than needed as there is no trailing space. The bytes
  // 0x0A 0xFF give "0A FF".
  out.reserve(b.size() * 3);
  for (std::size_t i = 0; i < b.size(); ++i) {
    if (i != 0) out.push_back(' ');
    out.push_back(upper_hex[b[i] >> 4]);
    out.push_back(upper_hex[b[i] & 0xF]);
  }
  return out;
}

// Text as it is, text with line breaks with them escaped (\n), anything else as hex.
std::string plain_octets(const Bytes& b) {
  if (printable_text(b)) return std::string(b.begin(), b.end());
  // The order matters: text without breaks has already returned above, so what passes here holds
  // at least one break to escape.
  if (!printable_text(b, true)) return hex_bytes(b);
  std::string out;
  out.reserve(b.size() + 8);
  for (std::uint8_t c : b) {
    // The only controls left at this point are breaks. Other bytes are copied untouched, which
    // keeps multi-byte characters whole.
    if (is_break(c)) append_text_byte(out, c, false);
    else out.push_back(static_cast<char>(c));
  }
  return out;
}

// net-snmp's types inside an Opaque (the UCD-SNMP-MIB's Float says how): the
// byte 0x9f, a tag of 0x30 plus the application tag (0x76 Counter64, 0x78
// Float, 0x79 Double, 0x7a Int64, 0x7b UInt64), a length and the value,
// shown as net-snmp shows it. Nothing for any other Opaque.
std::optional<std::string> wrapped_in_opaque(const Bytes& b) {
  // The length must be a single byte below 0x80 and must account for exactly the rest of the data.
  // With a total of at least 4 this also makes n at least 1, so v[0] can be read below. Example:
  // 9f 78 04 3f 80 00 00 is 3 + 4 bytes and shows as "1.000000".
  if (b.size() < 4 || b[0] != 0x9f || b[2] > 0x7f || b.size() != 3u + b[2]) return std::nullopt;
  const std::uint8_t tag = b[1];
  const std::size_t n = b[2];
  const std::uint8_t* v = b.data() + 3;
  // Large enough for the longest "%f" of a double: 309 digits before the point, the point, six
  // decimals and a sign.
  char buf[512];
  if (tag == 0x78 || tag == 0x79) {
    if (n != (tag == 0x78 ? 4u : 8u)) return std::nullopt;
    std::uint64_t bits = 0;
    for (std::size_t i = 0; i < n; ++i) bits = (bits << 8) | v[i];
    double value = 0;
    if (tag == 0x78) {
      // Narrowed first so that memcpy takes the low 32 bits whatever the host's byte order;
      // copying four bytes straight out of `bits` would depend on it.
      const auto narrow = static_cast<std::uint32_t>(bits);
      float f = 0;
      std::memcpy(&f, &narrow, sizeof f);
      value = f;
    } else {
      std::memcpy(&value, &bits, sizeof value);
    }
    std::snprintf(buf, sizeof buf, "%f", value);
    return std::string(buf);
  }
  if (tag == 0x76 || tag == 0x7b || tag == 0x7a) {
    // At most 64 bits of value: eight bytes, or nine for an unsigned one whose first is 0.
    if (n > 9 || (n == 9 && (tag == 0x7a || v[0] != 0))) return std::nullopt;
    std::uint64_t u = 0;
    // Big-endian. When there are nine bytes the first is 0 and is shifted out at the top, losing
    // nothing.
    for (std::size_t i = 0; i < n; ++i) u = (u << 8) | v[i];
    if (tag != 0x7a) return std::to_string(u);
    // Fewer than eight bytes leave the upper bits 0, which would turn a negative number positive:
    // the single byte 0xFE becomes 0xFFFFFFFFFFFFFFFE, or -2. The n < 8 test also prevents a shift
    // by 64, which is undefined.
    if ((v[0] & 0x80) != 0 && n < 8) u |= ~std::uint64_t{0} << (8 * n);  // sign-extended
    return std::to_string(static_cast<std::int64_t>(u));
  }
  return std::nullopt;
}

// Whether the MIB's syntax allows a value of `size` bytes (no SIZE: any).
bool size_allowed(const Node& node, std::size_t size) {
  if (node.sizes.empty()) return true;
  for (const Range& r : node.sizes) {
    // Both bounds are inclusive, and matching one range is enough.
    if (static_cast<std::int64_t>(size) >= r.min && static_cast<std::int64_t>(size) <= r.max) return true;
  }
  return false;
}

// Whether the MIB's syntax allows the integer `value` (no range: any).
bool value_allowed(const Node& node, std::int64_t value) {
  if (node.ranges.empty()) return true;
  for (const Range& r : node.ranges) {
    if (value >= r.min && value <= r.max) return true;
  }
  return false;
}

// Needs at least four bytes; the callers check the size first.
std::string dotted_quad(const Bytes& b) {
  return std::to_string(b[0]) + "." + std::to_string(b[1]) + "." + std::to_string(b[2]) + "." + std::to_string(b[3]);
}

// Lists the bits that are set, numbered from the high bit of the first byte as BITS does. A bit
// without a name shows as its number: 0xA0 with only bit 0 named "up" gives "up(0) 2". No bits set
// gives an empty string.
std::string bits_text(const Node& node, const Bytes& b) {
  std::string out;
  for (std::size_t bit = 0; bit < b.size() * 8; ++bit) {
    if ((b[bit / 8] & (0x80 >> (bit % 8))) == 0) continue;
    if (!out.empty()) out.push_back(' ');
    std::string label;
    for (const NamedNumber& n : node.named_numbers) {
      // The sign is tested before the cast, since a negative number would become a huge bit
      // position.
      if (n.value >= 0 && static_cast<std::size_t>(n.value) == bit) label = n.label;
    }
    out += label.empty() ? std::to_string(bit) : label + "(" + std::to_string(bit) + ")";
  }
  return out;
}

// Digits come out lowest first and go in at the front. The loop runs at least once, so 0 gives
// "0"; shorter results are padded with zeros to `min_digits`. `base` must be from 2 to 16, the
// digits the table has.
std::string in_base(std::uint64_t v, unsigned base, std::size_t min_digits) {
  std::string digits;
  do {
    digits.insert(digits.begin(), lower_hex[v % base]);
    v /= base;
  } while (v != 0);
  if (digits.size() < min_digits) digits.insert(0, min_digits - digits.size(), '0');
  return digits;
}

bool is_integer_syntax(const std::string& s) { return s == "INTEGER" || s == "Integer32"; }

}  // namespace

namespace detail {

// Tells the address kind from the length alone, for values whose type object is not at hand. The
// lengths 8 and 20 are an address followed by a four-byte zone index.
std::int64_t address_type_by_size(std::size_t size) {
  switch (size) {
    case 4: return ipv4;
    case 8: return ipv4z;
    case 16: return ipv6;
    case 20: return ipv6z;
    default: return 0;
  }
}

std::optional<std::string> address_text(std::int64_t type, const Bytes& b) {
  // Reads the zone index as a big-endian number. The casts to 32 bits keep a byte of 0x80 or more
  // from being shifted into the sign bit of an int.
  const auto zone = [&b](std::size_t at) {
    return std::to_string((std::uint32_t{b[at]} << 24) | (std::uint32_t{b[at + 1]} << 16) |
                          (std::uint32_t{b[at + 2]} << 8) | b[at + 3]);
  };
  // Type and length must agree, which is also what makes the fixed offsets in dotted_quad and zone
  // valid.
  if ((type == ipv4 && b.size() == 4) || (type == ipv4z && b.size() == 8)) {
    std::string out = dotted_quad(b);
    if (type == ipv4z) out += "%" + zone(4);
    return out;
  }
  if ((type == ipv6 && b.size() == 16) || (type == ipv6z && b.size() == 20)) {
    char buf[INET6_ADDRSTRLEN];
    if (inet_ntop(AF_INET6, b.data(), buf, sizeof buf) == nullptr) return std::nullopt;
    std::string out(buf);
    if (type == ipv6z) out += "%" + zone(16);
    return out;
  }
  if (type == dns && printable_text(b)) return std::string(b.begin(), b.end());
  return std::nullopt;
}

}  // namespace detail

// Gives the raw count, then days when there are any, hours, minutes and seconds. For example
// 9000123 is 90001 seconds and 23 hundredths, one day and 3601 seconds: "(9000123) 1 day,
// 1:00:01.23".
std::string timeticks_text(std::uint64_t ticks) {
  const std::uint64_t hundredths = ticks % 100;
  std::uint64_t seconds = ticks / 100;
  const std::uint64_t days = seconds / 86400;
  seconds %= 86400;
  const auto two = [](std::uint64_t v) { return (v < 10 ? "0" : "") + std::to_string(v); };
  std::string out = "(" + std::to_string(ticks) + ") ";
  if (days != 0) out += std::to_string(days) + (days == 1 ? " day, " : " days, ");
  out += std::to_string(seconds / 3600) + ":" + two(seconds / 60 % 60) + ":" + two(seconds % 60) + "." + two(hundredths);
  return out;
}

std::optional<std::string> integer_by_hint(std::string_view hint, std::int64_t value) {
  if (hint.empty()) return std::nullopt;
  const bool negative = value < 0;
  // Adding 1 before negating avoids overflow for the lowest int64, whose magnitude does not fit in
  // a signed 64-bit integer.
  const std::uint64_t magnitude =
      negative ? static_cast<std::uint64_t>(-(value + 1)) + 1 : static_cast<std::uint64_t>(value);
  std::string out;
  switch (hint.front()) {
    case 'd': {
      std::size_t point = 0;
      if (hint.size() > 1) {
        // Accepts "d-" with one or two digits, so the decimal places stay at 99 or below.
        if (hint[1] != '-' || hint.size() < 3 || hint.size() > 4) return std::nullopt;
        for (char c : hint.substr(2)) {
          if (c < '0' || c > '9') return std::nullopt;
          point = point * 10 + static_cast<std::size_t>(c - '0');
        }
      }
      // Padding to one digit more than the decimal places leaves a digit before the point: with
      // "d-2", 5 becomes "005" and then "0.05".
      out = in_base(magnitude, 10, point + 1);
      if (point != 0) out.insert(out.size() - point, 1, '.');
      break;
    }
    case 'x': out = in_base(magnitude, 16, 1); break;
    case 'o': out = in_base(magnitude, 8, 1); break;
    case 'b': out = in_base(magnitude, 2, 1); break;
    default: return std::nullopt;
  }
  // Only 'd' may carry a suffix; a hint such as "x:" is refused here.
  if (hint.front() != 'd' && hint.size() != 1) return std::nullopt;
  return negative ? "-" + out : out;
}

// Works in two passes: the whole hint is parsed into parts first, so a malformed hint yields
// nothing rather than half a text, then the parts are applied to the bytes. With "1x:" the bytes
// 0A 0B give "0a:0b".
std::optional<std::string> octets_by_hint(std::string_view hint, const Bytes& bytes) {
  struct HintPart {
    bool star = false;
    std::size_t length = 0;
    char format = 0;
    char separator = 0;
    char terminator = 0;
  };
  std::vector<HintPart> parts;
  std::size_t i = 0;
  const auto is_digit = [](char c) { return c >= '0' && c <= '9'; };
  while (i < hint.size()) {
    HintPart s;
    if (hint[i] == '*') {
      s.star = true;
      ++i;
    }
    if (i >= hint.size() || !is_digit(hint[i])) return std::nullopt;
    while (i < hint.size() && is_digit(hint[i])) {
      s.length = s.length * 10 + static_cast<std::size_t>(hint[i] - '0');
      // Checked after every digit, so a long run of digits cannot overflow the length.
      if (s.length > 65535) return std::nullopt;
      ++i;
    }
    if (i >= hint.size()) return std::nullopt;
    s.format = hint[i++];
    if (s.format != 'x' && s.format != 'd' && s.format != 'o' && s.format != 'a' && s.format != 't') {
      return std::nullopt;
    }
    // A zero length would consume no bytes, and the loop over the value below would not end.
    if (s.length == 0) return std::nullopt;
    // Numeric parts are gathered in a 64-bit integer, which holds eight bytes.
    if ((s.format == 'x' || s.format == 'd' || s.format == 'o') && s.length > 8) return std::nullopt;
    // A digit or '*' starts the next part, so neither can serve as a separator or terminator.
    if (i < hint.size() && !is_digit(hint[i]) && hint[i] != '*') s.separator = hint[i++];
    if (s.star && i < hint.size() && !is_digit(hint[i]) && hint[i] != '*') s.terminator = hint[i++];
    parts.push_back(s);
  }
  if (parts.empty()) return std::nullopt;

  std::string out;
  std::size_t at = 0;
  for (std::size_t k = 0; at < bytes.size(); ++k) {
    // Once the parts run out, the last one is repeated for the remaining bytes.
    const HintPart& s = parts[std::min(k, parts.size() - 1)];
    std::size_t repeats = 1;
    // A starred part takes its repeat count from the value itself. The count byte is used up even
    // when it is 0, so the outer loop still advances.
    if (s.star) repeats = bytes[at++];
    for (std::size_t r = 0; r < repeats && at < bytes.size(); ++r) {
      // The value may end inside a part; what is left is then formatted as a shorter one.
      const std::size_t take = std::min(s.length, bytes.size() - at);
      if (s.format == 'a' || s.format == 't') {
        for (std::size_t j = 0; j < take; ++j) append_text_byte(out, bytes[at + j], s.format == 'a');
      } else {
        std::uint64_t v = 0;
        for (std::size_t j = 0; j < take; ++j) v = (v << 8) | bytes[at + j];
        if (s.format == 'd') out += std::to_string(v);
        else if (s.format == 'o') out += in_base(v, 8, 1);
        else out += in_base(v, 16, take * 2);
      }
      at += take;
      // Nothing follows the last byte, so the text does not end in a separator. After the final
      // repeat of a starred part the terminator, if there is one, replaces the separator.
      if (at < bytes.size()) {
        if (s.star && r + 1 == repeats && s.terminator != 0) out.push_back(s.terminator);
        else if (s.separator != 0) out.push_back(s.separator);
      }
    }
  }
  // A 't' hint may still have let through text that is not UTF-8.
  for (std::size_t j = 0; j < out.size();) {
    // A UTF-8 sequence has at most four bytes, so copying a window of that size is enough and
    // avoids copying the whole text at each step.
    const std::size_t n = utf8_sequence(Bytes(out.begin() + static_cast<std::ptrdiff_t>(j),
                                              out.begin() + static_cast<std::ptrdiff_t>(std::min(out.size(), j + 4))),
                                        0);
    if (n == 0) return std::nullopt;
    j += n;
  }
  return out;
}

std::string format_value(const Store& store, const Node* node, const Value& v) {
  switch (v.type) {
    case Value::Type::null:
      return {};
    case Value::Type::integer:
      if (node != nullptr && is_integer_syntax(node->syntax)) {
        // Labels come before the range check and the hint, so a named number shows its label even
        // when it lies outside the ranges.
        for (const NamedNumber& n : node->named_numbers) {
          if (n.value == v.integer) return n.label + "(" + std::to_string(v.integer) + ")";
        }
        if (value_allowed(*node, v.integer)) {
          if (auto text = integer_by_hint(node->display_hint, v.integer)) return *text;
        }
      }
      return std::to_string(v.integer);
    case Value::Type::unsigned32:
    case Value::Type::counter64:
      // integer_by_hint takes a signed number, so anything above INT64_MAX skips the hint and
      // shows as plain decimal.
      if (node != nullptr && !node->display_hint.empty() && v.number <= static_cast<std::uint64_t>(INT64_MAX) &&
          value_allowed(*node, static_cast<std::int64_t>(v.number))) {
        if (auto text = integer_by_hint(node->display_hint, static_cast<std::int64_t>(v.number))) return *text;
      }
      return std::to_string(v.number);
    case Value::Type::timeticks:
      return timeticks_text(v.number);
    case Value::Type::ip_address:
      if (v.bytes.size() == 4) return dotted_quad(v.bytes);
      // Any length but 4 is tried as IPv6, which succeeds only for 16 bytes; the rest shows as
      // hex.
      if (auto text = detail::address_text(detail::ipv6, v.bytes)) return *text;
      return hex_bytes(v.bytes);
    case Value::Type::octets:
    case Value::Type::opaque:
      if (node != nullptr && v.type == Value::Type::octets) {
        if (node->syntax == "BITS") return bits_text(*node, v.bytes);
        if (node->textual_convention == "InetAddress" || node->textual_convention == "InetAddressIPv6") {
          // When the length fits no address form, control goes on to the hint and then to plain
          // text or hex.
          if (auto text = detail::address_text(detail::address_type_by_size(v.bytes.size()), v.bytes)) return *text;
        }
      }
      if (v.type == Value::Type::opaque) {
        if (auto text = wrapped_in_opaque(v.bytes)) return *text;
      }
      // A hint is for the values the syntax allows: DateAndTime's for 8 or 11
      // bytes, not for a text some agent sends in its place.
      if (node != nullptr && !node->display_hint.empty() && size_allowed(*node, v.bytes.size())) {
        if (auto text = octets_by_hint(node->display_hint, v.bytes)) return *text;
      }
      // An Opaque that nothing above could read shows as hex even if its bytes happen to be
      // printable.
      return v.type == Value::Type::opaque ? hex_bytes(v.bytes) : plain_octets(v.bytes);
    case Value::Type::object_id:
      return store.format(v.oid);
  }
  return {};
}

std::string format_value(const Store& store, const Arcs& oid, const Value& value) {
  return format_value(store, store.lookup(oid).node, value);
}

}  // namespace mib
