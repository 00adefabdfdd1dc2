#include "mib/load.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>

#include "builtin.h"
#include "cache.h"
#include "mib/records.h"
#include "module_scan.h"
#include "platform/files.h"
#include "reader_run.h"

#ifndef BROWSER_MIB_SIGNATURE
#define BROWSER_MIB_SIGNATURE 0
#endif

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

std::string default_cache_dir() {
  if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg != nullptr && xdg[0] == '/') {
    return std::string(xdg) + "/snmp-browser";
  }
  if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') {
    return std::string(home) + "/.cache/snmp-browser";
  }
  return {};
}

std::string reader_program() {
  namespace fs = std::filesystem;
  const auto usable = [](const fs::path& p) {
    struct stat st{};
    return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(p.c_str(), X_OK) == 0;
  };
  if (const char* env = std::getenv("SNMP_BROWSER_MIB_READER"); env != nullptr && *env != '\0') return env;
  std::error_code ec;
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  const fs::path dir = self.parent_path();
  constexpr const char* name = "snmp-browser-mib-reader";
  for (const fs::path& p : {dir / name, dir / "../libexec/snmp-browser" / name, dir / "../mib" / name}) {
    if (usable(p)) return p.lexically_normal().string();
  }
  return {};
}

std::shared_ptr<const Store> builtin() {
  static const std::shared_ptr<const Store> store = std::make_shared<const Store>(detail::builtin_table());
  return store;
}

