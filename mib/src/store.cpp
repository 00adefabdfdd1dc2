/*
 * Holds MIB nodes and finds them by OID, by name or by longest known prefix, and turns OIDs into
 * text and back. A Store built from a list of nodes fills its maps in the constructor; one built
 * on a compiled table searches the table's sorted index arrays and makes each Node on first use.
 * Both hand out pointers to Nodes the Store owns. The const methods fill caches as they go, so
 * these are guarded by mutexes, atomics or a once flag. The end of the code keeps the one Store
 * that the whole process shares.
 */
#include "mib/store.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <mutex>
#include <span>
#include <unordered_set>

#include "builtin.h"
#include "mib/index.h"

namespace mib {

std::string_view kind_name(Kind kind) {
  switch (kind) {
    case Kind::node: return "node";
    case Kind::scalar: return "scalar";
    case Kind::table: return "table";
    case Kind::row: return "row";
    case Kind::column: return "column";
    case Kind::notification: return "notification";
    case Kind::group: return "group";
  }
  // Reached only when `kind` holds a value outside those listed, which a cast can produce.
  return "node";
}

// Takes one optional leading dot, then decimal numbers with single dots between them. An empty
// part fails, so "", ".", "1..3" and "1.3." all give nullopt, and so does one arc more than
// max_arcs.
std::optional<Arcs> parse_dotted(std::string_view text) {
  if (!text.empty() && text.front() == '.') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  Arcs arcs;
  while (true) {
    const std::size_t dot = text.find('.');
    const std::string_view part = text.substr(0, dot);
    if (part.empty()) return std::nullopt;
    // Any number of leading zeros, as the OID field takes them: the value, not
    // the digit count, must fit 32 bits.
    std::uint64_t value = 0;
    for (char c : part) {
      if (c < '0' || c > '9') return std::nullopt;
      value = value * 10 + static_cast<std::uint64_t>(c - '0');
      // Tested after each digit, so the 64-bit value cannot wrap however long the part is.
      // 4294967295 passes, 4294967296 fails.
      if (value > 0xFFFFFFFFull) return std::nullopt;
    }
    if (arcs.size() == max_arcs) return std::nullopt;
    arcs.push_back(static_cast<std::uint32_t>(value));
    if (dot == std::string_view::npos) break;
    text.remove_prefix(dot + 1);
  }
  return arcs;
}

std::string dotted(const Arcs& arcs) {
  std::string out;
  out.reserve(arcs.size() * 4);
  // The largest 32-bit value has ten digits. to_chars writes no terminating null, so the text ends
  // at r.ptr.
  char buf[12];
  for (std::size_t i = 0; i < arcs.size(); ++i) {
    if (i != 0) out.push_back('.');
    const auto r = std::to_chars(buf, buf + sizeof buf, arcs[i]);
    out.append(buf, r.ptr);
  }
  return out;
}

Store::Store(std::vector<Node> nodes, std::vector<Problem> problems, std::vector<ModuleSource> sources)
    : problems_(std::move(problems)), sources_(std::move(sources)) {
  by_qualified_.reserve(nodes.size());
  by_name_.reserve(nodes.size());
  std::string key;
  for (Node& n : nodes) {
    // Nodes dropped here are in none of the maps, so a Store built from a list has no node with an
    // empty OID.
    if (n.oid.empty() || n.oid.size() > max_arcs || n.name.empty()) continue;
    // The maps keep pointers into all_, so its elements must not move as it grows.
    const Node* p = &all_.emplace_back(std::move(n));
    // When two nodes share an OID the later one answers for it. The earlier stays in all_ and can
    // still be found by its name.
    by_oid_.insert_or_assign(p->oid, p);
    key.assign(p->module).append("::").append(p->name);
    by_qualified_[key] = p;
  }
  sorted_.reserve(by_oid_.size());
  for (const auto& entry : by_oid_) sorted_.push_back(entry.second);
  // A plain name finds the last node of that name that its OID is printed by, or,
  // where there is none, the last node of that name.
  std::unordered_set<const Node*> printed(sorted_.begin(), sorted_.end());
  for (const Node& n : all_) {
    const Node*& slot = by_name_[n.name];
    // A printed node in the slot gives way only to a later printed one; an unprinted node gives
    // way to any later node of that name.
    if (slot == nullptr || printed.count(&n) != 0 || printed.count(slot) == 0) slot = &n;
  }
}

// The Nodes of the compiled table made so far, each made once and kept.
struct Store::Made {
  // One slot for each node of the table; null means that its Node has not been made yet.
  explicit Made(std::size_t n) : slots(new std::atomic<const Node*>[n]) {
    for (std::size_t i = 0; i < n; ++i) slots[i].store(nullptr, std::memory_order_relaxed);
  }
  std::unique_ptr<std::atomic<const Node*>[]> slots;
  std::mutex mutex;
  // Adding at the end of a deque leaves the elements in place, so pointers already handed out stay
  // valid.
  std::deque<Node> nodes;
  std::once_flag sorted_once;
};

// Keeps the table's address, so the table must outlive the Store. No Node is made yet.
Store::Store(const detail::StaticTable& table) : table_(&table), made_(std::make_unique<Made>(table.node_count)) {}

// The constructors and the destructor are defined here because Made is complete here, which the
// unique_ptr needs to destroy it.
Store::Store() = default;
Store::~Store() = default;

// Makes Node i on first request. Once it exists the first load finds it without the mutex, and its
// acquire pairs with the release below, so the reader sees a finished Node. The second load
// catches a thread that made it while this one waited; without it one index could get two Nodes,
// and caches keyed by address would split.
const Node* Store::table_node(std::uint32_t i) const {
  if (const Node* n = made_->slots[i].load(std::memory_order_acquire)) return n;
  std::lock_guard lock(made_->mutex);
  if (const Node* n = made_->slots[i].load(std::memory_order_relaxed)) return n;
  const Node* n = &made_->nodes.emplace_back(table_->node(i));
  made_->slots[i].store(n, std::memory_order_release);
  return n;
}

namespace {

// Arcs of a compiled node against arcs: <0, 0, >0 as std::vector's order.
int compare_arcs(const detail::StaticTable& t, std::uint32_t node, std::span<const std::uint32_t> oid) {
  // If one OID is a prefix of the other, the shorter comes first: 1.3 against 1.3.6 gives -1. A
  // node thus stands directly before everything below it, which the prefix searches rely on.
  const detail::StaticNode& s = t.nodes[node];
  const std::uint32_t* a = t.arcs + s.oid_at;
  const std::size_t n = std::min<std::size_t>(s.oid_size, oid.size());
  for (std::size_t i = 0; i < n; ++i) {
    if (a[i] != oid[i]) return a[i] < oid[i] ? -1 : 1;
  }
  return s.oid_size == oid.size() ? 0 : (s.oid_size < oid.size() ? -1 : 1);
}

// 0 when the compiled node's OID is longer than `size` and starts with `arcs`.
int compare_prefix(const detail::StaticTable& t, std::uint32_t node, const std::uint32_t* arcs, std::size_t size) {
  const detail::StaticNode& s = t.nodes[node];
  // An equal OID is no match, as only nodes strictly below count. The 1 says nothing about order.
  if (s.oid_size <= size) return 1;
  return std::equal(arcs, arcs + size, t.arcs + s.oid_at) ? 0 : 1;
}

// The first of the compiled table's OID order not below `oid` (or, when `after`, not up to it).
const std::uint32_t* oid_bound(const detail::StaticTable& t, std::span<const std::uint32_t> oid, bool after) {
  // Needs by_oid in OID order. The result may be the end of the array, so callers test it before
  // reading.
  return std::partition_point(t.by_oid, t.by_oid + t.by_oid_count, [&](std::uint32_t i) {
    const int c = compare_arcs(t, i, oid);
    return after ? c <= 0 : c < 0;
  });
}

}  // namespace

std::optional<std::uint32_t> Store::table_find(std::span<const std::uint32_t> oid) const {
  const std::uint32_t* it = oid_bound(*table_, oid, false);
  if (it == table_->by_oid + table_->by_oid_count || compare_arcs(*table_, *it, oid) != 0) return std::nullopt;
  return *it;
}

// Returns the node's position in the table. A plain name is searched in by_name, a qualified one
// in by_qualified, which has to be sorted by module first and name second.
std::optional<std::uint32_t> Store::table_find(std::string_view name) const {
  const detail::StaticTable& t = *table_;
  const std::size_t colons = name.find("::");
  if (colons == std::string_view::npos) {
    const std::uint32_t* end = t.by_name + t.by_name_count;
    const std::uint32_t* it =
        std::partition_point(t.by_name, end, [&](std::uint32_t i) { return t.text(t.nodes[i].name) < name; });
    if (it == end || t.text(t.nodes[*it].name) != name) return std::nullopt;
    return *it;
  }
  const std::string_view module = name.substr(0, colons), object = name.substr(colons + 2);
  const auto key = [&](std::uint32_t i) { return std::pair(t.text(t.nodes[i].module), t.text(t.nodes[i].name)); };
  const std::uint32_t* end = t.by_qualified + t.by_qualified_count;
  const std::uint32_t* it = std::partition_point(t.by_qualified, end,
                                                 [&](std::uint32_t i) { return key(i) < std::pair(module, object); });
  if (it == end || key(*it) != std::pair(module, object)) return std::nullopt;
  return *it;
}

const std::vector<const Node*>& Store::sorted() const {
  if (table_ != nullptr) {
    // The first call makes a Node for each entry of by_oid while other threads wait. The list is
    // built aside and moved in whole, so if something throws halfway, sorted_ is untouched and the
    // next call tries again.
    std::call_once(made_->sorted_once, [this] {
      std::vector<const Node*> out;
      out.reserve(table_->by_oid_count);
      for (std::size_t k = 0; k < table_->by_oid_count; ++k) out.push_back(table_node(table_->by_oid[k]));
      sorted_ = std::move(out);
    });
  }
  return sorted_;
}

const Node* Store::find(const Arcs& oid) const {
  if (table_ != nullptr) {
    const auto i = table_find(oid);
    return i ? table_node(*i) : nullptr;
  }
  const auto it = by_oid_.find(oid);
  return it == by_oid_.end() ? nullptr : it->second;
}

const Node* Store::find(std::string_view name) const {
  if (table_ != nullptr) {
    const auto i = table_find(name);
    return i ? table_node(*i) : nullptr;
  }
  const auto& map = name.find("::") == std::string_view::npos ? by_name_ : by_qualified_;
  const auto it = map.find(std::string(name));
  return it == map.end() ? nullptr : it->second;
}

Lookup Store::lookup(const Arcs& oid) const {
  Lookup found = longest_prefix(oid);
  // An instance some module registers a node for (DISMAN-EXPRESSION-MIB's
  // sysUpTimeInstance is sysUpTime.0) is named by its object and index.
  if (found.node != nullptr && found.node->kind == Kind::node && found.node->oid.size() > 1) {
    if (const Node* object = object_above(*found.node)) {
      // sysUpTimeInstance is 1.3.6.1.2.1.1.3.0 and sysUpTime 1.3.6.1.2.1.1.3, so the last arc, 0,
      // goes in front of the index already found.
      found.index.insert(found.index.begin(), found.node->oid.begin() + static_cast<std::ptrdiff_t>(object->oid.size()),
                         found.node->oid.end());
      found.node = object;
    }
  }
  return found;
}

// Walks up from the node's parent to the nearest scalar or column. Unknown prefixes and plain
// nodes are passed over; any other kind ends the walk with null. The answer, null included, is
// cached by the node's address. The mutex is free during the walk, so two threads may both do it,
// but they reach the same answer and emplace keeps the first.
const Node* Store::object_above(const Node& node) const {
  {
    std::lock_guard lock(index_mutex_);
    if (const auto it = objects_above_.find(&node); it != objects_above_.end()) return it->second;
  }
  const Node* object = nullptr;
  // The OID must have at least one arc, or the subtraction would wrap; lookup asks for more than
  // one.
  for (std::size_t length = node.oid.size() - 1; length > 0 && object == nullptr; --length) {
    const Arcs prefix(node.oid.begin(), node.oid.begin() + static_cast<std::ptrdiff_t>(length));
    const Node* above = find(prefix);
    if (above == nullptr) continue;
    if (above->kind == Kind::scalar || above->kind == Kind::column) object = above;
    else if (above->kind != Kind::node) break;
  }
  std::lock_guard lock(index_mutex_);
  objects_above_.emplace(&node, object);
  return object;
}

// Returns the deepest known node whose OID starts `oid`, with the remaining arcs as index. With no
// such node the index is the whole OID.
Lookup Store::longest_prefix(const Arcs& oid) const {
  if (table_ == nullptr && by_oid_.empty()) return {nullptr, oid};
  // A walk asks for the instances of one column after another: a node with no
  // known node below it that is a prefix of `oid` is its longest known prefix.
  const auto under = [&oid](const Node* n) {
    return n != nullptr && n->oid.size() <= oid.size() && std::equal(n->oid.begin(), n->oid.end(), oid.begin());
  };
  if (const Node* leaf = last_leaf_.load(std::memory_order_relaxed); under(leaf)) {
    return {leaf, Arcs(oid.begin() + static_cast<std::ptrdiff_t>(leaf->oid.size()), oid.end())};
  }
  // The greatest known OID not after `oid` is its longest known prefix when it
  // is a prefix at all; else no known prefix is longer than what the two share,
  // so look again below that. Each round shortens the OID looked for.
  std::size_t length = oid.size();
  while (length > 0) {
    const std::uint32_t* arcs = nullptr;
    std::size_t size = 0;
    const Node* node = nullptr;
    bool leaf = false;  // no known node lies below `node`
    const std::span<const std::uint32_t> key(oid.data(), length);
    if (table_ != nullptr) {
      const std::uint32_t* it = oid_bound(*table_, key, true);
      // A prefix sorts at or before the key, so if nothing does, no prefix is known.
      if (it == table_->by_oid) break;
      const detail::StaticNode& s = table_->nodes[*(it - 1)];
      arcs = table_->arcs + s.oid_at;
      size = s.oid_size;
      if (size <= length && std::equal(arcs, arcs + size, key.begin())) {
        node = table_node(*(it - 1));
        // Nodes below a node follow it at once in OID order.
        const std::uint32_t* end = table_->by_oid + table_->by_oid_count;
        leaf = it == end || compare_prefix(*table_, *it, arcs, size) != 0;
      }
    } else {
      auto it = by_oid_.upper_bound(Arcs(key.begin(), key.end()));
      if (it == by_oid_.begin()) break;
      const auto next = it;
      --it;
      arcs = it->first.data();
      size = it->first.size();
      if (size <= length && std::equal(arcs, arcs + size, key.begin())) {
        node = it->second;
        leaf = next == by_oid_.end() || next->first.size() <= size ||
               !std::equal(arcs, arcs + size, next->first.begin());
      }
    }
    if (node != nullptr) {
      // Only a leaf may be kept. With ifEntry kept, ifDescr.2 would be answered as ifEntry with
      // index 2.2.
      if (leaf) last_leaf_.store(node, std::memory_order_relaxed);
      return {node, Arcs(oid.begin() + static_cast<std::ptrdiff_t>(size), oid.end())};
    }
    std::size_t shared = 0;
    while (shared < size && shared < length && arcs[shared] == key[shared]) ++shared;
    // At least one arc shorter each round, so the loop ends.
    length = std::min(shared, length - 1);
  }
  return {nullptr, oid};
}

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The first dot of `text` that is not inside quotes, or npos.
std::size_t dot_outside_quotes(std::string_view text) {
  // For "a.b".3, quotes included, the result is 5, the dot after the closing quote. A backslash
  // inside quotes hides the next character, and a quote left open gives npos.
  char quote = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quote != 0) {
      if (c == '\\') ++i;
      else if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '.') {
      return i;
    }
  }
  return std::string_view::npos;
}

}  // namespace

