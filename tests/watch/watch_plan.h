// The watch tests' own agent (agents/watch_agent.py: values that follow a
// plan, step by step) and a sink that collects polls.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "agents.h"
#include "watch/poller.h"

namespace watchtest {

// plan: the JSON the script takes (see its header).
class WatchAgent : public testsupport::PysnmpAgent {
 public:
  explicit WatchAgent(const std::string& plan);
};

// SNMPv2c, community "public", to 127.0.0.1:port; one attempt of one second,
// so that a silent step costs one second only.
watch::Target v2c_target(int port);

// Keeps what a poller hands over and lets a test wait for it.
class Collector {
 public:
  // Stops the polling after `most` polls (0: never).
  explicit Collector(std::size_t most = 0) : most_(most) {}
  watch::Poller::Sink sink();
  // Waits until `count` polls are in; false after `timeout`.
  bool wait_for(std::size_t count, std::chrono::seconds timeout);
  std::vector<watch::Poll> polls() const;

 private:
  const std::size_t most_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<watch::Poll> polls_;
};

}  // namespace watchtest
