/*
 * Turns the tables compiled into the program into lists of Node and Convention. The included
 * arrays are flat, and an entry refers to its texts, arcs, labels and ranges by position;
 * StaticTable::node resolves these into a Node that owns its data. builtin_nodes and
 * builtin_conventions convert every entry on the first call and return the same list afterwards,
 * so callers may keep pointers into it.
 */
#include "builtin.h"

#include <cstdint>
#include <iterator>

namespace mib::detail {
namespace {

#include "builtin_table.inc"

// Case matters: 'i' is INTEGER while 'I' is Integer32. The views refer to string literals, so they
// stay valid; an unlisted code gives an empty syntax.
std::string_view syntax_name(std::uint32_t code) {
  switch (code) {
    case 'i': return "INTEGER";
    case 'I': return "Integer32";
    case 'u': return "Unsigned32";
    case 'C': return "Counter32";
    case 'D': return "Counter64";
    case 'G': return "Gauge32";
    case 'T': return "TimeTicks";
    case 'A': return "IpAddress";
    case 'Q': return "Opaque";
    case 'S': return "OCTET STRING";
    case 'O': return "OBJECT IDENTIFIER";
    case 'B': return "BITS";
    default: return {};
  }
}

Kind kind_of(std::uint32_t code) {
  switch (code) {
    case 's': return Kind::scalar;
    case 't': return Kind::table;
    case 'r': return Kind::row;
    case 'c': return Kind::column;
    case 'o': return Kind::notification;
    case 'g': return Kind::group;
    default: return Kind::node;
  }
}

// Filled by position, so the order must follow the members of StaticTable.
const StaticTable table{
    compiled::strings,
    compiled::arcs,
    compiled::nodes,
    compiled::counts[0],
    compiled::named,
    compiled::ranges,
    compiled::index_names,
    compiled::conventions,
    compiled::counts[4],
    compiled::by_oid,
    std::size(compiled::by_oid),
    compiled::by_name,
    std::size(compiled::by_name),
    compiled::by_qualified,
    std::size(compiled::by_qualified),
};

}  // namespace

// The index is not checked and must be below node_count. Each pair of _at and _size is a slice of
// a shared array: oid_at 20 with oid_size 3 copies arcs 20, 21 and 22.
Node StaticTable::node(std::size_t i) const {
  const StaticNode& s = nodes[i];
  Node n;
  n.module = text(s.module);
  n.name = text(s.name);
  n.oid.assign(arcs + s.oid_at, arcs + s.oid_at + s.oid_size);
  n.kind = kind_of(s.kind);
  n.syntax = syntax_name(s.syntax);
  n.textual_convention = text(s.textual_convention);
  n.access = text(s.access);
  n.status = text(s.status);
  n.units = text(s.units);
  n.display_hint = text(s.display_hint);
  // Stored one higher so that 0 can mean no fixed size: 7 gives 6, and 1 gives a size of 0.
  if (s.fixed_size_plus_one != 0) n.fixed_size = s.fixed_size_plus_one - 1;
  n.named_numbers.reserve(s.named_size);
  for (std::uint32_t k = 0; k < s.named_size; ++k) {
    const StaticNamed& nn = named[s.named_at + k];
    n.named_numbers.push_back({nn.value, std::string(text(nn.label))});
  }
  // The table's index column holds a row's INDEX, and a notification's OBJECTS.
  std::vector<std::string>& names = n.kind == Kind::notification ? n.objects : n.index;
  names.reserve(s.index_size);
  for (std::uint32_t k = 0; k < s.index_size; ++k) names.emplace_back(text(index_names[s.index_at + k]));
  n.implied = s.implied != 0;
  // Ranges and sizes are slices of the same array, told apart only by their offsets.
  for (std::uint32_t k = 0; k < s.ranges_size; ++k) n.ranges.push_back({ranges[s.ranges_at + k].min, ranges[s.ranges_at + k].max});
  for (std::uint32_t k = 0; k < s.sizes_size; ++k) n.sizes.push_back({ranges[s.sizes_at + k].min, ranges[s.sizes_at + k].max});
  return n;
}

const StaticTable& builtin_table() { return table; }

const std::vector<Node>& builtin_nodes() {
  static const std::vector<Node> all = [] {
    std::vector<Node> out;
    out.reserve(table.node_count);
    for (std::size_t i = 0; i < table.node_count; ++i) out.push_back(table.node(i));
    return out;
  }();
  return all;
}

const std::vector<Convention>& builtin_conventions() {
  static const std::vector<Convention> all = [] {
    std::vector<Convention> out;
    out.reserve(table.convention_count);
    for (std::size_t i = 0; i < table.convention_count; ++i) {
      const StaticConvention& s = table.conventions[i];
      Convention& c = out.emplace_back();
      c.module = table.text(s.module);
      c.name = table.text(s.name);
      c.syntax = syntax_name(s.syntax);
      // Kept as text, unlike a node's sizes, which are pairs of numbers.
      c.size = table.text(s.size);
      for (std::uint32_t k = 0; k < s.named_size; ++k) {
        const StaticNamed& nn = table.named[s.named_at + k];
        c.named_numbers.push_back({nn.value, std::string(table.text(nn.label))});
      }
      c.display_hint = table.text(s.display_hint);
    }
    return out;
  }();
  return all;
}

}  // namespace mib::detail
