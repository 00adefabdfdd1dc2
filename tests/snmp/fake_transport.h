// A transport for request-engine tests: it queues the datagrams a script
// returns for each send, and time passes only while receive() waits with
// nothing queued (read it through `now` as the engine's clock).
#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <span>
#include <vector>

#include "codec_bytes.h"
#include "transport.h"

namespace snmp_test {

using codec_test::Bytes;
using snmp::detail::Endpoint;
using snmp::detail::Transport;

inline const Endpoint kAgent{{127, 0, 0, 1}, 1161};

struct Incoming {
  Bytes bytes;
  Endpoint from = kAgent;
  bool oversized = false;
};

class FakeTransport : public Transport {
 public:
  using Script = std::function<std::vector<Incoming>(const Bytes& request, int send_index)>;
  // A script whose datagrams all come from kAgent, whole.
  using AgentScript = std::function<std::vector<Bytes>(const Bytes& request, int send_index)>;

  explicit FakeTransport(Script script) : script_(std::move(script)) {}
  static Script from_agent(AgentScript agent) {
    return [agent = std::move(agent)](const Bytes& request, int send_index) {
      std::vector<Incoming> in;
      for (auto& b : agent(request, send_index)) in.push_back({std::move(b)});
      return in;
    };
  }

  int send(std::span<const std::uint8_t> bytes, const Endpoint& to) override {
    sent.emplace_back(bytes.begin(), bytes.end());
    sent_to.push_back(to);
    for (auto& in : script_(sent.back(), static_cast<int>(sent.size()) - 1)) queue_.push_back(std::move(in));
    return 0;
  }
  Wait receive(std::vector<std::uint8_t>& bytes, Endpoint& from, bool& oversized,
               std::chrono::milliseconds wait) override {
    if (queue_.empty()) {
      now += wait;
      return Wait::timeout;
    }
    bytes = std::move(queue_.front().bytes);
    from = queue_.front().from;
    oversized = queue_.front().oversized;
    queue_.pop_front();
    return Wait::datagram;
  }

  std::chrono::steady_clock::time_point now{};
  std::vector<Bytes> sent;
  std::vector<Endpoint> sent_to;

 private:
  Script script_;
  std::deque<Incoming> queue_;
};

}  // namespace snmp_test
