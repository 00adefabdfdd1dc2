#include "cli/names.h"

#include <filesystem>
#include <thread>

namespace cli {

namespace {

bool is_numeric(std::string_view text) {
  return !text.empty() && (text.front() == '.' || (text.front() >= '0' && text.front() <= '9'));
}

bool under(const std::string& file, const std::string& dir) {
  std::error_code ec;
  const auto d = std::filesystem::weakly_canonical(dir, ec);
  if (ec) return false;
  const auto f = std::filesystem::weakly_canonical(file, ec);
  if (ec) return false;
  return f.parent_path() == d;
}

bool same_file(const std::string& a, const std::string& b) {
  if (a == b) return true;
  std::error_code ec;
  return std::filesystem::equivalent(a, b, ec);
}

}  // namespace

bool needs_names(const CommandLine& command) {
  if (command.action == CommandLine::Action::kTranslate || command.names) return true;
  if (!command.mib_dirs.empty() || !command.mib_files.empty()) return true;
  const std::u16string& oid = command.settings.oid;
  return !oid.empty() && !(oid.front() == u'.' || (oid.front() >= u'0' && oid.front() <= u'9'));
}

mib::LoadOptions mib_load_options(const CommandLine& command) {
  mib::LoadOptions options;
  options.dirs = command.mib_dirs;
  options.files = command.mib_files;
  options.default_path = true;
  options.cache_dir = mib::default_cache_dir();
  return options;
}

std::shared_ptr<const mib::Store> load_names(const CommandLine& command, std::FILE* err) {
  auto store = mib::load(mib_load_options(command));
  for (const mib::Problem& p : store->problems()) {
    bool named = mib::is_bad_source(p);
    for (const auto& f : command.mib_files) named = named || same_file(p.file, f);
    for (const auto& d : command.mib_dirs) named = named || under(p.file, d);
    if (!named && !command.mib_warnings) continue;
    std::string line = "MIB: " + (p.file.empty() ? std::string("(no file)") : p.file);
    if (p.line > 0) line += ":" + std::to_string(p.line);
    line += ": " + p.message + "\n";
    std::fwrite(line.data(), 1, line.size(), err);
  }
  std::fflush(err);
  return store;
}

Names::Names(const CommandLine& command) : command_(command) {}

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
      if (l.node != nullptr && (l.index.empty() || l.node->kind != mib::Kind::node)) return builtin;
    }
  }
  return all(err);
}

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

std::shared_future<std::shared_ptr<const mib::Store>> Names::all_later() {
  if (all_) {
    std::promise<std::shared_ptr<const mib::Store>> ready;
    ready.set_value(all_);
    return ready.get_future().share();
  }
  if (!later_.valid()) {
    auto promise = std::make_shared<std::promise<std::shared_ptr<const mib::Store>>>();
    later_ = promise->get_future().share();
    const mib::LoadOptions options = mib_load_options(command_);
    std::thread([promise, options] {
      std::shared_ptr<const mib::Store> store;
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

std::string with_names(const mib::Store& store, std::string_view line) {
  constexpr std::string_view prefix = "Oid = ";
  if (line.substr(0, prefix.size()) != prefix) return std::string(line);
  const std::size_t start = prefix.size();
  const std::size_t end = line.find("  ", start);
  if (end == std::string_view::npos) return std::string(line);
  const auto oid = mib::parse_dotted(line.substr(start, end - start));
  if (!oid) return std::string(line);
  std::string out(line.substr(0, start));
  out += store.format(*oid);
  out += line.substr(end);
  return out;
}

std::optional<std::string> translate(const mib::Store& store, std::string_view text) {
  const auto oid = store.resolve(text);
  if (!oid) return std::nullopt;
  if (!is_numeric(text)) return mib::dotted(*oid);
  if (store.lookup(*oid).node == nullptr) return std::nullopt;
  return store.format(*oid);
}

}  // namespace cli
