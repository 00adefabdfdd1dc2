#include "mib/store.h"

#include <algorithm>
#include <charconv>
#include <mutex>
#include <unordered_set>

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
  return "node";
}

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
  char buf[12];
  for (std::size_t i = 0; i < arcs.size(); ++i) {
    if (i != 0) out.push_back('.');
    const auto r = std::to_chars(buf, buf + sizeof buf, arcs[i]);
    out.append(buf, r.ptr);
  }
  return out;
}

Store::Store(std::vector<Node> nodes, std::vector<Problem> problems) : problems_(std::move(problems)) {
  by_qualified_.reserve(nodes.size());
  by_name_.reserve(nodes.size());
  std::string key;
  for (Node& n : nodes) {
    if (n.oid.empty() || n.oid.size() > max_arcs || n.name.empty()) continue;
    const Node* p = &all_.emplace_back(std::move(n));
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
    if (slot == nullptr || printed.count(&n) != 0 || printed.count(slot) == 0) slot = &n;
  }
}

const Node* Store::find(const Arcs& oid) const {
  const auto it = by_oid_.find(oid);
  return it == by_oid_.end() ? nullptr : it->second;
}

const Node* Store::find(std::string_view name) const {
  const auto& map = name.find("::") == std::string_view::npos ? by_name_ : by_qualified_;
  const auto it = map.find(std::string(name));
  return it == map.end() ? nullptr : it->second;
}

Lookup Store::lookup(const Arcs& oid) const {
  if (by_oid_.empty()) return {nullptr, oid};
  // Every prefix of a known node need not be known, so look for each length.
  Arcs prefix(oid.begin(), oid.end());
  while (!prefix.empty()) {
    if (const Node* n = find(prefix)) {
      return {n, Arcs(oid.begin() + static_cast<std::ptrdiff_t>(prefix.size()), oid.end())};
    }
    prefix.pop_back();
  }
  return {nullptr, oid};
}

std::optional<Arcs> Store::resolve(std::string_view text) const {
  if (text.empty()) return std::nullopt;
  const char first = text.front();
  if (first == '.' || (first >= '0' && first <= '9')) return parse_dotted(text);

  // A name, optionally qualified by its module, then optional dotted index arcs.
  // Module and object names hold no dots, so the first dot after the "::" (or
  // from the start) ends the name.
  const std::size_t colons = text.find("::");
  const std::size_t name_start = colons == std::string_view::npos ? 0 : colons + 2;
  if (colons == 0) return std::nullopt;
  const std::size_t dot = text.find('.', name_start);
  const std::string_view name = text.substr(0, dot);
  if (name.size() == name_start) return std::nullopt;
  const Node* node = find(name);
  if (node == nullptr) return std::nullopt;
  Arcs arcs = node->oid;
  if (dot != std::string_view::npos) {
    const std::string_view rest = text.substr(dot + 1);
    if (rest.empty() || rest.front() == '.') return std::nullopt;
    auto index = parse_dotted(rest);
    if (!index) return std::nullopt;
    arcs.insert(arcs.end(), index->begin(), index->end());
  }
  if (arcs.size() > max_arcs) return std::nullopt;
  return arcs;
}

std::string Store::format(const Arcs& oid) const {
  const Lookup l = lookup(oid);
  if (l.node == nullptr) return dotted(oid);
  std::string out = l.node->module + "::" + l.node->name;
  if (!l.index.empty()) {
    out.push_back('.');
    out += dotted(l.index);
  }
  return out;
}

std::vector<const Node*> Store::children(const Arcs& oid) const {
  std::vector<const Node*> out;
  for (auto it = by_oid_.upper_bound(oid); it != by_oid_.end(); ++it) {
    const Arcs& k = it->first;
    if (k.size() <= oid.size() || !std::equal(oid.begin(), oid.end(), k.begin())) break;
    if (k.size() == oid.size() + 1) out.push_back(it->second);
  }
  return out;
}

namespace {

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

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
  if (text.empty() || limit == 0) return out;
  const bool numeric = text.find_first_not_of("0123456789.") == std::string_view::npos;
  if (numeric) {
    std::string_view t = text;
    if (t.front() == '.') t.remove_prefix(1);
    const bool open = !t.empty() && t.back() == '.';  // "1.3.6." : below 1.3.6 only
    if (open) t.remove_suffix(1);
    auto prefix = parse_dotted(t);
    if (!prefix) return out;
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
  for (const Node* n : sorted_) {
    if (contains_folded(n->name, needle)) {
      out.push_back(n);
      if (out.size() == limit) break;
    }
  }
  return out;
}

namespace {
std::mutex current_mutex;
std::shared_ptr<const Store>& current_slot() {
  static std::shared_ptr<const Store> slot = std::make_shared<const Store>();
  return slot;
}
}  // namespace

std::shared_ptr<const Store> current() {
  std::lock_guard lock(current_mutex);
  return current_slot();
}

void set_current(std::shared_ptr<const Store> store) {
  if (!store) store = std::make_shared<const Store>();
  std::lock_guard lock(current_mutex);
  current_slot() = std::move(store);
}

bool set_current_if_empty(std::shared_ptr<const Store> store) {
  if (!store) return false;
  std::lock_guard lock(current_mutex);
  if (!current_slot()->nodes().empty()) return false;
  current_slot() = std::move(store);
  return true;
}

}  // namespace mib
