/*
 * Finds the node a pasted text refers to. The text is trimmed and, for a binding line, cut down to
 * its OID; the store then gets the first try at it. Only when that fails are the nodes searched by
 * name with ASCII case ignored, and a match is handed back to the store in its own spelling so
 * that the index gets resolved too.
 */
#include "mib/pasted.h"

#include <string>

namespace mib {

namespace {

std::string_view trimmed(std::string_view text) {
  const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && space(text.front())) text.remove_prefix(1);
  while (!text.empty() && space(text.back())) text.remove_suffix(1);
  return text;
}

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool same_folded(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// The longest known prefix of a text the store resolves.
std::optional<Lookup> resolved(const Store& store, std::string_view text) {
  // Both steps must succeed: arcs that lead to no node count as not found.
  const std::optional<Arcs> arcs = store.resolve(text);
  if (!arcs) return std::nullopt;
  Lookup found = store.lookup(*arcs);
  if (found.node == nullptr) return std::nullopt;
  return found;
}

}  // namespace

std::optional<Lookup> find_pasted(const Store& store, std::string_view text) {
  text = trimmed(text);
  // A whole binding line: its OID.
  constexpr std::string_view kLead = "Oid = ";
  if (text.substr(0, kLead.size()) == kLead) {
    text.remove_prefix(kLead.size());
    // Without a value part find gives npos and the whole rest is kept.
    text = trimmed(text.substr(0, text.find("  Value = ")));
  }
  if (text.empty()) return std::nullopt;
  if (auto found = resolved(store, text)) return found;

  // A name in another case: MODULE:: (optional), the name, then the index.
  std::string_view module;
  std::string_view rest = text;
  if (const std::size_t colons = text.find("::"); colons != std::string_view::npos) {
    module = text.substr(0, colons);
    rest = text.substr(colons + 2);
  }
  // For "mod::name.1.2" the name is "name" and the index ".1.2", with its leading dot kept for the
  // text built below.
  const std::size_t dot = rest.find('.');
  const std::string_view name = rest.substr(0, dot);
  const std::string_view index = dot == std::string_view::npos ? std::string_view() : rest.substr(dot);
  if (name.empty()) return std::nullopt;
  for (const Node* node : store.nodes()) {
    if (!same_folded(node->name, name) || (!module.empty() && !same_folded(node->module, module))) continue;
    if (!index.empty()) {
      if (auto found = resolved(store, node->module + "::" + node->name + std::string(index))) return found;
    }
    // No index, or one the store could not resolve: the node alone is the answer, and the first
    // match in store order wins.
    return Lookup{node, {}};
  }
  return std::nullopt;
}

}  // namespace mib
