#include "mib/load.h"

// smi.h names a parameter "class", which C++ reserves.
#define class smi_class
#include <smi.h>
#undef class
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <set>

#include "base_modules.h"
#include "builtin.h"

namespace mib {

std::vector<std::string> default_search_path() {
  std::vector<std::string> defaults;
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
    defaults.push_back(std::string(home) + "/.snmp/mibs");
  }
  for (const char* d : {"/usr/share/snmp/mibs", "/usr/share/snmp/mibs/iana", "/usr/share/snmp/mibs/ietf"}) {
    defaults.emplace_back(d);
  }
  const char* env = std::getenv("MIBDIRS");
  if (env == nullptr || *env == '\0') return defaults;
  std::string text(env);
  std::vector<std::string> dirs;
  const bool add = text.front() == '+';
  if (add) text.erase(0, 1);
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t colon = text.find(':', start);
    std::string dir = text.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
    if (!dir.empty()) dirs.push_back(std::move(dir));
    if (colon == std::string::npos) break;
    start = colon + 1;
  }
  if (add) dirs.insert(dirs.end(), defaults.begin(), defaults.end());
  return dirs;
}

std::shared_ptr<const Store> builtin() {
  static const std::shared_ptr<const Store> store = std::make_shared<const Store>(detail::builtin_table());
  return store;
}

