// A snapshot: what a device answered to a walk, typed, in OID order, kept so
// that it can be looked at later without the device, served as if it were the
// device, or compared with another.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <optional>
#include <vector>

namespace snapshot {

using Oid = std::vector<std::uint32_t>;

// The value types, numbered as their BER tags (RFC 2578, RFC 3416 section 3);
// snmpsim's .snmprec files use the same numbers as their tags.
enum class Type : std::uint8_t {
  kInteger = 2,
  kOctetString = 4,
  kNull = 5,
  kObjectId = 6,
  kIpAddress = 64,
  kCounter32 = 65,
  kGauge32 = 66,
  kTimeTicks = 67,
  kOpaque = 68,
  kCounter64 = 70,
  kNoSuchObject = 128,
  kNoSuchInstance = 129,
  kEndOfMibView = 130,
};

// The type of a tag number; nothing for a number that is none of the above.
std::optional<Type> type_of_tag(unsigned tag);

struct Binding {
  Oid oid;
  Type type = Type::kNull;
  std::int64_t integer = 0;  // kInteger
  std::uint64_t number = 0;  // kCounter32, kGauge32, kTimeTicks (at most 2^32-1), kCounter64
  std::string bytes;         // kOctetString, kOpaque, kIpAddress (4 or 16 bytes)
  Oid oid_value;             // kObjectId
  // False for a binding read from printed result lines: its type was guessed
  // from the text (the lines do not say it), and only its printed form counts.
  bool typed = true;

  friend bool operator==(const Binding&, const Binding&) = default;
};

// Bindings in strictly increasing OID order.
struct Snapshot {
  std::vector<Binding> bindings;
};

// Dotted numbers with an optional leading dot ("1.3.6.1", ".1.3.6.1"): one to
// 128 arcs of at most 2^32-1 each. Nothing otherwise.
std::optional<Oid> parse_oid(std::string_view text);
// "1.3.6.1" (no leading dot).
std::string dotted(const Oid& oid);

// The value as the result lines print it: decimal numbers, TimeTicks as
// "D days, H:MM:SS.hh", dotted OIDs and addresses, octet strings as their
// text when every byte is printable (0x20..0x7E, CR, LF), else as a hex dump
// of 16 bytes a line; "" for NULL and the exceptions.
std::string printable(const Binding& binding);

// Whether two values are the same: type and value for typed bindings; the
// printed forms when either one's type was guessed.
bool same_value(const Binding& a, const Binding& b);

// Sorts by OID and keeps the last binding of each OID.
void sort_bindings(std::vector<Binding>& bindings);

}  // namespace snapshot