// Looks up the objects a row's index names, once per row and in their order; an unknown name
// leaves a null entry. The reference is used after the lock is released, so the map must keep its
// entries in place. find runs with index_mutex_ held, so it must not take that mutex itself; the
// only one it may take is the one in Made.
const std::vector<const Node*>& Store::index_objects(const Node& row) const {
  std::lock_guard lock(index_mutex_);
  auto [it, added] = index_objects_.try_emplace(&row);
  if (added) {
    it->second.reserve(row.index.size());
    for (const std::string& name : row.index) it->second.push_back(find(name));
  }
  return it->second;
}

// The row is the node one arc above: ifDescr, 1.3.6.1.2.1.2.2.1.2, belongs to ifEntry,
// 1.3.6.1.2.1.2.2.1. The result is null if the argument is no column or the node above is unknown
// or no row. A failed search is cached too, so it is not repeated.
const Node* Store::row_of(const Node& column) const {
  if (column.kind != Kind::column || column.oid.size() < 2) return nullptr;
  {
    std::lock_guard lock(index_mutex_);
    if (const auto it = rows_.find(&column); it != rows_.end()) return it->second;
  }
  const std::span<const std::uint32_t> parent(column.oid.data(), column.oid.size() - 1);
  const Node* row = nullptr;
  if (table_ != nullptr) {
    if (const auto i = table_find(parent)) row = table_node(*i);
  } else {
    row = find(Arcs(parent.begin(), parent.end()));
  }
  if (row != nullptr && row->kind != Kind::row) row = nullptr;
  std::lock_guard lock(index_mutex_);
  rows_.emplace(&column, row);
  return row;
}

