// A network of agents for discovery and many-device tests, in a network
// namespace of the test's own where 198.18.1.0/24 is local:
//
//   198.18.1.10, .11  one snmpd on both: community "public" (from the
//                     range), SNMPv3 users, engine ID text "i44-agent-a",
//                     sysName agent-a
//   198.18.1.20       SNMPv3 only (its community answers 127.0.0.1 alone),
//                     engine "i44-agent-b", sysName agent-b
//   198.18.1.30       community "private" only and no SNMPv3 user (the
//                     engine still answers discovery), engine "i44-agent-c"
//   198.18.1.101-149  one snmpd on all 49: "public", sysName agent-d
//   everything else   silent (.150 among them)
//
// The hosts file names 198.18.1.10 core-sw1.test; names come from it alone.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "agents.h"
#include "netns.h"

namespace testsupport {

class ScanLab {
 public:
  // `prefix`: the namespace's name before "-PID" ("i44-cli").
  explicit ScanLab(const std::string& prefix);
  ~ScanLab();
  ScanLab(const ScanLab&) = delete;
  ScanLab& operator=(const ScanLab&) = delete;

  // Why it could not be made (the test then skips), or empty.
  const std::string& problem() const { return problem_; }
  const std::string& name() const { return ns_->name(); }
  std::vector<std::string> exec() const { return ns_->exec(); }
  // The SHA/AES user every agent with users has.
  static const V3User& user();
  // The engine ID of an agent named by its text, in lower-case hex.
  static std::string engine_hex(const std::string& text);

 private:
  std::string problem_;
  std::unique_ptr<Namespace> ns_;
  std::vector<std::unique_ptr<SnmpdAgent>> agents_;
};

}  // namespace testsupport
