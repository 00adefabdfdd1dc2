// The known objects as the numbers nest: one entry per arc, parents before
// their children, built once per store in one pass over its nodes (so it can
// be built on the loading thread and handed to the window ready to show).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "mib/modules.h"
#include "mib/store.h"

namespace app {

class MibTree {
 public:
  struct Entry {
    const mib::Node* node = nullptr;  // nullptr for an arc no module names
    std::uint32_t arc = 0;
    int parent = -1;  // -1 for the root only
    int row = 0;      // its place among its parent's children
    std::vector<int> children;  // in arc order
  };

  // The tree of every node of `store`. An arc between two known nodes that no
  // module names gets an entry of its own (shown by number; the top arcs by
  // their well-known names).
  static std::shared_ptr<const MibTree> build(std::shared_ptr<const mib::Store> store);

  const mib::Store& store() const { return *store_; }
  const std::shared_ptr<const mib::Store>& store_ptr() const { return store_; }
  // The store's modules, where from and what went wrong (made with the tree).
  const mib::ModuleList& modules() const { return modules_; }
  // Entry 0 is the root above every top arc; it has no node.
  const Entry& entry(int id) const { return entries_[static_cast<std::size_t>(id)]; }
  int size() const { return static_cast<int>(entries_.size()); }
  // The entry for exactly this OID, or -1.
  int find(const mib::Arcs& oid) const;
  // The entry's OID, from the root down.
  mib::Arcs oid(int id) const;
  // What the tree shows for an entry: "name (arc)", or the arc alone.
  std::string label(int id) const;

 private:
  std::shared_ptr<const mib::Store> store_;
  std::vector<Entry> entries_;
  mib::ModuleList modules_;
};

}  // namespace app
