/*
 * Carries polls from a poller's thread to a waiting test: the sink stores each one under the mutex
 * and signals, and the waiting and reading calls take the same mutex.
 */
#include "watch_plan.h"

namespace watchtest {

WatchAgent::WatchAgent(const std::string& plan) : PysnmpAgent("watch_agent.py", {"--plan", plan}) {}

watch::Target v2c_target(int port) {
  watch::Target t;
  t.address = "127.0.0.1";
  t.port = static_cast<std::uint16_t>(port);
  t.version = watch::Version::v2c;
  t.community = "public";
  t.timeout_seconds = 1;
  t.retries = 0;
  return t;
}

watch::Poller::Sink Collector::sink() {
  // The lambda keeps a bare this, so the collector must outlive the last sink call.
  return [this](watch::Poll poll) {
    std::lock_guard lock(mutex_);
    polls_.push_back(std::move(poll));
    changed_.notify_all();
    // The poll just stored counts: with most_ 2, the second call answers false.
    return most_ == 0 || polls_.size() < most_;
  };
}

bool Collector::wait_for(std::size_t count, std::chrono::seconds timeout) {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, timeout, [&] { return polls_.size() >= count; });
}

std::vector<watch::Poll> Collector::polls() const {
  std::lock_guard lock(mutex_);
  return polls_;
}

}  // namespace watchtest