// Reads a numeric OID directly; otherwise finds the leading name and appends arcs for what follows
// it. Text that cannot be read, an unknown name or a result longer than max_arcs gives nullopt.
std::optional<Arcs> Store::resolve(std::string_view text) const {
  if (text.empty()) return std::nullopt;
  if (text.size() > 1 && text.front() == '.' && ((text[1] >= 'a' && text[1] <= 'z') || (text[1] >= 'A' && text[1] <= 'Z'))) {
    text.remove_prefix(1);
  }  // ".iso.org..."
  const char first = text.front();
  if (first == '.' || is_digit(first)) return parse_dotted(text);

  // A name, optionally qualified by its module, then what follows it: dotted
  // numbers, names of the nodes below it (iso.org.dod...), and for a column its
  // index in any of the forms format() prints. Module and object names hold no
  // dots, so the first dot after the "::" (or from the start) ends the name.
  std::size_t colons = text.find("::");
  if (colons != std::string_view::npos && text.substr(0, colons).find_first_of(".\"'[") != std::string_view::npos) {
    colons = std::string_view::npos;  // the "::" of an index ("fe80::1", "[IF-MIB::ifTable]"), not of a module
  }
  const std::size_t name_start = colons == std::string_view::npos ? 0 : colons + 2;
  if (colons == 0) return std::nullopt;
  const std::size_t dot = text.find_first_of(".[", name_start);
  const std::string_view name = text.substr(0, dot);
  // No object name before the dot or bracket, as in "IF-MIB::.2".
  if (name.size() == name_start) return std::nullopt;
  const Node* node = find(name);
  if (node == nullptr) return std::nullopt;
  Arcs arcs = node->oid;
  if (dot == std::string_view::npos) return arcs;
  if (text[dot] == '[') {
    // net-snmp's bracketed index (-OX): "ifDescr[2]", "vacmGroupName[3][STRING: user]".
    // An OID inside brackets is read again by this function, never with
    // brackets of its own (encode_index), so the depth stays one.
    const Node* row = row_of(*node);
    if (row == nullptr) return std::nullopt;
    auto index = encode_index(*this, *row, text.substr(dot));
    if (!index) return std::nullopt;
    arcs.insert(arcs.end(), index->begin(), index->end());
    if (arcs.size() > max_arcs) return std::nullopt;
    return arcs;
  }
  std::string_view rest = text.substr(dot + 1);
  if (rest.empty() || rest.front() == '.') return std::nullopt;
  while (!rest.empty()) {
    // Plain numbers say it all, whatever the node.
    if (auto numbers = parse_dotted(rest); numbers && rest.front() != '.') {
      // Numbers are appended as they are, even on a column, without a check against its index
      // objects.
      arcs.insert(arcs.end(), numbers->begin(), numbers->end());
      break;
    }
    // On a column the whole rest is its index in text form. `node` is null when the arcs read so
    // far name no known node.
    if (const Node* row = node != nullptr ? row_of(*node) : nullptr) {
      auto index = encode_index(*this, *row, rest);
      if (!index) return std::nullopt;
      arcs.insert(arcs.end(), index->begin(), index->end());
      break;
    }
    // One part: a number, or the name of a node right below.
    const std::size_t end = dot_outside_quotes(rest);
    const std::string_view part = rest.substr(0, end);
    if (part.empty()) return std::nullopt;
    if (auto n = parse_dotted(part)) {
      // `part` has no dot outside quotes, so a number here is exactly one arc.
      arcs.push_back((*n)[0]);
    } else {
      const Node* below = nullptr;
      // With iso at 1 and org at 1.3, "iso.org.6" gets from 1 to 1.3 here, and the next round
      // appends the 6. If two children share the name, the later in OID order wins.
      for (const Node* c : children(arcs)) {
        if (c->name == part) below = c;
      }
      if (below == nullptr) return std::nullopt;
      arcs = below->oid;
    }
    node = find(arcs);
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
    if (rest.empty()) return std::nullopt;
  }
  if (arcs.size() > max_arcs) return std::nullopt;
  return arcs;
}

