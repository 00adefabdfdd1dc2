/*
 * Gathers what tests need to check where secrets end up: keyring items parsed from secret-tool's
 * output, and the files or /proc entries whose text contains a given string. Both searches read
 * through file_text, so a .gz file is searched unpacked, and both report through look_in, with one
 * entry per needle and place however often it occurs there.
 */
#include "secret_search.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "agents.h"
#include "recordings.h"

namespace testsupport {

namespace {

namespace fs = std::filesystem;

void look_in(const std::string& where, const std::string& text, const std::vector<std::string>& needles,
             std::vector<std::string>& found) {
  for (const std::string& needle : needles) {
    // An empty needle is skipped because find would match it in every text.
    if (!needle.empty() && text.find(needle) != std::string::npos) found.push_back(where + ": " + needle);
  }
}

}  // namespace

bool in_keyring_session() { return std::getenv("KEYRING_TEST_PASSWORD") != nullptr; }

std::vector<std::map<std::string, std::string>> keyring_items(const std::vector<std::string>& attributes) {
  // secret-tool writes the attributes on standard error: both, in order.
  std::string command = "secret-tool search --all";
  for (const std::string& a : attributes) command += " '" + a + "'";
  const std::string text = run_command({"sh", "-c", command + " 2>&1"});
  std::vector<std::map<std::string, std::string>> items;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    // A line starting with "[/" opens a new item; lines before the first one have no item to go to
    // and are dropped.
    if (line.rfind("[/", 0) == 0) {
      items.emplace_back();
      continue;
    }
    const auto equals = line.find(" = ");
    if (equals == std::string::npos || items.empty()) continue;
    // The split is at the first " = ", so "label = a = b" gives label the value "a = b".
    items.back()[line.substr(0, equals)] = line.substr(equals + 3);
  }
  return items;
}

std::vector<std::string> files_holding(const std::string& folder, const std::vector<std::string>& needles) {
  std::vector<std::string> found;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(folder, fs::directory_options::skip_permission_denied, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    // is_regular_file follows links, so links need their own test.
    if (it->is_regular_file(ec) && !it->is_symlink(ec)) look_in(it->path().string(), file_text(it->path().string()), needles, found);
  }
  return found;
}

std::vector<std::string> process_holding(pid_t pid, const std::vector<std::string>& needles) {
  std::vector<std::string> found;
  const std::string proc = "/proc/" + std::to_string(pid);
  look_in("cmdline", file_text(proc + "/cmdline"), needles, found);
  look_in("environ", file_text(proc + "/environ"), needles, found);
  return found;
}

}  // namespace testsupport
