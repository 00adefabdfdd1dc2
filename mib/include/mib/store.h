// MIB names: the objects a store knows, looked up by name or by number.
//
// A Store is built once (from the built-in table and the MIB files a user has)
// and then only read, so one store may be shared by every thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace mib {

namespace detail {
struct StaticTable;
}

using Arcs = std::vector<std::uint32_t>;

// An OID's sub-identifiers may number at most this many.
inline constexpr std::size_t max_arcs = 128;

// What a node is in the tree of objects.
enum class Kind : std::uint8_t {
  node,          // a plain registration point (OBJECT IDENTIFIER, OBJECT-IDENTITY, module identity, ...)
  scalar,        // an OBJECT-TYPE outside any table: its one instance is .0
  table,         // SEQUENCE OF an entry
  row,           // the entry of a table: it carries the INDEX
  column,        // an OBJECT-TYPE under a row
  notification,  // NOTIFICATION-TYPE or TRAP-TYPE
  group,         // OBJECT-GROUP, NOTIFICATION-GROUP, MODULE-COMPLIANCE, AGENT-CAPABILITIES
};

std::string_view kind_name(Kind kind);  // "node", "scalar", "table", "row", "column", ...

struct NamedNumber {
  std::int64_t value = 0;
  std::string label;
};

// A closed range of values: an integer's allowed values, or an octet string's
// allowed lengths (its SIZE). A single value has min == max.
struct Range {
  std::int64_t min = 0;
  std::int64_t max = 0;
  bool operator==(const Range&) const = default;
};

struct Node {
  std::string module;  // the module that defines it, e.g. "IF-MIB"
  std::string name;    // e.g. "ifOperStatus"
  Arcs oid;
  Kind kind = Kind::node;
  // The base syntax, one of "INTEGER", "Integer32", "Unsigned32", "Counter32", "Counter64",
  // "Gauge32", "TimeTicks", "IpAddress", "Opaque", "OCTET STRING", "OBJECT IDENTIFIER", "BITS";
  // empty for nodes without a value. SMIv1's Counter, Gauge and NetworkAddress are given as
  // Counter32, Gauge32 and IpAddress.
  std::string syntax;
  std::string textual_convention;          // e.g. "DisplayString"; empty for a plain base syntax
  std::vector<NamedNumber> named_numbers;  // enumeration labels, or the names of BITS
  std::optional<std::uint32_t> fixed_size; // an OCTET STRING whose size can only be this many bytes
  std::string access;                      // "read-only", "read-write", "not-accessible", ...
  std::string status;                      // "current", "deprecated", "obsolete", "mandatory", ...
  std::string units;
  // What the MIB says a value looks like: the DISPLAY-HINT of its textual convention
  // (e.g. "1x:", "255a", "d-2"; empty for none), the allowed values of an integer
  // and the allowed lengths of an OCTET STRING, BITS or Opaque (empty: whatever
  // the base syntax allows). Bounds above the int64 range are clamped to it.
  std::string display_hint;
  std::vector<Range> ranges;
  std::vector<Range> sizes;
  // A row's INDEX objects in order, each as "MODULE::name" (an AUGMENTS row carries the
  // index of the row it augments); `implied` says the last one is IMPLIED.
  std::vector<std::string> index;
  bool implied = false;
  // A notification's OBJECTS (an SMIv1 TRAP-TYPE's VARIABLES) in order, each
  // as "MODULE::name": the bindings it carries after snmpTrapOID.0.
  std::vector<std::string> objects;
  std::string description;  // only for modules loaded from a file
};

// What a problem costs.
enum class ProblemKind : std::uint8_t {
  warning,     // the module loaded; what the problem names may be left out
  not_loaded,  // a module, or a whole file, could not be read
  bad_source,  // a file or folder the user named is missing, no folder, or holds no MIB module
};

// A module, or part of one, that could not be read.
struct Problem {
  std::string file;  // empty for a problem that no file names
  int line = 0;      // 0 when unknown
  std::string message;
  ProblemKind kind = ProblemKind::warning;
  std::string module;  // the module it concerns, where known
};

// Where a module loaded from a MIB file came from.
struct ModuleSource {
  std::string module;
  std::string file;
};

// The longest known prefix of an OID and the arcs that follow it.
struct Lookup {
  const Node* node = nullptr;  // nullptr when no prefix of the OID is known
  Arcs index;
};

class Store {
 public:
  Store();
  // `nodes` in increasing precedence: where two nodes share an OID, the later one is
  // the one an OID is printed by and the one the tree shows; where two share a plain
  // name, the later one is found by that name. "MODULE::name" always finds that
  // module's own node. `sources` names the file of each module read from one;
  // any other module of the nodes is built in.
  explicit Store(std::vector<Node> nodes, std::vector<Problem> problems = {}, std::vector<ModuleSource> sources = {});

  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;