namespace {

namespace fs = std::filesystem;
using records::CacheEntry;
using records::Dependency;
using records::FileStamp;

// A file larger than this is no MIB module.
constexpr std::uintmax_t kMaxModuleFile = 8u << 20;
constexpr const char* kReaderName = "snmp-browser-mib-reader";

// One MIB file a load may read.
struct Candidate {
  std::string path;
  bool named = false;  // named by the user, not found in a folder
  FileStamp stamp;
  std::vector<std::string> declared;  // the modules its text declares
  std::vector<std::string> owned;     // of those, the ones no earlier file declares
  std::vector<std::string> imports;   // the modules it imports
  std::uint64_t hash = 0;
  std::optional<CacheEntry> entry;  // a usable cache entry, once known
  bool stamp_changed = false;       // the entry is right, its stamp is old
};

ProblemKind kind_for(bool named) { return named ? ProblemKind::bad_source : ProblemKind::warning; }

// The deepest chain of imports read (a module importing one that imports
// another ...): far deeper than any real MIB, far less than the depth at which
// the parser's own recursion gives out.
constexpr std::size_t kMaxImportDepth = 64;

// The files in an order that has what a file imports read before the file,
// so that a module the parser fails on is read once, not again as an import
// of each file after it; and the depth of each file's chain of imports (1: it
// imports no file), with the file it goes on through.
struct ImportOrder {
  std::vector<std::size_t> order;
  std::vector<std::size_t> depth;
  std::vector<std::size_t> through;  // the imported file the deepest chain goes on in; itself at the end
};

ImportOrder order_by_imports(const std::vector<Candidate>& files, const std::map<std::string, std::string>& owner) {
  const std::size_t n = files.size();
  std::map<std::string, std::size_t> index;
  for (std::size_t i = 0; i < n; ++i) index.emplace(files[i].path, i);
  std::vector<std::vector<std::size_t>> imports(n);
  for (std::size_t i = 0; i < n; ++i) {
    for (const std::string& m : files[i].imports) {
      const auto o = owner.find(m);
      if (o == owner.end()) continue;  // built in, or nowhere
      const auto at = index.find(o->second);
      if (at != index.end() && at->second != i) imports[i].push_back(at->second);
    }
  }
  ImportOrder r;
  r.depth.assign(n, 1);
  r.through.resize(n);
  for (std::size_t i = 0; i < n; ++i) r.through[i] = i;
  // Depth first without recursion: a chain thousands of files long costs no
  // stack. A file met again on its own chain (a cycle) adds nothing.
  enum : std::uint8_t { kNew, kOnChain, kDone };
  std::vector<std::uint8_t> state(n, kNew);
  std::vector<std::pair<std::size_t, std::size_t>> stack;  // file, next import to look at
  const auto take = [&r](std::size_t file, std::size_t child) {
    if (r.depth[child] + 1 > r.depth[file]) {
      r.depth[file] = r.depth[child] + 1;
      r.through[file] = child;
    }
  };
  for (std::size_t root = 0; root < n; ++root) {
    if (state[root] != kNew) continue;
    state[root] = kOnChain;
    stack.push_back({root, 0});
    while (!stack.empty()) {
      auto& [file, next] = stack.back();
      if (next < imports[file].size()) {
        const std::size_t child = imports[file][next++];
        if (state[child] == kNew) {
          state[child] = kOnChain;
          stack.push_back({child, 0});
        } else if (state[child] == kDone) {
          take(file, child);
        }
        continue;
      }
      const std::size_t done = file;
      state[done] = kDone;
      r.order.push_back(done);
      stack.pop_back();
      if (!stack.empty()) take(stack.back().first, done);
    }
  }
  return r;
}

// "A-MIB, B-MIB, C-MIB, ...": the start of a file's deepest chain, by module.
std::string chain_start(const std::vector<Candidate>& files, const ImportOrder& o, std::size_t file) {
  std::string out;
  for (int shown = 0; shown < 4; ++shown) {
    const Candidate& c = files[file];
    if (!out.empty()) out += ", ";
    out += c.owned.empty() ? c.path : c.owned.front();
    if (o.through[file] == file) return out;
    file = o.through[file];
  }
  return out + ", ...";
}

// A file that may be a module: a regular, readable file of at most kMaxModuleFile
// bytes (symbolic links followed). Anything else is a problem.
std::optional<FileStamp> check_file(const std::string& path, bool named, std::vector<Problem>& problems) {
  struct stat st{};
  if (::stat(path.c_str(), &st) != 0) {
    const int err = errno;
    problems.push_back({path, 0, err == ENOENT ? "no such file" : std::string("cannot read: ") + std::strerror(err),
                        kind_for(named), {}});
    return std::nullopt;
  }
  if (!S_ISREG(st.st_mode)) {
    problems.push_back({path, 0, std::string("not a MIB file: ") + platform::kind_of(st.st_mode), kind_for(named), {}});
    return std::nullopt;
  }
  if (static_cast<std::uintmax_t>(st.st_size) > kMaxModuleFile) {
    problems.push_back({path, 0, "not a MIB file: " + std::to_string(st.st_size) + " bytes is too large for a MIB module",
                        kind_for(named), {}});
    return std::nullopt;
  }
  if (::access(path.c_str(), R_OK) != 0) {
    problems.push_back({path, 0, std::string("cannot read: ") + std::strerror(errno), kind_for(named), {}});
    return std::nullopt;
  }
  return detail::stamp_of(path);
}

// The names in a folder that may be module files, in name order: not hidden, no
// editor's backup.
std::vector<std::string> names_in(const std::string& dir) {
  std::vector<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (name.empty() || name[0] == '.' || name.back() == '~') continue;
    names.push_back(std::move(name));
  }
  std::sort(names.begin(), names.end());
  return names;
}

// A folder to read: false (with a problem for a folder the user named) when it
// is none. A default folder that does not exist is no problem.
bool check_dir(const std::string& dir, bool named, std::vector<Problem>& problems) {
  struct stat st{};
  if (::stat(dir.c_str(), &st) != 0) {
    const int err = errno;
    if (named || err != ENOENT) {
      problems.push_back({dir, 0, err == ENOENT ? "no such folder" : std::string("cannot read: ") + std::strerror(err),
                          kind_for(named), {}});
    }
    return false;
  }
  if (!S_ISDIR(st.st_mode)) {
    problems.push_back({dir, 0, "not a folder", kind_for(named), {}});
    return false;
  }
  return true;
}

// The whole text of a regular file of at most kMaxModuleFile bytes.
std::optional<std::string> read_text(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  struct stat st{};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || static_cast<std::uintmax_t>(st.st_size) > kMaxModuleFile) {
    ::close(fd);
    return std::nullopt;
  }
  std::string text;
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    if (text.size() + static_cast<std::size_t>(n) > kMaxModuleFile) break;
    text.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return text;
}

// Text fit for one line: control characters become '?'.
void make_printable(std::string& text) {
  for (char& c : text) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  }
}

