// snmp-browser-mib-reader: reads MIB files with the MIB library (libsmi) on
// behalf of the window and the command line, so that a module text that
// crashes the library, hangs it or eats memory costs only this process.
//
// Standard input: one request (mib/records.h). Standard output: for each file
// of the request a begin record, then its result record; an end record when
// all are read. After a file with a module the parser broke off in, the
// reader ends without the end record, and is started again for the rest. The limits of the request apply here: a CPU-time budget per
// file (SIGXCPU ends the process with kExitTime) and an address-space limit
// for the whole process (an allocation that fails ends it with kExitMemory).
// The caller watches the wall clock as well. Once its folders are made it
// enters a sandbox (sandbox.h): it reads files, writes its answer and ends.
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <new>
#include <set>
#include <string>
#include <vector>

#include "base_modules.h"
#include "mib/records.h"
#include "module_scan.h"
#include "reader_exit.h"
#include "sandbox.h"
#include "smi_walk.h"

namespace {

namespace fs = std::filesystem;
using namespace mib;

// The most a request may be, and the most of a file's text looked at.
constexpr std::size_t kMaxRequest = 256u << 20;
constexpr std::size_t kMaxText = 8u << 20;

std::string builtin_dir;  // the built-in modules' stand-in texts
std::string module_dir;   // one link per module name to the file that defines it
std::map<std::string, std::string> module_files;  // module name -> file

// What the library says while it reads, by the file it concerns.
struct Said {
  std::vector<Problem> problems;
  std::vector<Problem> fatal;  // errors after which the module is not built (or not whole)
};
std::map<std::string, Said> said;
// The modules each file imports that the library could not find.
std::map<std::string, std::set<std::string>> not_found;
// Set once the library met an error that ends a module: its state is not to be
// trusted with another file after that.
bool fatal_seen = false;

bool in_dir(const char* path, const std::string& dir) {
  return path != nullptr && std::string_view(path).rfind(dir + "/", 0) == 0;
}

// The file a path of the library's stands for: a link of module_dir is the file
// the module maps to.
std::string real_file(const char* path) {
  if (path == nullptr) return {};
  if (in_dir(path, module_dir)) {
    const auto it = module_files.find(std::string(path).substr(module_dir.size() + 1));
    if (it != module_files.end()) return it->second;
  }
  return path;
}

bool is_builtin(SmiModule* m) { return m != nullptr && in_dir(m->path, builtin_dir); }

// Text fit for one line of a terminal: control characters become '?'.
std::string printable(const char* text) {
  std::string out = text != nullptr ? text : "";
  for (char& c : out) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  }
  return out;
}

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
  const std::string_view tag_text = tag != nullptr ? tag : "";
  const std::string_view message = msg != nullptr ? msg : "";
  if (tag_text == "memory" || message.find("out of memory") != std::string_view::npos) {
    _exit(reader::kExitMemory);
  }
  if (tag_text == "module-not-found") {
    // "failed to locate MIB module `NAME'"
    const std::size_t open = message.find('`');
    const std::size_t close = message.find('\'', open == std::string_view::npos ? 0 : open + 1);
    if (open != std::string_view::npos && close != std::string_view::npos) {
      not_found[real_file(path)].insert(std::string(message.substr(open + 1, close - open - 1)));
    }
  }
  if (severity > 2 || in_dir(path, builtin_dir)) return;
  if (ignored_tag(tag_text)) return;
  Problem p{real_file(path), line, printable(msg), ProblemKind::warning, {}};
  if (p.message.empty()) p.message = "unreadable module";
  Said& s = said[p.file];
  // A syntax error ends the module; so do the library's own errors of the
  // gravest kind.
  if (severity == 0 || tag_text.rfind("internal", 0) == 0 || message.rfind("syntax error", 0) == 0) {
    fatal_seen = true;
    s.fatal.push_back(p);
  } else {
    s.problems.push_back(std::move(p));
  }
}

void on_cpu_time(int) { _exit(reader::kExitTime); }
void on_no_memory() { _exit(reader::kExitMemory); }

bool write_all(const std::string& bytes) {
  const char* p = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    const ssize_t n = ::write(STDOUT_FILENO, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  return true;
}

bool read_request(std::string& out) {
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    if (out.size() + static_cast<std::size_t>(n) > kMaxRequest) return false;
    out.append(buf, static_cast<std::size_t>(n));
  }
}