std::string Store::format(const Arcs& oid) const { return format(oid, lookup(oid)); }

// `l` has to be the lookup of this same `oid`. A column's index is written by index_text, any
// other as dotted numbers.
std::string Store::format(const Arcs& oid, const Lookup& l) const {
  // Below a root of the tree alone (iso, ccitt, joint-iso-ccitt) nothing is known.
  if (l.node == nullptr || (l.node->oid.size() == 1 && !l.index.empty())) return dotted(oid);
  std::string out;
  out.reserve(l.node->module.size() + 2 + l.node->name.size() + 4 * l.index.size());
  out.append(l.node->module).append("::").append(l.node->name);
  if (!l.index.empty()) {
    out.push_back('.');
    const Node* row = row_of(*l.node);
    out += row != nullptr ? index_text(*this, *row, l.index) : dotted(l.index);
  }
  return out;
}

// Gives storage order, not OID order. For a Store built from a list this includes nodes whose OID
// a later node took, which sorted() leaves out. On a compiled table it makes every Node.
std::vector<const Node*> Store::every_node() const {
  std::vector<const Node*> out;
  if (table_ != nullptr) {
    out.reserve(table_->node_count);
    for (std::size_t i = 0; i < table_->node_count; ++i) out.push_back(table_node(static_cast<std::uint32_t>(i)));
    return out;
  }
  out.reserve(all_.size());
  for (const Node& n : all_) out.push_back(&n);
  return out;
}

