/*
 * Reads test data from disk: walks folders with POSIX directory calls, finds a folder of MIB texts
 * and returns whole files, unpacking gzip on the way. The functions share no state, and a folder
 * or plain file that cannot be opened gives an empty result, not an error.
 */
#include "recordings.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "agents.h"

namespace testsupport {

std::vector<std::string> files_under(const std::string& dir) {
  std::vector<std::string> out;
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) return out;
  while (dirent* e = ::readdir(d)) {
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    const std::string path = dir + "/" + name;
    struct stat st {};
    // lstat sees a link as a link, neither folder nor regular file, so links are skipped and one
    // pointing back up cannot make the recursion endless.
    if (::lstat(path.c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      for (std::string& p : files_under(path)) out.push_back(std::move(p));
    } else if (S_ISREG(st.st_mode)) {
      out.push_back(path);
    }
  }
  ::closedir(d);
  // readdir promises no order; sorting makes the list repeatable.
  std::sort(out.begin(), out.end());
  return out;
}

std::string erlang_mibs_dir() {
  const std::string parent = "/usr/lib/erlang/lib";
  DIR* d = ::opendir(parent.c_str());
  if (d == nullptr) return {};
  std::string found;
  while (dirent* e = ::readdir(d)) {
    const std::string name = e->d_name;
    const std::string mibs = parent + "/" + name + "/mibs";
    struct stat st {};
    if (name.rfind("snmp-", 0) == 0 && ::stat((mibs + "/SNMPv2-SMI.mib").c_str(), &st) == 0) found = mibs;
  }
  ::closedir(d);
  return found;
}

bool ends_with(const std::string& text, const std::string& tail) {
  // The size test comes first so that the subtraction cannot wrap below zero.
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

std::string file_text(const std::string& path) {
  if (ends_with(path, ".gz")) return run_command({"gzip", "-dc", path});
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace testsupport
