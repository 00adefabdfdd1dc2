/*
 * Turns SNMP values and OIDs into text, reads dotted OIDs back, and compares and orders bindings.
 * printable picks the form by the binding's type, and same_value falls back on that form when
 * either side is not typed, so changing a printed form also changes which values count as equal.
 */
#include "snapshot/snapshot.h"

#include <algorithm>
#include <cstdio>

#include "snmp/print_forms.h"

namespace snapshot {

namespace {

std::string octets_text(const std::string& bytes) {
  return snmp::print_forms::octets({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
}

std::string address_text(const std::string& b) {
  std::string out;
  if (b.size() == 4) {
    for (std::size_t i = 0; i < 4; ++i) {
      if (i != 0) out.push_back('.');
      // The cast keeps a byte such as 0xC0 at 192; where char is signed it would print as -64.
      out += std::to_string(static_cast<unsigned char>(b[i]));
    }
  } else if (b.size() == 16) {
    char buf[8];
    for (std::size_t i = 0; i < 16; i += 2) {
      if (i != 0) out.push_back(':');
      std::snprintf(buf, sizeof buf, "%02x%02x", static_cast<unsigned char>(b[i]),
                    static_cast<unsigned char>(b[i + 1]));
      out += buf;
    }
  }
  return out;
}

}  // namespace

// Casts only listed numbers, so a gap such as 69 gives nothing instead of a Type that no switch
// handles.
std::optional<Type> type_of_tag(unsigned tag) {
  switch (tag) {
    case 2:
    case 4:
    case 5:
    case 6:
    case 64:
    case 65:
    case 66:
    case 67:
    case 68:
    case 70:
    case 128:
    case 129:
    case 130:
      return static_cast<Type>(tag);
    default:
      return std::nullopt;
  }
}

// One leading dot is dropped, so ".1.3" reads as "1.3". An empty arc, as in "1..3" or "1.3.",
// fails because no digit was seen since the last dot.
std::optional<Oid> parse_oid(std::string_view text) {
  if (!text.empty() && text.front() == '.') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  Oid oid;
  std::uint64_t arc = 0;
  bool digits = false;
  for (const char c : text) {
    if (c == '.') {
      if (!digits || oid.size() >= 128) return std::nullopt;
      oid.push_back(static_cast<std::uint32_t>(arc));
      arc = 0;
      digits = false;
    } else if (c >= '0' && c <= '9') {
      arc = arc * 10 + static_cast<unsigned>(c - '0');
      // Testing after each digit keeps arc within 32 bits, so the next multiplication by ten fits
      // easily in 64.
      if (arc > 0xFFFFFFFFull) return std::nullopt;
      digits = true;
    } else {
      return std::nullopt;
    }
  }
  if (!digits || oid.size() >= 128) return std::nullopt;
  oid.push_back(static_cast<std::uint32_t>(arc));
  return oid;
}

std::string dotted(const Oid& oid) {
  std::string out;
  for (std::size_t i = 0; i < oid.size(); ++i) {
    if (i != 0) out.push_back('.');
    out += std::to_string(oid[i]);
  }
  return out;
}

std::string printable(const Binding& binding) {
  switch (binding.type) {
    case Type::kInteger:
      return std::to_string(binding.integer);
    case Type::kCounter32:
    case Type::kGauge32:
    case Type::kCounter64:
      return std::to_string(binding.number);
    case Type::kTimeTicks:
      return snmp::print_forms::timeticks(binding.number);
    case Type::kOctetString:
    case Type::kOpaque:
      return octets_text(binding.bytes);
    case Type::kIpAddress:
      return address_text(binding.bytes);
    case Type::kObjectId:
      return dotted(binding.oid_value);
    case Type::kNull:
    case Type::kNoSuchObject:
    case Type::kNoSuchInstance:
    case Type::kEndOfMibView:
      return "";
  }
  return "";
}

bool same_value(const Binding& a, const Binding& b) {
  if (!a.typed || !b.typed) return printable(a) == printable(b);
  // Every value field is compared, including those the type does not use, so unused fields must
  // hold equal contents. The binding's own OID plays no part.
  return a.type == b.type && a.integer == b.integer && a.number == b.number && a.bytes == b.bytes &&
         a.oid_value == b.oid_value;
}

void sort_bindings(std::vector<Binding>& bindings) {
  // Stability keeps equal OIDs in input order, which makes the last of a run the latest one given:
  // A=1, B=2, A=3 becomes A=3, B=2.
  std::stable_sort(bindings.begin(), bindings.end(), [](const Binding& a, const Binding& b) { return a.oid < b.oid; });
  // Keep the last of each run of equal OIDs.
  std::vector<Binding> unique;
  unique.reserve(bindings.size());
  for (auto& b : bindings) {
    if (!unique.empty() && unique.back().oid == b.oid) {
      unique.back() = std::move(b);
    } else {
      unique.push_back(std::move(b));
    }
  }
  bindings = std::move(unique);
}

}  // namespace snapshot