namespace {

namespace fs = std::filesystem;

// A file larger than this is no MIB module.
constexpr std::uintmax_t max_module_file = 8u << 20;

// libsmi keeps its state in globals: one load at a time.
std::mutex smi_mutex;

// Where the error handler puts what it hears; set only while smi_mutex is held.
struct Collecting {
  std::string stub_dir;
  std::vector<Problem> problems;
  std::set<std::string> broken;  // files with a syntax error: their modules are half-built
};
Collecting* collecting = nullptr;

// Complaints about style, or caused only by the minimal texts of the built-in
// modules (their objects carry no ranges and their rows no INDEX).
bool ignored_tag(std::string_view tag) {
  static const char* const tags[] = {
      "index-element-no-range", "index-element-no-size", "augment-no-row", "index-element-not-column",
      "index-element-accessible", "index-exceeds-too-large", "group-membership", "sequence-type-mismatch",
      "row-name-table-name", "type-without-format",
  };
  for (const char* t : tags) {
    if (tag == t) return true;
  }
  return false;
}

void on_smi_error(char* path, int line, int severity, char* msg, char* tag) {
  if (collecting == nullptr || severity > 2) return;
  const std::string file = path != nullptr ? path : "";
  // A syntax error leaves the module half-built; a missing import does not.
  const std::string_view tag_text = tag != nullptr ? tag : "";
  const std::string_view message = msg != nullptr ? msg : "";
  if (severity == 0 || tag_text.rfind("internal", 0) == 0 || message.rfind("syntax error", 0) == 0) {
    collecting->broken.insert(file);
  }
  if (!collecting->stub_dir.empty() && file.rfind(collecting->stub_dir, 0) == 0) return;
  if (tag != nullptr && ignored_tag(tag)) return;
  collecting->problems.push_back({file, line, msg != nullptr ? msg : "unreadable module"});
}

bool in_dir(const char* path, const std::string& dir) {
  return path != nullptr && !dir.empty() && std::string_view(path).rfind(dir, 0) == 0;
}

bool is_base_module(const char* name) {
  if (name == nullptr) return false;
  const std::string_view n(name);
  return n == "SNMPv2-SMI" || n == "RFC1155-SMI";
}

// The base syntax of an SMI base module's type name.
std::string base_syntax(std::string_view name) {
  if (name == "Counter") return "Counter32";
  if (name == "Gauge") return "Gauge32";
  if (name == "NetworkAddress") return "IpAddress";
  for (const char* n : {"Integer32", "Unsigned32", "Counter32", "Counter64", "Gauge32", "TimeTicks", "IpAddress",
                        "Opaque"}) {
    if (name == n) return n;
  }
  return {};
}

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

void read_type(SmiNode* node, Node& out) {
  SmiType* type = smiGetNodeType(node);
  if (type == nullptr) return;
  bool named_done = false;
  bool size_done = false;
  bool ranges_done = false;
  int depth = 0;
  for (SmiType* t = type; t != nullptr && depth < 32; t = smiGetParentType(t), ++depth) {
    SmiModule* module = smiGetTypeModule(t);
    const char* module_name = module != nullptr ? module->name : nullptr;
    // The base types: those of SNMPv2-SMI and RFC1155-SMI, and the library's own
    // (Integer32 and friends come from its table of base types).
    if (t->name != nullptr && (is_base_module(module_name) || module_name == nullptr || *module_name == '\0')) {
      out.syntax = base_syntax(t->name);
      if (!out.syntax.empty()) break;
    }
    if (t->name != nullptr && out.textual_convention.empty() && module_name != nullptr && *module_name != '\0' &&
        (t->decl == SMI_DECL_TEXTUALCONVENTION || t->decl == SMI_DECL_TYPEASSIGNMENT)) {
      out.textual_convention = t->name;
    }
    if (!named_done && (t->basetype == SMI_BASETYPE_ENUM || t->basetype == SMI_BASETYPE_BITS)) {
      for (SmiNamedNumber* nn = smiGetFirstNamedNumber(t); nn != nullptr; nn = smiGetNextNamedNumber(nn)) {
        if (nn->name == nullptr) continue;
        const std::int64_t v = t->basetype == SMI_BASETYPE_BITS
                                   ? static_cast<std::int64_t>(nn->value.value.unsigned32)
                                   : static_cast<std::int64_t>(nn->value.value.integer32);
        out.named_numbers.push_back({v, nn->name});
      }
      named_done = !out.named_numbers.empty();
    }
    if (out.display_hint.empty() && t->format != nullptr) out.display_hint = t->format;
    if (!ranges_done && smiGetFirstRange(t) != nullptr) {
      ranges_done = true;
      const bool octets = t->basetype == SMI_BASETYPE_OCTETSTRING || t->basetype == SMI_BASETYPE_BITS;
      auto& into = octets ? out.sizes : out.ranges;
      for (SmiRange* r = smiGetFirstRange(t); r != nullptr; r = smiGetNextRange(r)) {
        into.push_back({range_bound(r->minValue), range_bound(r->maxValue)});
      }
    }
    if (!size_done && t->basetype == SMI_BASETYPE_OCTETSTRING) {
      SmiRange* r = smiGetFirstRange(t);
      if (r != nullptr) {
        size_done = true;
        if (smiGetNextRange(r) == nullptr && r->minValue.value.unsigned32 == r->maxValue.value.unsigned32) {
          out.fixed_size = static_cast<std::uint32_t>(r->minValue.value.unsigned32);
        }
      }
    }
  }
  if (out.syntax.empty()) out.syntax = basetype_syntax(type->basetype);
  if (out.syntax == "Integer32" && !out.named_numbers.empty()) out.syntax = "INTEGER";
  if (out.syntax == "OCTET STRING" && type->basetype == SMI_BASETYPE_BITS) out.syntax = "BITS";
}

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

std::string qualified(SmiNode* node) {
  SmiModule* module = smiGetNodeModule(node);
  return std::string(module != nullptr && module->name != nullptr ? module->name : "") + "::" +
         (node->name != nullptr ? node->name : "");
}

// A row's INDEX objects; an AUGMENTS row takes those of the row it augments, which
// for a built-in module comes from the built-in table.
// The INDEX of a built-in row by its qualified name, or nullptr.
const Node* builtin_row(const std::string& qualified_name) {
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

void read_index(SmiNode* row, Node& out, const std::string& stub_dir) {
  SmiNode* n = row;
  for (int depth = 0; n != nullptr && depth < 8; ++depth) {
    SmiModule* module = smiGetNodeModule(n);
    if (n != row && module != nullptr && in_dir(module->path, stub_dir)) {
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

void read_module(SmiModule* module, const std::string& stub_dir, std::vector<Node>& out) {
  SmiNode* identity = smiGetModuleIdentityNode(module);
  for (SmiNode* n = smiGetFirstNode(module, SMI_NODEKIND_ANY); n != nullptr; n = smiGetNextNode(n, SMI_NODEKIND_ANY)) {
    const auto kind = kind_of(n->nodekind);
    if (!kind || n->name == nullptr || n->oidlen == 0 || n->oidlen > max_arcs || n->oid == nullptr) continue;
    Node node;
    node.module = module->name;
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
        create = parent != nullptr && parent->create != 0;
      }
      node.access = access_text(n->access, create);
    }
    if (node.kind == Kind::row) read_index(n, node, stub_dir);
    out.push_back(std::move(node));
  }
}

// The module files of a directory, in name order: regular files that are not hidden.
std::vector<std::string> files_in(const std::string& dir) {
  std::vector<std::string> files;
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path& p = it->path();
    const std::string name = p.filename().string();
    if (name.empty() || name[0] == '.' || name.back() == '~') continue;
    std::error_code fec;
    if (!it->is_regular_file(fec) || fec) continue;
    files.push_back(p.string());
  }
  std::sort(files.begin(), files.end());
  return files;
}

bool readable_module_file(const std::string& file, std::vector<Problem>& problems) {
  std::error_code ec;
  const auto size = fs::file_size(file, ec);
  if (ec) {
    problems.push_back({file, 0, "cannot read the file"});
    return false;
  }
  if (size > max_module_file) {
    problems.push_back({file, 0, "the file is too large for a MIB module"});
    return false;
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    problems.push_back({file, 0, "cannot read the file"});
    return false;
  }
  return true;
}

// A private directory with the minimal texts of the built-in modules.
std::string write_stubs() {
  std::string base = fs::temp_directory_path().string() + "/snmp-browser-mib-XXXXXX";
  if (mkdtemp(base.data()) == nullptr) return {};
  static const std::map<std::string, std::string> texts = detail::builtin_module_texts();
  for (const auto& [module, text] : texts) {
    std::ofstream out(base + "/" + module, std::ios::binary);
    out << text;
  }
  return base;
}

bool legacy_module(const std::string& module) {
  return module.size() > 3 && module.compare(0, 3, "RFC") == 0 && module[3] >= '0' && module[3] <= '9';
}

int status_rank(const std::string& status) {
  if (status == "obsolete") return 0;
  if (status == "deprecated") return 1;
  return 2;
}

}  // namespace

std::shared_ptr<const Store> load(const LoadOptions& options) {
  std::vector<std::string> dirs = options.dirs;
  if (options.default_path) {
    for (std::string& d : default_search_path()) dirs.push_back(std::move(d));
  }
  // With no module file to read, the compiled built-in table is the store as it is.
  bool any_file = !options.files.empty();
  for (std::size_t i = 0; i < dirs.size() && !any_file; ++i) any_file = !files_in(dirs[i]).empty();
  if (!any_file) return builtin();

  std::vector<Problem> problems;
  std::vector<Node> file_nodes;
  {
    std::lock_guard lock(smi_mutex);
    Collecting state;
    state.stub_dir = write_stubs();
    collecting = &state;

    smiInit("snmp-browser");
    smiSetErrorHandler(on_smi_error);
    smiSetFlags(smiGetFlags() | SMI_FLAG_ERRORS);
    smiSetErrorLevel(2);
    std::string path;
    for (const std::string& d : dirs) path += d + ":";
    for (const std::string& f : options.files) path += fs::path(f).parent_path().string() + ":";
    path += state.stub_dir;
    smiSetPath(path.c_str());

    std::vector<std::string> files;
    std::set<std::string> seen;
    for (const std::string& f : options.files) {
      if (seen.insert(f).second && readable_module_file(f, state.problems)) files.push_back(f);
    }
    for (const std::string& d : dirs) {
      for (std::string& f : files_in(d)) {
        if (seen.insert(f).second && readable_module_file(f, state.problems)) files.push_back(std::move(f));
      }
    }
    for (const std::string& f : files) {
      const std::size_t before = state.problems.size();
      if (smiLoadModule(f.c_str()) == nullptr && state.problems.size() == before) {
        state.problems.push_back({f, 0, "not a MIB module"});
      }
    }
    // Every module read, also those whose imports failed (the library does not
    // name them as loaded); one of a name found twice (a named file and a
    // directory, or two directories) is read from the first place only.
    std::vector<std::string> modules;
    std::set<std::string> loaded;
    for (SmiModule* m = smiGetFirstModule(); m != nullptr; m = smiGetNextModule(m)) {
      if (m->name == nullptr || in_dir(m->path, state.stub_dir)) continue;
      if (loaded.insert(m->name).second) modules.emplace_back(m->name);
    }
    // A module that broke off, or imports one that did, is left out whole: its
    // nodes are not safe to walk.
    std::set<std::string> broken_modules;
    for (const std::string& name : modules) {
      SmiModule* m = smiGetModule(name.c_str());
      if (m != nullptr && m->path != nullptr && state.broken.count(m->path) != 0) broken_modules.insert(name);
    }
    for (bool grew = true; grew;) {
      grew = false;
      for (const std::string& name : modules) {
        SmiModule* m = smiGetModule(name.c_str());
        if (m == nullptr || broken_modules.count(name) != 0) continue;
        for (SmiImport* i = smiGetFirstImport(m); i != nullptr; i = smiGetNextImport(i)) {
          if (i->module != nullptr && broken_modules.count(i->module) != 0) {
            state.problems.push_back({m->path != nullptr ? m->path : "", 0,
                                      std::string("imports the unreadable module ") + i->module});
            broken_modules.insert(name);
            grew = true;
            break;
          }
        }
      }
    }
    for (const std::string& name : modules) {
      SmiModule* m = smiGetModule(name.c_str());
      if (m == nullptr || in_dir(m->path, state.stub_dir) || broken_modules.count(name) != 0) continue;
      read_module(m, state.stub_dir, file_nodes);
    }
    smiExit();
    collecting = nullptr;
    problems = std::move(state.problems);
    if (!state.stub_dir.empty()) {
      std::error_code ec;
      fs::remove_all(state.stub_dir, ec);
    }
  }

  // The built-in modules that no file replaces, then the files' modules; the
  // SMIv1 RFC modules and obsolete or deprecated definitions lose to the rest.
  std::set<std::string> from_files;
  for (const Node& n : file_nodes) from_files.insert(n.module);
  std::vector<Node> nodes;
  nodes.reserve(detail::builtin_nodes().size() + file_nodes.size());
  for (const Node& n : detail::builtin_nodes()) {
    if (from_files.count(n.module) == 0) nodes.push_back(n);
  }
  for (Node& n : file_nodes) nodes.push_back(std::move(n));
  std::stable_sort(nodes.begin(), nodes.end(), [](const Node& a, const Node& b) {
    const bool la = legacy_module(a.module), lb = legacy_module(b.module);
    if (la != lb) return la;
    return status_rank(a.status) < status_rank(b.status);
  });
  return std::make_shared<const Store>(std::move(nodes), std::move(problems));
}

}  // namespace mib
