/*
 * Finds the MIB store that can turn names into OIDs and back, and does the translating. Names
 * first tries the built-in store, which saves reading files, and loads the full one when that is
 * not enough or the command names its own sources; the full store is then kept in all_.
 * all_later() starts the same load on a thread of its own, and all() waits for it if it is under
 * way. translate_all() takes its texts from the arguments or from a stream and gets a store for
 * each through a callback.
 */
#include "cli/names.h"

#include "cli/json_lines.h"

#include <filesystem>
#include <thread>

namespace cli {

namespace {

// Looks at the first character only, so "1abc" counts as numeric too; whether it is an OID shows
// when it is resolved.
bool is_numeric(std::string_view text) {
  return !text.empty() && (text.front() == '.' || (text.front() >= '0' && text.front() <= '9'));
}

// True only for an entry directly in dir: with dir "mibs", "mibs/A.txt" matches and
// "mibs/sub/A.txt" does not. A path that cannot be resolved does not match.
bool under(const std::string& file, const std::string& dir) {
  // The folder the entry stands in, not where a link there leads: a link to
  // a device elsewhere, or a loop of links, is an entry of this folder.
  std::error_code ec;
  const auto d = std::filesystem::weakly_canonical(dir, ec);
  if (ec) return false;
  const auto f = std::filesystem::weakly_canonical(std::filesystem::path(file).parent_path(), ec);
  if (ec) return false;
  return f == d;
}

// The texts are compared first because equivalent() fails for a file that does not exist, and a
// missing file the user named must still match its own problem.
bool same_file(const std::string& a, const std::string& b) {
  if (a == b) return true;
  std::error_code ec;
  return std::filesystem::equivalent(a, b, ec);
}

}  // namespace

// Tells whether a command needs names beyond plain numbers: it translates, sets, brings its own
// MIB sources, or holds an OID written as a name. An empty OID asks for none.
bool needs_names(const CommandLine& command) {
  if (command.action == CommandLine::Action::kTranslate || command.names) return true;
  if (!command.set_arguments.empty()) return true;  // a Set's values are checked against the MIB
  if (!command.mib_dirs.empty() || !command.mib_files.empty()) return true;
  const auto named = [](const std::u16string& oid) {
    return !oid.empty() && !(oid.front() == u'.' || (oid.front() >= u'0' && oid.front() <= u'9'));
  };
  for (const std::u16string& oid : command.watch_oids) {
    if (named(oid)) return true;
  }
  return named(command.settings.oid);
}

// Shared by the direct load and the background one, so both read the same sources.
mib::LoadOptions mib_load_options(const CommandLine& command) {
  mib::LoadOptions options;
  options.dirs = command.mib_dirs;
  options.files = command.mib_files;
  options.default_path = true;
  options.cache_dir = mib::default_cache_dir();
  return options;
}

// Loads the full store and prints its problems. Problems are no failure here: the store is
// returned in any case, and the caller checks for bad sources.
std::shared_ptr<const mib::Store> load_names(const CommandLine& command, std::FILE* err) {
  auto store = mib::load(mib_load_options(command));
  for (const mib::Problem& p : store->problems()) {
    // A problem is shown if it is a bad source, or concerns a file or folder the user named. The
    // rest, from the default path, appear only when MIB warnings are on.
    bool named = mib::is_bad_source(p);
    for (const auto& f : command.mib_files) named = named || same_file(p.file, f);
    for (const auto& d : command.mib_dirs) named = named || under(p.file, d);
    if (!named && !command.mib_warnings) continue;
    std::string line = "MIB: " + (p.file.empty() ? std::string("(no file)") : p.file);
    // A line number of 0 means none is known, so the text is "MIB: a.mib: message" rather than
    // "MIB: a.mib:12: message".
    if (p.line > 0) line.append(":").append(std::to_string(p.line));
    line += ": " + p.message + "\n";
    std::fwrite(line.data(), 1, line.size(), err);
  }
  std::fflush(err);
  return store;
}

Names::Names(const CommandLine& command) : command_(command) {}

// Picks the cheapest store that can answer this text. Once the full store is loaded it answers
// everything, so the built-in one is no longer tried.
std::shared_ptr<const mib::Store> Names::for_text(std::string_view text, std::FILE* err) {
  const bool files_asked = !command_.mib_dirs.empty() || !command_.mib_files.empty() || command_.mib_warnings ||
                           command_.table;
  if (!files_asked && !all_) {
    // The built-in names answer a name they know, and an OID down to an object
    // or to a node of their own (a file could add no more below either).
    const auto builtin = mib::builtin();
    if (const auto oid = builtin->resolve(text)) {
      if (!is_numeric(text)) return builtin;
      const mib::Lookup l = builtin->lookup(*oid);
      // If the built-in MIBs hold an object and the OID goes on with an index such as .0, they
      // suffice. If the closest match is a plain node with numbers left over, a file may name
      // something nearer, so the full store is loaded.
      if (l.node != nullptr && (l.index.empty() || l.node->kind != mib::Kind::node)) return builtin;
    }
  }
  return all(err);
}

// Loads once and then returns the kept store. If all_later() has begun, get() blocks until that
// load is done; on that path problems are not printed and bad_source_ is not set.
std::shared_ptr<const mib::Store> Names::all(std::FILE* err) {
  if (all_) return all_;
  if (later_.valid()) {
    all_ = later_.get();
  } else {
    all_ = load_names(command_, err);
    for (const mib::Problem& p : all_->problems()) bad_source_ = bad_source_ || mib::is_bad_source(p);
  }
  return all_;
}

// Gives a future for the full store without waiting. Repeated calls share one load.
std::shared_future<std::shared_ptr<const mib::Store>> Names::all_later() {
  if (all_) {
    std::promise<std::shared_ptr<const mib::Store>> ready;
    ready.set_value(all_);
    return ready.get_future().share();
  }
  if (!later_.valid()) {
    // The thread owns the promise through the shared pointer and gets a copy of the options. It
    // does not touch this object, so Names may be gone before the load ends.
    auto promise = std::make_shared<std::promise<std::shared_ptr<const mib::Store>>>();
    later_ = promise->get_future().share();
    const mib::LoadOptions options = mib_load_options(command_);
    std::thread([promise, options] {
      std::shared_ptr<const mib::Store> store;
      // An exception that left the thread's function would end the program, and a promise never
      // fulfilled would leave all() without a store.
      try {
        store = mib::load(options);
      } catch (const std::exception&) {
        store = mib::builtin();  // out of memory or the like: the built-in names still serve
      }
      promise->set_value(std::move(store));
    }).detach();
  }
  return later_;
}

std::string unknown_name(const mib::Store& store, std::string_view text) {
  std::string out = "unknown OID or object name: " + std::string(text);
  if (const auto why = mib::unread_module(store, text)) out += "; " + *why;
  return out;
}

// The form of the text sets the direction: a name gives dotted numbers, numbers give a name.
// nullopt means unknown either way.
std::optional<std::string> translate(const mib::Store& store, std::string_view text) {
  const auto oid = store.resolve(text);
  if (!oid) return std::nullopt;
  if (!is_numeric(text)) return mib::dotted(*oid);
  const mib::Lookup known = store.lookup(*oid);
  // A match on nothing but the top arc is no translation: 1.99.5 may match 1 with 99.5 left over,
  // which names nothing. The arc alone, with no rest, is still translated.
  if (known.node == nullptr || (known.node->oid.size() == 1 && !known.index.empty())) return std::nullopt;
  return store.format(*oid);
}

// Returns 0, or 2 if at least one text was unknown. An unknown text is reported and the rest still
// go on. The text "-" stands for the lines of in.
int translate_all(const StoreFor& store_for, const std::vector<std::string>& texts, std::FILE* in, std::FILE* out,
                  std::FILE* err, bool json) {
  int status = 0;
  const auto one = [&](std::string_view text) {
    const std::shared_ptr<const mib::Store> store = store_for(text);
    if (const auto other = translate(*store, text)) {
      if (json) {
        // resolve() can be dereferenced unchecked: translate() has just resolved the same text in
        // the same store.
        const std::string object = translation_json(*store, text, *store->resolve(text));
        std::fwrite(object.data(), 1, object.size(), out);
      } else {
        std::fprintf(out, "%s\n", other->c_str());
      }
    } else {
      std::fprintf(err, "snmp-browser-cli: %s\n", unknown_name(*store, text).c_str());
      status = 2;
    }
  };
  for (const std::string& text : texts) {
    if (text != "-") {
      one(text);
      continue;
    }
    std::string line;
    for (int c = std::fgetc(in);; c = std::fgetc(in)) {
      // The end of input closes a line as a newline does, so a last line without one is still
      // translated before the loop ends.
      if (c == EOF || c == '\n') {
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.pop_back();
        std::size_t lead = 0;
        while (lead < line.size() && (line[lead] == ' ' || line[lead] == '\t')) ++lead;
        // Blank lines are skipped rather than reported as unknown names.
        if (lead < line.size()) one(std::string_view(line).substr(lead));
        line.clear();
        if (c == EOF) break;
      } else {
        line.push_back(static_cast<char>(c));
      }
    }
  }
  return status;
}

int translate_all(const mib::Store& store, const std::vector<std::string>& texts, std::FILE* in, std::FILE* out,
                  std::FILE* err, bool json) {
  // A store that does not own `store`: it outlives the call.
  const std::shared_ptr<const mib::Store> one(std::shared_ptr<const mib::Store>(), &store);
  return translate_all([&](std::string_view) { return one; }, texts, in, out, err, json);
}

}  // namespace cli
