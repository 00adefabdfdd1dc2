// Network namespaces of a test's own: made with their loopback up and their
// own files under /etc/netns/NAME (ip netns exec mounts them over /etc's),
// entered by a thread for the sockets it makes and the processes it starts,
// and removed at the end.
#pragma once

#include <string>
#include <vector>

namespace testsupport {

// The calling thread in a namespace's network until the guard goes: the
// sockets it makes, and the processes it starts, live there.
class InNetwork {
 public:
  explicit InNetwork(const std::string& name);
  ~InNetwork();
  InNetwork(const InNetwork&) = delete;
  InNetwork& operator=(const InNetwork&) = delete;
  bool entered() const { return entered_; }

 private:
  int own_ = -1;
  bool entered_ = false;
};

// A network namespace with its loopback up and its own hosts, nsswitch.conf
// and resolv.conf; gone with the object.
class Namespace {
 public:
  Namespace(std::string name, const std::string& hosts, const std::string& nsswitch, const std::string& resolv);
  ~Namespace();
  Namespace(const Namespace&) = delete;
  Namespace& operator=(const Namespace&) = delete;

  const std::string& name() const { return name_; }
  // Why it could not be made (or entered); empty when it was.
  const std::string& problem() const { return problem_; }
  std::vector<std::string> exec() const { return {"ip", "netns", "exec", name_}; }
  // Runs a command inside it; false (and problem() says why) when it failed.
  bool run(const std::vector<std::string>& argv);

 private:
  std::string name_;
  std::string problem_;
};

// Why no namespace can be made here (not root, no ip command), or empty.
std::string namespaces_unavailable();

}  // namespace testsupport