void limit(int resource, rlim_t value) {
  rlimit r{value, value};
  (void)::setrlimit(resource, &r);
}

// Gives the current file `seconds` of CPU time from now: the soft limit only,
// which (unlike the hard one) a process may raise again for the next file.
void budget_cpu(std::uint32_t seconds) {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  const rlim_t used = static_cast<rlim_t>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) + 1;
  rlimit r{};
  if (::getrlimit(RLIMIT_CPU, &r) != 0) return;
  r.rlim_cur = r.rlim_max == RLIM_INFINITY ? used + seconds : std::min<rlim_t>(used + seconds, r.rlim_max);
  (void)::setrlimit(RLIMIT_CPU, &r);
}

// Writes the built-in modules' texts into a new folder `dir`: complete or not at all.
bool write_builtin_texts(const std::string& dir) {
  std::string temp = dir + ".new-XXXXXX";
  if (::mkdtemp(temp.data()) == nullptr) return false;
  bool ok = true;
  for (const auto& [module, text] : detail::builtin_module_texts()) {
    std::ofstream out(temp + "/" + module, std::ios::binary);
    out << text;
    ok = ok && static_cast<bool>(out);
  }
  // Another reader may have made it meanwhile: then its folder is used.
  if (ok && ::rename(temp.c_str(), dir.c_str()) == 0) return true;
  std::error_code ec;
  fs::remove_all(temp, ec);
  return fs::is_directory(dir, ec);
}

bool prepare_dirs(const records::ReaderRequest& request) {
  module_dir = request.work_dir + "/modules";
  if (::mkdir(module_dir.c_str(), 0700) != 0) return false;
  // The built-in texts: kept between runs where the caller says, else for this run.
  std::error_code ec;
  builtin_dir = request.builtin_dir;
  if (builtin_dir.empty() || (!fs::is_directory(builtin_dir, ec) && !write_builtin_texts(builtin_dir))) {
    builtin_dir = request.work_dir + "/builtin";
    if (!write_builtin_texts(builtin_dir)) return false;
  }
  for (const auto& m : request.modules) {
    if (!module_files.emplace(m.name, m.path).second) continue;  // the first place wins
    const fs::path target = fs::absolute(m.path, ec);
    if (ec || ::symlink(target.c_str(), (module_dir + "/" + m.name).c_str()) != 0) return false;
  }
  return true;
}

records::Dependency locate(const std::string& name) {
  records::Dependency d;
  d.module = name;
  SmiModule* m = smiGetModule(name.c_str());
  if (m == nullptr) {
    d.from = records::Dependency::From::missing;
  } else if (is_builtin(m)) {
    d.from = records::Dependency::From::builtin;
  } else {
    d.from = records::Dependency::From::file;
    d.path = real_file(m->path);
  }
  return d;
}

// The first fatal error the library gave for a file, as the reason a module was not loaded.
std::string fold_reason(Said& s, int& line) {
  if (s.fatal.empty()) {
    line = 0;
    return "the MIB parser gave no reason";
  }
  line = s.fatal.front().line;
  return s.fatal.front().message;
}

