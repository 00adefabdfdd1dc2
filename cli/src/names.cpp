#include "cli/names.h"

#include <filesystem>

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

mib::LoadOptions mib_load_options(const CommandLine& command) {
  mib::LoadOptions options;
  options.dirs = command.mib_dirs;
  options.files = command.mib_files;
  options.default_path = true;
  return options;
}

std::shared_ptr<const mib::Store> load_names(const CommandLine& command, std::FILE* err) {
  auto store = mib::load(mib_load_options(command));
  for (const mib::Problem& p : store->problems()) {
    bool named = false;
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

std::optional<std::string> translate(const mib::Store& store, std::string_view text) {
  const auto oid = store.resolve(text);
  if (!oid) return std::nullopt;
  if (!is_numeric(text)) return mib::dotted(*oid);
  const mib::Lookup known = store.lookup(*oid);
  if (known.node == nullptr || (known.node->oid.size() == 1 && !known.index.empty())) return std::nullopt;
  return store.format(*oid);
}

int translate_all(const mib::Store& store, const std::vector<std::string>& texts, std::FILE* in, std::FILE* out,
                  std::FILE* err) {
  int status = 0;
  const auto one = [&](std::string_view text) {
    if (const auto other = translate(store, text)) {
      std::fprintf(out, "%s\n", other->c_str());
    } else {
      std::fprintf(err, "snmp-browser-cli: unknown OID or object name: %.*s\n", static_cast<int>(text.size()),
                   text.data());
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
      if (c == EOF || c == '\n') {
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.pop_back();
        std::size_t lead = 0;
        while (lead < line.size() && (line[lead] == ' ' || line[lead] == '\t')) ++lead;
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

}  // namespace cli
