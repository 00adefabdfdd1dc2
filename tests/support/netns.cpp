/*
 * Builds a throwaway network namespace by running the ip tool, and moves a thread into it with
 * setns. Namespace creates it, writes its files and then tests both ways in, through InNetwork and
 * through ip netns exec. A command that exits non-zero leaves its reason in problem_, so callers
 * check problem() before relying on the object.
 */
#include "netns.h"

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "agents.h"

namespace testsupport {

namespace fs = std::filesystem;

InNetwork::InNetwork(const std::string& name) {
  // Opened before the switch, because afterwards this path would name the new namespace and there
  // would be no way back.
  own_ = ::open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
  const int target = ::open(("/run/netns/" + name).c_str(), O_RDONLY | O_CLOEXEC);
  entered_ = own_ >= 0 && target >= 0 && ::setns(target, CLONE_NEWNET) == 0;
  if (target >= 0) ::close(target);
}

InNetwork::~InNetwork() {
  // setns moves only the calling thread, so the guard must be destroyed on the thread that made
  // it.
  if (entered_) (void)::setns(own_, CLONE_NEWNET);
  if (own_ >= 0) ::close(own_);
}

Namespace::Namespace(std::string name, const std::string& hosts, const std::string& nsswitch,
                     const std::string& resolv)
    : name_(std::move(name)) {
  int status = -1;
  std::string err;
  run_command({"ip", "netns", "add", name_}, &status, &err);
  if (status != 0) {
    problem_ = "ip netns add " + name_ + ": " + err;
    return;
  }
  run_command({"ip", "netns", "exec", name_, "ip", "link", "set", "lo", "up"}, &status, &err);
  if (status != 0) problem_ = "ip link set lo up: " + err;
  const fs::path etc = fs::path("/etc/netns") / name_;
  fs::create_directories(etc);
  std::ofstream(etc / "hosts") << hosts;
  std::ofstream(etc / "nsswitch.conf") << nsswitch;
  std::ofstream(etc / "resolv.conf") << resolv;
  // The temporary guard is gone once the condition is evaluated, so this thread is back in its own
  // network for the next command.
  if (problem_.empty() && !InNetwork(name_).entered()) problem_ = "cannot enter the namespace's network";
  // ip netns exec must show the namespace's own hosts file in place of the system's.
  if (problem_.empty() && run_command({"ip", "netns", "exec", name_, "cat", "/etc/hosts"}, &status) != hosts)
    problem_ = "ip netns exec does not mount /etc/netns/" + name_ + "/hosts over /etc/hosts here";
}

Namespace::~Namespace() {
  int status = -1;
  run_command({"ip", "netns", "del", name_}, &status);
  // With an error_code remove_all reports failure without throwing a filesystem_error out of the
  // destructor.
  std::error_code ignored;
  fs::remove_all(fs::path("/etc/netns") / name_, ignored);
}

bool Namespace::run(const std::vector<std::string>& argv) {
  std::vector<std::string> full = exec();
  full.insert(full.end(), argv.begin(), argv.end());
  int status = -1;
  std::string err;
  run_command(full, &status, &err);
  // Only the first problem is kept; later failures show in the return value alone.
  if (status != 0 && problem_.empty()) problem_ = argv.front() + ": " + err;
  return status == 0;
}

std::string namespaces_unavailable() {
  if (::geteuid() != 0) return "network namespaces need root";
  int status = -1;
  try {
    run_command({"ip", "-V"}, &status);
  } catch (const std::exception& e) {
    return std::string("no ip command: ") + e.what();
  }
  return status == 0 ? std::string() : "no usable ip command";
}

}  // namespace testsupport