bool legacy_module(const std::string& module) {
  return module.size() > 3 && module.compare(0, 3, "RFC") == 0 && module[3] >= '0' && module[3] <= '9';
}

int status_rank(const std::string& status) {
  if (status == "obsolete") return 0;
  if (status == "deprecated") return 1;
  return 2;
}

// The precedence of a definition among those of the same OID or name: SMIv1
// below SMIv2, then obsolete, deprecated, current.
int precedence(const Node& n, bool smiv1) {
  return (smiv1 ? 0 : 3) + status_rank(n.status);
}

bool smiv1_status(const std::string& status) { return status == "mandatory" || status == "optional"; }

std::uint64_t mix(std::uint64_t h, std::string_view bytes) {
  return records::content_hash(std::string(reinterpret_cast<const char*>(&h), sizeof h) + std::string(bytes));
}

}  // namespace

std::shared_ptr<const Store> load(const LoadOptions& options, LoadReport* report) {
  static std::once_flag stale_once;
  std::call_once(stale_once, detail::remove_stale_work_dirs);
  LoadReport counts;
  std::vector<Problem> problems;
  const std::uint64_t signature = static_cast<std::uint64_t>(BROWSER_MIB_SIGNATURE);

  // The files, in the order their modules take precedence: the named files,
  // then each folder's in name order; each path once.
  std::vector<Candidate> files;
  std::set<std::string> seen;
  const auto add = [&](const std::string& path, bool named) {
    if (!seen.insert(path).second) return;
    if (auto stamp = check_file(path, named, problems)) {
      Candidate c;
      c.path = path;
      c.named = named;
      c.stamp = *stamp;
      files.push_back(std::move(c));
    }
  };
  for (const std::string& f : options.files) add(f, true);
  std::vector<std::pair<std::string, bool>> dirs;
  for (const std::string& d : options.dirs) dirs.emplace_back(d, true);
  if (options.default_path) {
    for (std::string& d : default_search_path()) dirs.emplace_back(std::move(d), false);
  }
  for (const auto& [dir, named] : dirs) {
    if (!check_dir(dir, named, problems)) continue;
    for (const std::string& name : names_in(dir)) {
      const std::string path = dir + "/" + name;
      struct stat st{};
      if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) continue;  // a folder of its own
      add(path, false);
    }
  }
  counts.files = files.size();
  // With no module file to read, the compiled built-in table is the store as it is.
  if (files.empty() && problems.empty()) {
    if (report != nullptr) *report = counts;
    return builtin();
  }

  // What each file declares: from its cache entry while the file is as it was
  // then, else from a first look at its text.
  detail::Cache cache(options.cache_dir.empty() ? std::string() : options.cache_dir + "/mib");
  std::vector<Candidate> usable;
  for (Candidate& c : files) {
    auto entry = cache.read(c.path);
    if (entry && entry->builtin_signature != signature) entry.reset();
    if (entry && entry->stamp == c.stamp) {
      c.declared = entry->declared_modules;
      c.hash = entry->content_hash;
      for (const Dependency& d : entry->result.dependencies) c.imports.push_back(d.module);
      c.entry = std::move(entry);
      usable.push_back(std::move(c));
      continue;
    }
    const auto text = read_text(c.path);
    ++counts.read_texts;
    if (!text) {
      problems.push_back({c.path, 0, std::string("cannot read: ") + std::strerror(errno), kind_for(c.named), {}});
      continue;
    }
    if (detail::is_binary(*text)) {
      problems.push_back({c.path, 0, "not a MIB file: it holds NUL bytes", kind_for(c.named), {}});
      continue;
    }
    c.hash = records::content_hash(*text);
    c.declared = detail::declared_modules(*text);
    c.imports = detail::imported_modules(*text);
    if (c.declared.empty()) {
      problems.push_back({c.path, 0, "holds no MIB module", kind_for(c.named), {}});
      continue;
    }
    if (entry && entry->content_hash == c.hash && entry->declared_modules == c.declared) {
      c.entry = std::move(entry);  // only touched, or copied with its content
      c.stamp_changed = true;
    }
    usable.push_back(std::move(c));
  }

  // Where each module is found when imported: the first file that declares it;
  // then, by file name, the other files beside a named file.
  std::map<std::string, std::string> owner;
  std::map<std::string, FileStamp> stamps;
  std::vector<records::ReaderRequest::Module> modules;
  for (Candidate& c : usable) {
    stamps.emplace(c.path, c.stamp);
    for (const std::string& m : c.declared) {
      if (owner.emplace(m, c.path).second) {
        modules.push_back({m, c.path});
        c.owned.push_back(m);
      }
    }
  }
  std::set<std::string> sibling_dirs;
  for (const std::string& f : options.files) sibling_dirs.insert(fs::path(f).parent_path().string());
  for (const std::string& dir : sibling_dirs) {
    for (const std::string& name : names_in(dir.empty() ? "." : dir)) {
      const std::string module = detail::module_of_file_name(name);
      if (module.empty() || owner.count(module) != 0) continue;
      const std::string path = (dir.empty() ? std::string() : dir + "/") + name;
      struct stat st{};
      if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
      if (auto stamp = detail::stamp_of(path)) {
        owner.emplace(module, path);
        stamps.emplace(path, *stamp);
        modules.push_back({module, path});
      }
    }
  }
  // What all of that is like, for the entries of files the parser failed on.
  std::uint64_t world = mix(signature, "world");
  for (const auto& [module, path] : owner) {
    const FileStamp& s = stamps[path];
    world = mix(world, module + "\n" + path + "\n" + std::to_string(s.size) + " " + std::to_string(s.mtime_ns) + " " +
                           std::to_string(s.ctime_ns) + " " + std::to_string(s.inode));
  }
  if (world == 0) world = 1;

  // A cache entry stands while every module its file imports still comes from
  // the same place, as it was then.
  const auto still_valid = [&](const CacheEntry& e) {
    if (e.world != 0) return e.world == world;
    for (const Dependency& d : e.result.dependencies) {
      const auto it = owner.find(d.module);
      if (d.from != Dependency::From::file) {
        if (it != owner.end()) return false;
        continue;
      }
      if (it == owner.end() || it->second != d.path) return false;
      const auto s = stamps.find(d.path);
      if (s == stamps.end() || !(s->second == d.stamp)) return false;
    }
    return true;
  };
  // What the cache does not hold is read, imported files first; a file whose
  // chain of imports is deeper than the bound is not read at all.
  std::vector<records::ReaderRequest::File> to_read;
  std::map<std::string, detail::ReadOutcome> read;
  const ImportOrder import_order = order_by_imports(usable, owner);
  for (const std::size_t i : import_order.order) {
    Candidate& c = usable[i];
    if (c.owned.empty()) continue;  // every module of it comes from an earlier file
    if (c.entry && !still_valid(*c.entry)) c.entry.reset();
    if (c.entry) continue;
    if (import_order.depth[i] > kMaxImportDepth) {
      detail::ReadOutcome o;
      o.result.path = c.path;
      for (const std::string& m : c.owned) {
        o.result.problems.push_back(
            {c.path, 0,
             m + " not loaded: its imports go " + std::to_string(import_order.depth[i]) + " modules deep (" +
                 chain_start(usable, import_order, i) + "), more than the " + std::to_string(kMaxImportDepth) +
                 " read",
             ProblemKind::not_loaded, m});
      }
      read.emplace(c.path, std::move(o));
      continue;
    }
    to_read.push_back({c.path, c.owned, false});
  }

  // The reader, for what the cache does not hold.
  if (!to_read.empty()) {
    counts.parsed = to_read.size();
    const std::string program = options.reader.empty() ? reader_program() : options.reader;
    std::vector<detail::ReadOutcome> outcomes;
    if (program.empty()) {
      for (const auto& f : to_read) {
        detail::ReadOutcome o;
        o.result.path = f.path;
        o.result.problems.push_back({f.path, 0, std::string("not read: the MIB reader ") + kReaderName + " is not installed",
                                     ProblemKind::not_loaded, {}});
        outcomes.push_back(std::move(o));
      }
    } else {
      outcomes = detail::read_files(program, modules, to_read, {options.time_limit, options.memory_limit},
                                    cache.builtin_dir(signature));
    }
    for (std::size_t i = 0; i < outcomes.size(); ++i) {
      detail::ReadOutcome& o = outcomes[i];
      for (Dependency& d : o.result.dependencies) {
        if (d.from != Dependency::From::file) continue;
        const auto s = stamps.find(d.path);
        if (s != stamps.end()) d.stamp = s->second;
      }
      if (o.state == detail::ReadOutcome::State::parser_failed && !to_read[i].modules.empty()) {
        for (Problem& p : o.result.problems) p.module = to_read[i].modules.front();
      }
      read.emplace(to_read[i].path, std::move(o));
    }
  }

  // Everything in file order: cached, or just read (and then kept).
  std::vector<Node> file_nodes;
  std::map<std::string, bool> smiv1;
  std::set<std::string> kept;
  std::vector<ModuleSource> sources;
  for (Candidate& c : usable) {
    if (c.owned.empty()) continue;
    kept.insert(c.path);
    records::FileResult result;
    if (c.entry) {
      ++counts.cached;
      if (c.stamp_changed) {
        c.entry->stamp = c.stamp;
        cache.write(*c.entry);
      }
      result = std::move(c.entry->result);
    } else {
      auto it = read.find(c.path);
      if (it == read.end()) continue;
      detail::ReadOutcome& o = it->second;
      if (o.state != detail::ReadOutcome::State::not_run) {
        CacheEntry e;
        e.stamp = c.stamp;
        e.content_hash = c.hash;
        e.builtin_signature = signature;
        e.declared_modules = c.declared;
        e.world = o.state == detail::ReadOutcome::State::parser_failed ? world : 0;
        e.result = o.result;
        cache.write(e);
      }
      result = std::move(o.result);
    }
    // A file's modules are only those it owns (the reader reads nothing else).
    for (const records::ModuleInfo& m : result.modules) {
      smiv1[m.name] = m.smiv1;
      sources.push_back({m.name, c.path});
    }
    for (Node& n : result.nodes) file_nodes.push_back(std::move(n));
    for (Problem& p : result.problems) problems.push_back(std::move(p));
  }
  if (!read.empty()) cache.prune(kept, signature);

  // The built-in modules that no file replaces, then the files' modules; where
  // two share an OID or a name, SMIv1 and obsolete or deprecated definitions
  // lose to the rest.
  std::set<std::string> from_files;
  for (const Node& n : file_nodes) from_files.insert(n.module);
  std::vector<std::pair<int, Node>> ranked;
  ranked.reserve(detail::builtin_nodes().size() + file_nodes.size());
  for (const Node& n : detail::builtin_nodes()) {
    if (from_files.count(n.module) != 0) continue;
    ranked.emplace_back(precedence(n, legacy_module(n.module) || smiv1_status(n.status)), n);
  }
  for (Node& n : file_nodes) {
    const auto v1 = smiv1.find(n.module);
    const bool is_v1 = v1 != smiv1.end() ? v1->second : smiv1_status(n.status);
    ranked.emplace_back(precedence(n, is_v1), std::move(n));
  }
  std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<Node> nodes;
  nodes.reserve(ranked.size());
  for (auto& r : ranked) nodes.push_back(std::move(r.second));
  for (Problem& p : problems) {
    make_printable(p.file);
    make_printable(p.message);
  }
  for (ModuleSource& s : sources) make_printable(s.file);
  if (report != nullptr) *report = counts;
  return std::make_shared<const Store>(std::move(nodes), std::move(problems), std::move(sources));
}

void end_loads() { detail::stop_readers(); }

std::optional<std::string> unread_module(const Store& store, std::string_view name) {
  const std::size_t colons = name.find("::");
  if (colons == std::string_view::npos || colons == 0) return std::nullopt;
  const std::string_view module = name.substr(0, colons);
  for (const Problem& p : store.problems()) {
    if (p.kind != ProblemKind::not_loaded || p.module != module) continue;
    std::string reason = p.message;
    const std::string lead = std::string(module) + " not loaded: ";
    if (reason.rfind(lead, 0) == 0) reason.erase(0, lead.size());
    std::string where = p.file;
    if (p.line > 0) where += ":" + std::to_string(p.line);
    return std::string(module) + " could not be read: " + where + ": " + reason;
  }
  return std::nullopt;
}

}  // namespace mib
