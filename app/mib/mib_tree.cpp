#include "mib/mib_tree.h"

#include <algorithm>

namespace app {

namespace {

// The names of the arcs above every module's objects, for a store that does
// not define them itself.
const char* well_known_name(const mib::Arcs& oid) {
  static const struct {
    mib::Arcs oid;
    const char* name;
  } names[] = {
      {{0}, "ccitt"},       {{1}, "iso"},          {{2}, "joint-iso-ccitt"}, {{1, 3}, "org"},
      {{1, 3, 6}, "dod"},   {{1, 3, 6, 1}, "internet"},
  };
  for (const auto& n : names) {
    if (n.oid == oid) return n.name;
  }
  return nullptr;
}

}  // namespace

std::shared_ptr<const MibTree> MibTree::build(std::shared_ptr<const mib::Store> store) {
  auto tree = std::make_shared<MibTree>();
  if (!store) store = std::make_shared<const mib::Store>();
  tree->store_ = store;
  tree->modules_ = mib::list_modules(*store);
  auto& entries = tree->entries_;
  entries.reserve(store->nodes().size() + 16);
  entries.emplace_back();  // the root

  // The nodes come in OID order, so a node's parent is on the path from the
  // root to the node before it: keep that path and its OID as a stack.
  std::vector<int> path{0};
  mib::Arcs path_oid;
  for (const mib::Node* node : store->nodes()) {
    const mib::Arcs& oid = node->oid;
    std::size_t common = 0;
    while (common < path_oid.size() && common < oid.size() && path_oid[common] == oid[common]) ++common;
    // Only whole entries of the path are shared: an entry for this very OID
    // cannot be on it (OIDs are unique), so the node sits below `common` arcs.
    if (common == oid.size()) common = oid.size() - 1;
    path.resize(common + 1);
    path_oid.resize(common);
    for (std::size_t depth = common; depth < oid.size(); ++depth) {
      const int parent = path.back();
      const int id = static_cast<int>(entries.size());
      Entry e;
      e.arc = oid[depth];
      e.parent = parent;
      e.row = static_cast<int>(entries[static_cast<std::size_t>(parent)].children.size());
      if (depth + 1 == oid.size()) e.node = node;
      entries.push_back(std::move(e));
      entries[static_cast<std::size_t>(parent)].children.push_back(id);
      path.push_back(id);
      path_oid.push_back(oid[depth]);
    }
  }
  return tree;
}

int MibTree::find(const mib::Arcs& oid) const {
  int id = 0;
  for (std::uint32_t arc : oid) {
    const auto& children = entries_[static_cast<std::size_t>(id)].children;
    const auto it = std::lower_bound(children.begin(), children.end(), arc,
                                     [this](int child, std::uint32_t a) { return entry(child).arc < a; });
    if (it == children.end() || entry(*it).arc != arc) return -1;
    id = *it;
  }
  return id == 0 ? -1 : id;
}

mib::Arcs MibTree::oid(int id) const {
  mib::Arcs arcs;
  for (; id > 0; id = entry(id).parent) arcs.push_back(entry(id).arc);
  std::reverse(arcs.begin(), arcs.end());
  return arcs;
}

std::string MibTree::label(int id) const {
  const Entry& e = entry(id);
  std::string number = std::to_string(e.arc);
  if (e.node != nullptr) return e.node->name + " (" + number + ")";
  if (const char* name = well_known_name(oid(id))) return std::string(name) + " (" + number + ")";
  return number;
}

}  // namespace app
