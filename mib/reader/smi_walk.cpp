/*
 * Turns the modules libsmi holds in memory into Node records, Problem entries and a list of
 * imported modules. read_module walks a module's nodes and checks for each whether its OID rests
 * on defined names. Those that pass are filled in by the type, access and index helpers; the
 * others are gathered under the object nearest the unknown name and reported once the walk is
 * over. dependencies goes breadth first through the imports. Both need the modules loaded
 * beforehand, and the library keeps ownership of its nodes and types.
 */
#include "smi_walk.h"

#include <cstdint>
#include <deque>
#include <map>
#include <set>
#include <string_view>
#include <unordered_set>

#include "builtin.h"

namespace mib::reader {

namespace {

// A module holds at most this many objects; a walk that goes on past it has lost its way.
constexpr std::size_t kMaxNodesPerModule = 1'000'000;
// Checked before a module is taken from the queue, not at each entry, so the imports of the last
// module read can carry the list past this number.
constexpr std::size_t kMaxDependencies = 10'000;

bool is_base_module(const char* name) {
  if (name == nullptr) return false;
  const std::string_view n(name);
  return n == "SNMPv2-SMI" || n == "RFC1155-SMI";
}

// The base syntax of an SMI base module's type name.
std::string base_syntax(std::string_view name) {
  // The SMIv1 names become the SMIv2 ones, so a Node holds one spelling for Counter and Counter32.
  if (name == "Counter") return "Counter32";
  if (name == "Gauge") return "Gauge32";
  if (name == "NetworkAddress") return "IpAddress";
  for (const char* n : {"Integer32", "Unsigned32", "Counter32", "Counter64", "Gauge32", "TimeTicks", "IpAddress",
                        "Opaque"}) {
    if (name == n) return n;
  }
  // An empty result tells read_type that the name is no base type, so it goes on to the parent
  // type.
  return {};
}

// The fallback when no type name settled the syntax. It is less exact than the names: Gauge32,
// Counter32 and TimeTicks share the base type that gives Unsigned32 here.
std::string basetype_syntax(SmiBasetype basetype) {
  switch (basetype) {
    case SMI_BASETYPE_INTEGER32:
    case SMI_BASETYPE_INTEGER64:
    case SMI_BASETYPE_ENUM: return "INTEGER";
    case SMI_BASETYPE_UNSIGNED32: return "Unsigned32";
    case SMI_BASETYPE_UNSIGNED64: return "Counter64";
    case SMI_BASETYPE_OCTETSTRING: return "OCTET STRING";
    case SMI_BASETYPE_OBJECTIDENTIFIER: return "OBJECT IDENTIFIER";
    case SMI_BASETYPE_BITS: return "BITS";
    default: return {};
  }
}

// A bound of a SIZE or value range as int64, clamped where it does not fit.
std::int64_t range_bound(const SmiValue& v) {
  // The base type says which member of the union holds the bound. An unsigned 18446744073709551615
  // comes out as 9223372036854775807, and a type without a case gives 0.
  switch (v.basetype) {
    case SMI_BASETYPE_INTEGER32: return v.value.integer32;
    case SMI_BASETYPE_UNSIGNED32: return v.value.unsigned32;
    case SMI_BASETYPE_INTEGER64: return v.value.integer64;
    case SMI_BASETYPE_UNSIGNED64:
      return v.value.unsigned64 > static_cast<SmiUnsigned64>(INT64_MAX) ? INT64_MAX
                                                                          : static_cast<std::int64_t>(v.value.unsigned64);
    default: return 0;
  }
}

// Goes from the node's own type towards the base type, so the first answer found for each property
// is the most derived one. A column of DisplayString (SIZE (0..32)) gets sizes 0..32 from its own
// type and the name and display hint from DisplayString, whose wider 0..255 is then ignored.
void read_type(SmiNode* node, Node& out) {
  SmiType* type = smiGetNodeType(node);
  if (type == nullptr) return;
  bool named_done = false;
  bool size_done = false;
  bool ranges_done = false;
  int depth = 0;
  // The depth limit ends the walk after 32 types, even if the parents form a loop.
  for (SmiType* t = type; t != nullptr && depth < 32; t = smiGetParentType(t), ++depth) {
    SmiModule* module = smiGetTypeModule(t);
    const char* module_name = module != nullptr ? module->name : nullptr;
    // The base types: those of SNMPv2-SMI and RFC1155-SMI, and the library's own
    // (Integer32 and friends come from its table of base types).
    if (t->name != nullptr && (is_base_module(module_name) || module_name == nullptr || *module_name == '\0')) {
      out.syntax = base_syntax(t->name);
      // SMIv1's NetworkAddress is indexed by its choice before the address.
      if (std::string_view(t->name) == "NetworkAddress" && out.textual_convention.empty()) {
        out.textual_convention = "NetworkAddress";
      }
      // Leaves before the base type's own ranges are read, so the full span of Integer32 does not
      // end up as a range of the object.
      if (!out.syntax.empty()) break;
    }
    if (t->name != nullptr && out.textual_convention.empty() && module_name != nullptr && *module_name != '\0' &&
        (t->decl == SMI_DECL_TEXTUALCONVENTION || t->decl == SMI_DECL_TYPEASSIGNMENT)) {
      out.textual_convention = t->name;
    }
    if (!named_done && (t->basetype == SMI_BASETYPE_ENUM || t->basetype == SMI_BASETYPE_BITS)) {
      for (SmiNamedNumber* nn = smiGetFirstNamedNumber(t); nn != nullptr; nn = smiGetNextNamedNumber(nn)) {
        if (nn->name == nullptr) continue;
        // Bit positions are stored in the unsigned member and enumeration values in the signed
        // one, so a label for -1 keeps its sign.
        const std::int64_t v = t->basetype == SMI_BASETYPE_BITS
                                   ? static_cast<std::int64_t>(nn->value.value.unsigned32)
                                   : static_cast<std::int64_t>(nn->value.value.integer32);
        out.named_numbers.push_back({v, nn->name});
      }
      // A type that lists no labels leaves the search open for its parent.
      named_done = !out.named_numbers.empty();
    }
    if (out.display_hint.empty() && t->format != nullptr) out.display_hint = t->format;
    if (!ranges_done && smiGetFirstRange(t) != nullptr) {
      ranges_done = true;
      // On a string type a range limits the length, on a number the value, so the same library
      // list goes to sizes or to ranges.
      const bool octets = t->basetype == SMI_BASETYPE_OCTETSTRING || t->basetype == SMI_BASETYPE_BITS;
      auto& into = octets ? out.sizes : out.ranges;
      for (SmiRange* r = smiGetFirstRange(t); r != nullptr; r = smiGetNextRange(r)) {
        into.push_back({range_bound(r->minValue), range_bound(r->maxValue)});
      }
    }
    if (!size_done && t->basetype == SMI_BASETYPE_OCTETSTRING) {
      SmiRange* r = smiGetFirstRange(t);
      if (r != nullptr) {
        // Set even when the size varies, so that a parent's size cannot take over. SIZE (6) is the
        // single range 6..6 and gives a fixed size of 6; SIZE (0 | 6) has two ranges and gives
        // none.
        size_done = true;
        if (smiGetNextRange(r) == nullptr && r->minValue.value.unsigned32 == r->maxValue.value.unsigned32) {
          out.fixed_size = static_cast<std::uint32_t>(r->minValue.value.unsigned32);
        }
      }
    }
  }
  if (out.syntax.empty()) out.syntax = basetype_syntax(type->basetype);
  // An enumeration is given as INTEGER whichever name the chain ended in, as basetype_syntax does
  // for SMI_BASETYPE_ENUM.
  if (out.syntax == "Integer32" && !out.named_numbers.empty()) out.syntax = "INTEGER";
  if (out.syntax == "OCTET STRING" && type->basetype == SMI_BASETYPE_BITS) out.syntax = "BITS";
}

// libsmi has no access value for read-create, so the caller says through `create` whether
// read-write means that.
std::string access_text(SmiAccess access, bool create) {
  switch (access) {
    case SMI_ACCESS_NOT_ACCESSIBLE: return "not-accessible";
    case SMI_ACCESS_NOTIFY: return "accessible-for-notify";
    case SMI_ACCESS_READ_ONLY: return "read-only";
    case SMI_ACCESS_READ_WRITE: return create ? "read-create" : "read-write";
    default: return {};
  }
}

std::string status_text(SmiStatus status) {
  switch (status) {
    case SMI_STATUS_CURRENT: return "current";
    case SMI_STATUS_DEPRECATED: return "deprecated";
    case SMI_STATUS_MANDATORY: return "mandatory";
    case SMI_STATUS_OPTIONAL: return "optional";
    case SMI_STATUS_OBSOLETE: return "obsolete";
    default: return {};
  }
}

// No value means the node is no object to record; both passes of read_module skip it.
std::optional<Kind> kind_of(SmiNodekind kind) {
  switch (kind) {
    case SMI_NODEKIND_NODE: return Kind::node;
    case SMI_NODEKIND_SCALAR: return Kind::scalar;
    case SMI_NODEKIND_TABLE: return Kind::table;
    case SMI_NODEKIND_ROW: return Kind::row;
    case SMI_NODEKIND_COLUMN: return Kind::column;
    case SMI_NODEKIND_NOTIFICATION: return Kind::notification;
    case SMI_NODEKIND_GROUP:
    case SMI_NODEKIND_COMPLIANCE:
    case SMI_NODEKIND_CAPABILITIES: return Kind::group;
    default: return std::nullopt;
  }
}

// The form must match the keys of builtin_row, such as IF-MIB::ifEntry. A missing name leaves its
// side of the :: empty.
std::string qualified(SmiNode* node) {
  SmiModule* module = smiGetNodeModule(node);
  return std::string(module != nullptr && module->name != nullptr ? module->name : "") + "::" +
         (node->name != nullptr ? node->name : "");
}

// A built-in row by its qualified name, or nullptr.
const Node* builtin_row(const std::string& qualified_name) {
  // Built on the first call. The pointers go into the list builtin_nodes keeps for the life of the
  // program, so they hold only while that list is never changed.
  static const std::map<std::string, const Node*> rows = [] {
    std::map<std::string, const Node*> m;
    for (const Node& n : detail::builtin_nodes()) {
      if (n.kind == Kind::row) m.emplace(n.module + "::" + n.name, &n);
    }
    return m;
  }();
  const auto it = rows.find(qualified_name);
  return it == rows.end() ? nullptr : it->second;
}

// A row's INDEX objects; an AUGMENTS row takes those of the row it augments, which
// for a built-in module comes from the built-in table.
void read_index(SmiNode* row, Node& out, const IsBuiltin& is_builtin) {
  SmiNode* n = row;
  // Each round follows one AUGMENTS step; rows that augment each other in a loop end after 8
  // rounds.
  for (int depth = 0; n != nullptr && depth < 8; ++depth) {
    SmiModule* module = smiGetNodeModule(n);
    // Tested from the second row on, so the row being read uses its own INDEX. If the table has no
    // such row, the index stays empty.
    if (n != row && module != nullptr && is_builtin(module)) {
      if (const Node* b = builtin_row(qualified(n)); b != nullptr) {
        out.index = b->index;
        out.implied = b->implied;
      }
      return;
    }
    if (n->indexkind == SMI_INDEX_INDEX || smiGetFirstElement(n) != nullptr) {
      for (SmiElement* e = smiGetFirstElement(n); e != nullptr; e = smiGetNextElement(e)) {
        SmiNode* element = smiGetElementNode(e);
        if (element != nullptr && element->name != nullptr) out.index.push_back(qualified(element));
      }
      out.implied = n->implied != 0;
      return;
    }
    n = smiGetRelatedNode(n);
  }
}

// How a node's OID came about, found by walking up its parents.
struct Ancestry {
  // The two pointers below are set only for unknown_name and stay null otherwise.
  enum class State { resolved, unknown_name, cycle } state = State::resolved;
  SmiNode* unknown = nullptr;    // the name nothing defines
  SmiNode* below = nullptr;      // the node right below it
};

// Stops at the nearest undefined name above the node. With bar ::= { foo 1 }, baz ::= { bar 2 }
// and foo undefined, both bar and baz get foo as `unknown` and bar as `below`, so read_module can
// report them together.
Ancestry ancestry(SmiNode* node) {
  Ancestry a;
  SmiNode* child = node;
  std::vector<SmiNode*> seen{node};
  for (SmiNode* p = smiGetParentNode(node); p != nullptr; child = p, p = smiGetParentNode(p)) {
    for (SmiNode* s : seen) {
      if (s == p) {
        a.state = Ancestry::State::cycle;
        return a;
      }
    }
    // A chain of parents longer than an OID may be counts as a circle even if no node came back.
    if (seen.size() > max_arcs + 1) {
      a.state = Ancestry::State::cycle;
      return a;
    }
    seen.push_back(p);
    // A name the library saw used but never defined. The roots (iso, ccitt,
    // joint-iso-ccitt) are the library's own and belong to no module; the
    // nameless steps of an OID like { iso 3 6 1 } have no name.
    SmiModule* module = smiGetNodeModule(p);
    if (p->decl == SMI_DECL_UNKNOWN && p->name != nullptr && module != nullptr && module->name != nullptr &&
        *module->name != '\0') {
      a.state = Ancestry::State::unknown_name;
      a.unknown = p;
      a.below = child;
      return a;
    }
  }
  return a;
}

// Why a name is not known: where the module meant to take it from.
std::string why_unknown(SmiModule* module, const char* name) {
  // The first import of that name decides. If its module is loaded, the name is missing there;
  // otherwise the module itself is what could not be had.
  for (SmiImport* i = smiGetFirstImport(module); i != nullptr; i = smiGetNextImport(i)) {
    if (i->name == nullptr || std::string_view(i->name) != name) continue;
    if (i->module == nullptr || *i->module == '\0') return "imported from a module that could not be read";
    // Asking for the module by name would load it; the modules loaded are enough.
    for (SmiModule* m = smiGetFirstModule(); m != nullptr; m = smiGetNextModule(m)) {
      if (m->name != nullptr && std::string_view(m->name) == i->module) {
        return std::string("which ") + i->module + " does not define";
      }
    }
    return std::string("imported from ") + i->module + ", which could not be read";
  }
  return "which is neither defined nor imported";
}

}  // namespace

// Results are appended, so calls for several modules can fill the same lists. The first loop
// records objects in the library's order; the second only looks for unknown names among `names`.
// They share `walked` and `left_out`, so an object is counted once.
void read_module(SmiModule* module, const std::string& file, const std::vector<std::string>& names,
                 const IsBuiltin& is_builtin, std::vector<Node>& nodes, std::vector<Problem>& problems) {
  SmiNode* identity = smiGetModuleIdentityNode(module);
  const std::string module_name = module->name != nullptr ? module->name : "";
  // The objects left out for a name nothing defines, by the object right below it.
  struct LeftOut {
    SmiNode* unknown = nullptr;
    int line = 0;
    std::size_t below = 0;  // objects further down that go with it
  };
  // Two objects defined directly under the same unknown name get an entry each, and so a problem
  // each.
  std::map<SmiNode*, LeftOut> left_out;
  std::unordered_set<SmiNode*> walked;
  for (SmiNode* n = smiGetFirstNode(module, SMI_NODEKIND_ANY); n != nullptr; n = smiGetNextNode(n, SMI_NODEKIND_ANY)) {
    // The node is marked before the tests below, so an object skipped by them is not taken up
    // again in the second pass.
    if (!walked.insert(n).second || walked.size() > kMaxNodesPerModule) {
      problems.push_back({file, smiGetNodeLine(n),
                          module_name + ": the objects' OIDs are defined in a circle at `" +
                              (n->name != nullptr ? n->name : "?") + "'; the objects after it are left out",
                          ProblemKind::warning, module_name});
      break;
    }
    const auto kind = kind_of(n->nodekind);
    if (!kind || n->name == nullptr || n->oidlen == 0 || n->oidlen > max_arcs || n->oid == nullptr) continue;
    const Ancestry a = ancestry(n);
    if (a.state == Ancestry::State::cycle) continue;  // the library names the circle itself
    if (a.state == Ancestry::State::unknown_name) {
      LeftOut& entry = left_out[a.below];
      if (entry.unknown == nullptr) {
        entry.unknown = a.unknown;
        // This is the line where the unknown name is used, which need not be the line of the node
        // in hand.
        entry.line = smiGetNodeLine(a.below);
      }
      if (a.below != n) ++entry.below;
      continue;
    }
    Node node;
    node.module = module_name;
    node.name = n->name;
    node.oid.assign(n->oid, n->oid + n->oidlen);
    node.kind = *kind;
    node.status = status_text(n->status);
    if (n->units != nullptr) node.units = n->units;
    if (n->description != nullptr) node.description = n->description;
    if (n == identity && node.description.empty() && module->description != nullptr) {
      node.description = module->description;
    }
    if (node.kind == Kind::scalar || node.kind == Kind::column) read_type(n, node);
    if (node.kind == Kind::scalar || node.kind == Kind::column || node.kind == Kind::table ||
        node.kind == Kind::row) {
      bool create = false;
      if (node.kind == Kind::column) {
        SmiNode* parent = smiGetParentNode(n);
        // Creation is a property of the row, so a read-write column takes it from its parent.
        create = parent != nullptr && parent->create != 0;
      }
      node.access = access_text(n->access, create);
    }
    if (node.kind == Kind::row) read_index(n, node, is_builtin);
    if (node.kind == Kind::notification) {
      // OBJECTS (VARIABLES of a TRAP-TYPE), in their order.
      for (SmiElement* e = smiGetFirstElement(n); e != nullptr; e = smiGetNextElement(e)) {
        SmiNode* object = smiGetElementNode(e);
        if (object != nullptr && object->name != nullptr) node.objects.push_back(qualified(object));
      }
    }
    nodes.push_back(std::move(node));
  }
  // Objects of the text that the walk did not meet: those that rest on an
  // unknown name are left out like the others.
  for (const std::string& name : names) {
    SmiNode* n = smiGetNode(module, name.c_str());
    if (n == nullptr || walked.count(n) != 0 || !kind_of(n->nodekind)) continue;
    SmiModule* owner = smiGetNodeModule(n);
    // A node of another module is not reported under this file.
    if (owner != module) continue;
    walked.insert(n);
    const Ancestry a = ancestry(n);
    if (a.state != Ancestry::State::unknown_name) continue;
    LeftOut& entry = left_out[a.below];
    if (entry.unknown == nullptr) {
      entry.unknown = a.unknown;
      entry.line = smiGetNodeLine(a.below);
    }
    if (a.below != n) ++entry.below;
  }
  // For bar with two objects under it the text reads "bar and the 2 objects below it left out:
  // their OID rests on"; with none it says "its OID".
  for (const auto& [below, entry] : left_out) {
    std::string message = module_name + "::" + (below->name != nullptr ? below->name : "?");
    if (entry.below > 0) {
      message += " and the " + std::to_string(entry.below) + (entry.below == 1 ? " object" : " objects") + " below it";
    }
    message += std::string(" left out: ") + (entry.below > 0 ? "their" : "its") + " OID rests on `" +
               entry.unknown->name + "', " + why_unknown(module, entry.unknown->name);
    problems.push_back({file, entry.line, std::move(message), ProblemKind::warning, module_name});
  }
}

std::vector<records::Dependency> dependencies(const std::vector<SmiModule*>& modules, const Locate& locate,
                                              const MissingImports& missing) {
  std::vector<records::Dependency> out;
  std::set<std::string> seen;
  // The starting modules count as seen, so they are not listed even when they import each other.
  for (SmiModule* m : modules) {
    if (m->name != nullptr) seen.insert(m->name);
  }
  std::deque<SmiModule*> queue(modules.begin(), modules.end());
  while (!queue.empty() && out.size() < kMaxDependencies) {
    SmiModule* m = queue.front();
    queue.pop_front();
    // These names enter `seen` first, so the import loop below does not call locate for them.
    for (const std::string& name : missing(m)) {
      if (!seen.insert(name).second) continue;
      records::Dependency d;
      d.module = name;
      d.from = records::Dependency::From::missing;
      out.push_back(std::move(d));
    }
    for (SmiImport* i = smiGetFirstImport(m); i != nullptr; i = smiGetNextImport(i)) {
      if (i->module == nullptr || *i->module == '\0' || !seen.insert(i->module).second) continue;
      // locate may load the module, so it runs before smiGetModule. A module that was found is
      // queued to have its own imports followed; a missing one is only listed.
      records::Dependency d = locate(i->module);
      if (d.from != records::Dependency::From::missing) {
        if (SmiModule* next = smiGetModule(i->module)) queue.push_back(next);
      }
      out.push_back(std::move(d));
    }
  }
  return out;
}

}  // namespace mib::reader
