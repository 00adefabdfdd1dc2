// The built-in table of standard objects, compiled into the library as arrays the
// store searches in place (see tools/compile_builtin.py): nothing is parsed,
// sorted or copied at start-up.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "mib/store.h"

namespace mib::detail {

struct StaticString {
  std::uint32_t at;
  std::uint32_t size;
};

struct StaticNode {
  StaticString module, name;
  std::uint32_t oid_at;
  std::uint32_t oid_size;
  std::uint32_t kind;    // 'n', 's', 't', 'r', 'c', 'o', 'g'
  std::uint32_t syntax;  // the code of tools/gen_builtin.py ('i', 'S', ...), 0 for none
  StaticString textual_convention, access, status, units, display_hint;
  std::uint32_t fixed_size_plus_one;  // 0: no fixed size
  std::uint32_t named_at, named_size;
  std::uint32_t index_at, index_size;
  std::uint32_t implied;
  std::uint32_t ranges_at, ranges_size;
  std::uint32_t sizes_at, sizes_size;
};

struct StaticNamed {
  std::int64_t value;
  StaticString label;
};

struct StaticRange {
  std::int64_t min, max;
};

struct StaticConvention {
  StaticString module, name;
  std::uint32_t syntax;
  StaticString size;
  std::uint32_t named_at, named_size;
  StaticString display_hint;
};

// The compiled table.
struct StaticTable {
  const char* strings;
  const std::uint32_t* arcs;
  const StaticNode* nodes;  // in increasing precedence
  std::size_t node_count;
  const StaticNamed* named;
  const StaticRange* ranges;
  const StaticString* index_names;
  const StaticConvention* conventions;
  std::size_t convention_count;
  // Node numbers: the node each OID is printed by, in OID order; the node each
  // plain name finds, in name order; every "MODULE::name", in (module, name) order.
  const std::uint32_t* by_oid;
  std::size_t by_oid_count;
  const std::uint32_t* by_name;
  std::size_t by_name_count;
  const std::uint32_t* by_qualified;
  std::size_t by_qualified_count;

  std::string_view text(StaticString s) const { return {strings + s.at, s.size}; }
  // One node made a Node.
  Node node(std::size_t i) const;
};

const StaticTable& builtin_table();

// The built-in table's nodes as Nodes, in increasing precedence (made once).
const std::vector<Node>& builtin_nodes();

// A textual convention of a built-in module, as far as MIB files that import it
// need to know it.
struct Convention {
  std::string module;
  std::string name;
  std::string syntax;  // as Node::syntax
  std::string size;    // "SIZE (6)", "SIZE (0..255)" or empty
  std::vector<NamedNumber> named_numbers;
  std::string display_hint;
};

const std::vector<Convention>& builtin_conventions();

}  // namespace mib::detail