records::FileResult read_file(const records::ReaderRequest::File& file) {
  records::FileResult result;
  result.path = file.path;
  for (const std::string& name : file.modules) {
    const auto it = module_files.find(name);
    if (it != module_files.end() && it->second == file.path) (void)smiLoadModule(name.c_str());
  }
  // The modules read from this file, whether asked for or met as imports.
  std::vector<SmiModule*> modules;
  for (SmiModule* m = smiGetFirstModule(); m != nullptr; m = smiGetNextModule(m)) {
    if (m->name != nullptr && m->path != nullptr && real_file(m->path) == file.path) modules.push_back(m);
  }
  Said& s = said[file.path];
  const bool broken = !s.fatal.empty();
  // The names the text defines, to find objects the library keeps out of its tree.
  std::vector<std::string> names;
  {
    std::ifstream in(file.path, std::ios::binary);
    std::string text;
    text.resize(kMaxText);
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(in.gcount()));
    names = detail::defined_names(text);
  }
  std::set<std::string> loaded;
  for (SmiModule* m : modules) {
    if (file.careful && broken) continue;
    const std::size_t before = result.nodes.size();
    std::vector<Problem> problems;
    reader::read_module(m, file.path, names, is_builtin, result.nodes, problems);
    // What the parser kept of a module it broke off in counts only if it is something.
    if (broken && result.nodes.size() == before) continue;
    loaded.insert(m->name);
    result.modules.push_back({m->name, m->language == SMI_LANGUAGE_SMIV1});
    result.problems.insert(result.problems.end(), problems.begin(), problems.end());
  }
  std::vector<SmiModule*> walked;
  for (SmiModule* m : modules) {
    if (loaded.count(m->name) != 0) walked.push_back(m);
  }
  result.dependencies = reader::dependencies(walked, locate, [](SmiModule* m) {
    std::vector<std::string> names;
    const auto it = not_found.find(real_file(m->path));
    if (it == not_found.end()) return names;
    for (const std::string& n : it->second) {
      bool valid = !n.empty();
      for (char c : n) valid = valid && (std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_');
      if (valid) names.push_back(n);
    }
    return names;
  });
  // A module that did not come out of it is said to be not loaded, with the
  // first fatal error as the reason; that error is not listed again. Then
  // what the library said (once each: it may say the same again when it meets
  // a module as an import), then what the walk found.
  // A module kept in part is said to be so, in the same way.
  std::vector<Problem> listed;
  bool reason_used = false;
  for (const std::string& name : file.modules) {
    const bool kept = loaded.count(name) != 0;
    if (kept && !broken) continue;
    int line = 0;
    const std::string reason = fold_reason(s, line);
    reason_used = reason_used || !s.fatal.empty();
    if (kept) {
      listed.push_back({file.path, line, name + " read in part: " + reason, ProblemKind::warning, name});
    } else {
      listed.push_back({file.path, line, name + " not loaded: " + reason, ProblemKind::not_loaded, name});
    }
  }
  std::set<std::pair<int, std::string>> seen;
  auto add = [&](const Problem& p) {
    if (seen.emplace(p.line, p.message).second) listed.push_back(p);
  };
  for (const Problem& p : s.problems) add(p);
  for (std::size_t i = reason_used ? 1 : 0; i < s.fatal.size(); ++i) add(s.fatal[i]);
  result.problems.insert(result.problems.begin(), listed.begin(), listed.end());
  said.erase(file.path);
  records::make_encodable(result);
  return result;
}

}  // namespace

int main() {
  // Ends with the process that asked; leaves no core file behind.
  (void)::prctl(PR_SET_PDEATHSIG, SIGKILL);
  limit(RLIMIT_CORE, 0);
  std::string input;
  if (!read_request(input)) return reader::kExitBadRequest;
  const std::optional<records::ReaderRequest> request = records::decode_request(input);
  if (!request) return reader::kExitBadRequest;
  input.clear();
  input.shrink_to_fit();

  limit(RLIMIT_AS, static_cast<rlim_t>(request->memory_bytes));
  std::set_new_handler(on_no_memory);
  struct sigaction cpu{};
  cpu.sa_handler = on_cpu_time;
  ::sigaction(SIGXCPU, &cpu, nullptr);

  if (!prepare_dirs(*request)) return reader::kExitBadRequest;
  // From here on it reads and answers only (a system without the filter
  // keeps the limits above and no new privileges).
  std::string no_filter;
  (void)reader::enter_sandbox(no_filter);
  smiInit("snmp-browser");
  smiSetErrorHandler(on_smi_error);
  smiSetFlags(smiGetFlags() | SMI_FLAG_ERRORS);
  smiSetErrorLevel(2);
  const std::string path = module_dir + ":" + builtin_dir;
  smiSetPath(path.c_str());

  if (!write_all(records::header())) return reader::kExitOutput;
  for (std::uint32_t i = 0; i < request->files.size(); ++i) {
    if (!write_all(records::encode_begin(i))) return reader::kExitOutput;
    budget_cpu(request->cpu_seconds);
    const records::FileResult result = read_file(request->files[i]);
    if (!write_all(records::encode_result(i, result))) return reader::kExitOutput;
    // After a module the parser broke off in, the next file gets a new
    // process: the caller starts one for the files left.
    if (fatal_seen && i + 1 < request->files.size()) _exit(0);
  }
  if (!write_all(records::encode_end())) return reader::kExitOutput;
  // The library's state is not torn down: a module that broke off may not
  // survive it, and the process ends here anyway.
  _exit(0);
}