// Walks all that lies below `oid` and stops at the first OID outside it, so the cost grows with
// the subtree, not with the number of children. A node two arcs down is left out even when the one
// between is unknown.
std::vector<const Node*> Store::children(const Arcs& oid) const {
  std::vector<const Node*> out;
  if (table_ != nullptr) {
    const std::uint32_t* end = table_->by_oid + table_->by_oid_count;
    for (const std::uint32_t* it = oid_bound(*table_, oid, true); it != end; ++it) {
      const detail::StaticNode& s = table_->nodes[*it];
      if (s.oid_size <= oid.size() || !std::equal(oid.begin(), oid.end(), table_->arcs + s.oid_at)) break;
      if (s.oid_size == oid.size() + 1) out.push_back(table_node(*it));
    }
    return out;
  }
  for (auto it = by_oid_.upper_bound(oid); it != by_oid_.end(); ++it) {
    const Arcs& k = it->first;
    if (k.size() <= oid.size() || !std::equal(oid.begin(), oid.end(), k.begin())) break;
    if (k.size() == oid.size() + 1) out.push_back(it->second);
  }
  return out;
}

namespace {

// Folds ASCII letters only, whatever the locale.
char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Only `hay` is folded, so `needle` must come in lower case.
bool contains_folded(std::string_view hay, std::string_view needle) {
  if (needle.size() > hay.size()) return false;
  for (std::size_t i = 0; i + needle.size() <= hay.size(); ++i) {
    std::size_t j = 0;
    while (j < needle.size() && lower(hay[i + j]) == needle[j]) ++j;
    if (j == needle.size()) return true;
  }
  return false;
}

}  // namespace

