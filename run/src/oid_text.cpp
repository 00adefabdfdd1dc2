#include "run/oid_text.h"

#include "mib/store.h"

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace run {

namespace {

bool starts_numeric(std::u16string_view text) {
  return !text.empty() && (text.front() == u'.' || (text.front() >= u'0' && text.front() <= u'9'));
}

// A name, "name.index", "MODULE::name" or "MODULE::name.index", looked up in the
// names known now, its index in any form names print (a quoted string may hold
// spaces). Names are ASCII; anything else names nothing.
std::optional<std::vector<std::uint32_t>> resolve_name(std::u16string_view text) {
  std::string ascii;
  ascii.reserve(text.size());
  for (char16_t c : text) {
    if (c < u' ' || c > u'~') return std::nullopt;
    ascii.push_back(static_cast<char>(c));
  }
  const auto store = mib::current();
  auto arcs = store->resolve(ascii);
  if (!arcs || arcs->size() > kMaxOidSubIds) return std::nullopt;
  return std::vector<std::uint32_t>(arcs->begin(), arcs->end());
}

}  // namespace

std::optional<snmp::Oid> parse_oid_text(std::u16string_view text) {
  if (!text.empty() && !starts_numeric(text)) {
    auto arcs = resolve_name(text);
    if (!arcs || arcs->empty()) return std::nullopt;
    if ((*arcs)[0] > 2) return std::nullopt;
    if (arcs->size() >= 2 && (*arcs)[0] < 2 && (*arcs)[1] > 39) return std::nullopt;
    return snmp::Oid(std::move(*arcs));
  }
  if (!text.empty() && text.front() == u'.') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;

  std::vector<std::uint32_t> arcs;
  std::size_t i = 0;
  for (;;) {
    // One sub-identifier: at least one digit, and a value that fits 32 bits
    // however many leading zeros come first.
    std::uint64_t value = 0;
    const std::size_t start = i;
    while (i < text.size() && text[i] >= u'0' && text[i] <= u'9') {
      value = value * 10 + static_cast<std::uint64_t>(text[i] - u'0');
      if (value > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
      ++i;
    }
    if (i == start) return std::nullopt;
    if (arcs.size() == kMaxOidSubIds) return std::nullopt;
    arcs.push_back(static_cast<std::uint32_t>(value));
    if (i == text.size()) break;
    if (text[i] != u'.') return std::nullopt;
    ++i;  // the dot; a piece must follow it
  }

  // X.660: the top arc is 0, 1 or 2, and under 0 and 1 there are 40 arcs.
  if (arcs[0] > 2) return std::nullopt;
  if (arcs.size() >= 2 && arcs[0] < 2 && arcs[1] > 39) return std::nullopt;
  return snmp::Oid(std::move(arcs));
}

}  // namespace run