  // Exact lookups; nullptr when unknown. `name` is "name" or "MODULE::name".
  const Node* find(const Arcs& oid) const;
  const Node* find(std::string_view name) const;
  // The node of the longest known prefix of `oid`; where that is a plain node
  // below a scalar or column (an instance a module registers, as
  // DISMAN-EXPRESSION-MIB's sysUpTimeInstance), that object with its index.
  Lookup lookup(const Arcs& oid) const;

  // What a user types for an OID: dotted numbers with or without a leading dot,
  // "name", "name.index", "MODULE::name" or "MODULE::name.index", where the index
  // is dotted numbers, the names of the nodes below ("iso.org.dod.internet",
  // with or without a leading dot), or, after a column, any form format() prints
  // (`vacmGroupName.3."test-user"`, `ipAddressIfIndex.ipv4."127.0.0.1"`; see
  // index.h). Names are case-sensitive. Nothing when the text is not a valid OID
  // (empty parts, an arc over 2^32-1, more than 128 arcs, an unknown name, an
  // index that does not fit the row).
  std::optional<Arcs> resolve(std::string_view text) const;

  // "MODULE::name.index" by the longest known prefix, e.g. "IF-MIB::ifOperStatus.3",
  // a column's index decoded by its row's INDEX as net-snmp prints it
  // (`SNMP-VIEW-BASED-ACM-MIB::vacmGroupName.3."test-user"`), else dotted; the
  // dotted numbers without a leading dot when no prefix but a root of the tree
  // (iso, ccitt, joint-iso-ccitt) is known.
  std::string format(const Arcs& oid) const;
  // The same with lookup(oid) already at hand.
  std::string format(const Arcs& oid, const Lookup& known) const;

  // The row a column belongs to (its parent, when that is a row), or nullptr.
  const Node* row_of(const Node& column) const;
  // The objects of a row's INDEX, in order (nullptr for a name not known).
  const std::vector<const Node*>& index_objects(const Node& row) const;

  // Every node that an OID is printed by, in OID order.
  const std::vector<const Node*>& nodes() const { return sorted(); }
  // Every node, also those of an OID that another node prints, in increasing
  // precedence.
  std::vector<const Node*> every_node() const;
  // The known nodes right below `oid` (one arc longer), in arc order.
  std::vector<const Node*> children(const Arcs& oid) const;
  // Nodes whose name contains `text` (case-insensitive), or, for text of digits and
  // dots, whose OID starts with those arcs; in OID order, at most `limit`.
  std::vector<const Node*> search(std::string_view text, std::size_t limit) const;

  const std::vector<Problem>& problems() const { return problems_; }
  // The modules read from MIB files, each with its file (see modules.h for the
  // list of every module).
  const std::vector<ModuleSource>& sources() const { return sources_; }

  // A store that searches the compiled built-in table in place (see load.h's
  // builtin()); its Nodes are made when first asked for.
  explicit Store(const detail::StaticTable& table);
  ~Store();

 private:
  const Node* table_node(std::uint32_t i) const;
  std::optional<std::uint32_t> table_find(std::span<const std::uint32_t> oid) const;
  std::optional<std::uint32_t> table_find(std::string_view name) const;
  const std::vector<const Node*>& sorted() const;
  Lookup longest_prefix(const Arcs& oid) const;
  // The scalar or column a plain node is an instance of (nullptr: none).
  const Node* object_above(const Node& node) const;

  std::deque<Node> all_;
  mutable std::vector<const Node*> sorted_;
  std::map<Arcs, const Node*> by_oid_;
  std::unordered_map<std::string, const Node*> by_name_;
  std::unordered_map<std::string, const Node*> by_qualified_;
  std::vector<Problem> problems_;
  std::vector<ModuleSource> sources_;
  // The compiled table, when the store is that table's.
  const detail::StaticTable* table_ = nullptr;
  struct Made;
  std::unique_ptr<Made> made_;
  // The latest node lookup found that has no known node below it.
  mutable std::atomic<const Node*> last_leaf_{nullptr};
  // What row_of and index_objects found, kept: a walk asks again for every instance.
  mutable std::mutex index_mutex_;
  mutable std::unordered_map<const Node*, std::vector<const Node*>> index_objects_;
  mutable std::unordered_map<const Node*, const Node*> rows_;
  mutable std::unordered_map<const Node*, const Node*> objects_above_;
};

// Dotted numbers ("1.3.6.1", ".1.3.6.1") to arcs: digits only between single dots,
// each arc at most 2^32-1, 1 to 128 arcs. Nothing otherwise.
std::optional<Arcs> parse_dotted(std::string_view text);
// Arcs to "1.3.6.1" (no leading dot).
std::string dotted(const Arcs& arcs);

// The store names are looked up in. Until one is set, an empty store.
// Safe to call from any thread; a store once handed out stays valid for its holder.
std::shared_ptr<const Store> current();
void set_current(std::shared_ptr<const Store> store);
// Sets `store` only while the current store knows no name (as at start-up);
// answers whether it did.
bool set_current_if_empty(std::shared_ptr<const Store> store);

}  // namespace mib