std::vector<const Node*> Store::search(std::string_view text, std::size_t limit) const {
  std::vector<const Node*> out;
  // The name search tests the limit after adding a node, so a limit of 0 has to end here.
  if (text.empty() || limit == 0) return out;
  const bool numeric = text.find_first_not_of("0123456789.") == std::string_view::npos;
  if (numeric) {
    std::string_view t = text;
    if (t.front() == '.') t.remove_prefix(1);
    const bool open = !t.empty() && t.back() == '.';  // "1.3.6." : below 1.3.6 only
    if (open) t.remove_suffix(1);
    auto prefix = parse_dotted(t);
    if (!prefix) return out;
    if (table_ != nullptr) {
      const std::uint32_t* end = table_->by_oid + table_->by_oid_count;
      for (const std::uint32_t* it = oid_bound(*table_, *prefix, false); it != end && out.size() < limit; ++it) {
        const detail::StaticNode& s = table_->nodes[*it];
        if (s.oid_size < prefix->size() || !std::equal(prefix->begin(), prefix->end(), table_->arcs + s.oid_at)) break;
        if (open && s.oid_size == prefix->size()) continue;
        out.push_back(table_node(*it));
      }
      return out;
    }
    for (auto it = by_oid_.lower_bound(*prefix); it != by_oid_.end() && out.size() < limit; ++it) {
      const Arcs& k = it->first;
      if (k.size() < prefix->size() || !std::equal(prefix->begin(), prefix->end(), k.begin())) break;
      if (open && k.size() == prefix->size()) continue;
      out.push_back(it->second);
    }
    return out;
  }
  std::string needle(text);
  for (char& c : needle) c = lower(c);
  // sorted() gives the matches in OID order, so the limit keeps those with the lowest OIDs.
  for (const Node* n : sorted()) {
    if (contains_folded(n->name, needle)) {
      out.push_back(n);
      if (out.size() == limit) break;
    }
  }
  return out;
}

namespace {
std::mutex current_mutex;
// A static inside a function is made on first use, so it is ready even if another file's static
// initialiser asks for it. The slot is never null: set_current puts an empty Store in place of
// null and set_current_if_empty refuses it.
std::shared_ptr<const Store>& current_slot() {
  static std::shared_ptr<const Store> slot = std::make_shared<const Store>();
  return slot;
}
}  // namespace

// Returns a copy of the pointer, so a caller's Store stays alive after set_current puts another in
// the slot.
std::shared_ptr<const Store> current() {
  std::lock_guard lock(current_mutex);
  return current_slot();
}

void set_current(std::shared_ptr<const Store> store) {
  if (!store) store = std::make_shared<const Store>();
  std::lock_guard lock(current_mutex);
  current_slot() = std::move(store);
}

// The test and the swap happen under one lock, so a Store set by another thread in between is not
// overwritten. Returns false for null or when the current Store already has nodes.
bool set_current_if_empty(std::shared_ptr<const Store> store) {
  if (!store) return false;
  std::lock_guard lock(current_mutex);
  if (!current_slot()->nodes().empty()) return false;
  current_slot() = std::move(store);
  return true;
}

}  // namespace mib
