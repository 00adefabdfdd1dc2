#include "mib/load.h"

#include <cstdlib>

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
  static const std::shared_ptr<const Store> store = std::make_shared<const Store>(detail::builtin_nodes());
  return store;
}

// Placeholder until the file loader is in: the built-in modules only.

std::shared_ptr<const Store> load(const LoadOptions&) { return builtin(); }

}  // namespace mib
