// SNMPv3 runs side by side against net-snmp's agent: localized keys come from
// the cache the process shares (a second run to the same device derives
// none), and a poller's polls, like a fast walk's parts, share one discovery
// of the device's engine.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "agents.h"
#include "recording_window.h"
#include "ops/result_lines.h"
#include "ops/run.h"
#include "ops/set.h"
#include "snmp/v3.h"
#include "watch/poller.h"
#include "watch_plan.h"

namespace {

using namespace std::chrono_literals;

// A user no other test of this process knows, so its keys start underived.
constexpr const char* kUser = "engineshare";
constexpr const char* kAuthPass = "engineshare-auth-pass-7311";
constexpr const char* kPrivPass = "engineshare-priv-pass-7311";

class SharedEngine : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    testsupport::SnmpdOptions options;
    options.extra_config = {std::string("createUser ") + kUser + " SHA " + kAuthPass + " AES " + kPrivPass,
                            std::string("rouser ") + kUser + " priv"};
    agent_ = std::make_unique<testsupport::SnmpdAgent>(options);
  }
  static void TearDownTestSuite() { agent_.reset(); }

  // The agent, over `version`.
  static ops::Device device(snmp::snmp_version version) {
    ops::Device d;
    d.version = version;
    d.address = "127.0.0.1";
    d.port = std::to_string(agent_->port());
    d.timeout = "2";
    return d;
  }

  static ops::Device v3_device() {
    ops::Device d = device(snmp::version3);
    d.auth_protocol = "SHA1";
    d.user_name = kUser;
    d.auth_password = kAuthPass;
    d.priv_protocol = "AES128";
    d.priv_password = kPrivPass;
    return d;
  }

  // How many discovery probes the agent has answered (usmStatsUnknownEngineIDs.0),
  // read over SNMPv2c, which probes nothing.
  static std::uint32_t discoveries() {
    ops::Device d = device(snmp::version2c);
    d.community = "public";
    const ops::ReadResult r = ops::read_values(d, {snmp::Oid("1.3.6.1.6.3.15.1.1.4.0")});
    EXPECT_TRUE(r.answered);
    if (!r.answered || r.values.empty()) return 0;
    const auto* v = std::get_if<std::uint32_t>(&r.values.front().value());
    return v != nullptr ? *v : 0;
  }

  // A run's classic lines, the OIDs of its bindings and its outcome.
  struct Lines final : ops::LineWriter {
    bool deliver(ops::Block& block) override {
      text += block.text;
      for (const snmp::Vb& vb : block.bindings) oids.push_back(vb.get_printable_oid());
      return false;
    }
    void finished(const ops::Outcome& o) override { outcome = o.result; }
    std::string last_line() const {
      const std::string all = testsupport::narrow(text);
      const std::size_t end = all.find_last_not_of('\n');
      if (end == std::string::npos) return {};
      const std::size_t cut = all.rfind('\n', end);
      return all.substr(cut == std::string::npos ? 0 : cut + 1, end - (cut == std::string::npos ? 0 : cut + 1) + 1);
    }
    std::u16string text;
    std::vector<std::string> oids;
    ops::RunOutcome outcome = ops::RunOutcome::failed;
  };

  // A Get of sysDescr.0 over SNMPv3 authPriv, as its classic lines.
  static std::u16string v3_get() {
    Lines sink;
    ops::RunDescription d;
    d.device = v3_device();
    d.request = ops::Request::get;
    d.oid = "1.3.6.1.2.1.1.1.0";
    ops::run(d, sink);
    EXPECT_EQ(sink.outcome, ops::RunOutcome::answered);
    return sink.text;
  }

  // A walk of `subtree` over SNMPv3 authPriv, plain or fast.
  static Lines v3_walk(const std::string& subtree, bool fast) {
    Lines sink;
    ops::RunDescription d;
    d.device = v3_device();
    d.request = ops::Request::walk;
    d.oid = subtree;
    d.walk.subtree_only = true;
    d.walk.fast = fast;
    d.walk.fixed_in_flight = true;  // parts side by side, on loopback too
    ops::run(d, sink);
    return sink;
  }

  static std::unique_ptr<testsupport::SnmpdAgent> agent_;
};
std::unique_ptr<testsupport::SnmpdAgent> SharedEngine::agent_;

// A fast walk's parts, many requests side by side, share the run's one
// discovery and its keys, and read what the plain walk reads.
TEST_F(SharedEngine, AFastWalksPartsShareTheRunsDiscoveryAndKeys) {
  (void)v3_get();  // the keys are made
  const std::uint64_t keys_before = snmp::key_derivation_count();
  const std::uint32_t probes_before = discoveries();
  const Lines fast = v3_walk("1.3.6.1.2.1.2", true);
  EXPECT_EQ(discoveries(), probes_before + 1);
  EXPECT_EQ(snmp::key_derivation_count(), keys_before);
  EXPECT_EQ(fast.last_line(), "Total # of Objects  = " + std::to_string(fast.oids.size()));
  const Lines plain = v3_walk("1.3.6.1.2.1.2", false);
  EXPECT_GT(plain.oids.size(), 20u);
  EXPECT_EQ(fast.oids, plain.oids);
  EXPECT_EQ(fast.last_line(), plain.last_line());
}

TEST_F(SharedEngine, ASecondRunToTheSameDeviceDerivesNoKey) {
  const std::uint64_t before = snmp::key_derivation_count();
  const std::u16string first = v3_get();
  const std::uint64_t after_first = snmp::key_derivation_count();
  EXPECT_EQ(after_first - before, 2u);  // the authentication key and the privacy key
  const std::u16string second = v3_get();
  EXPECT_EQ(snmp::key_derivation_count(), after_first);
  EXPECT_EQ(second, first);  // and nothing else changes
  EXPECT_NE(first.find(u"Value = Test agent for the SNMP browser"), std::u16string::npos);
}

TEST_F(SharedEngine, APollersPollsDiscoverTheEngineOnce) {
  const std::uint32_t probes_before = discoveries();
  (void)v3_get();  // the keys are made; the run discovered the engine for itself
  EXPECT_EQ(discoveries(), probes_before + 1);
  const std::uint64_t keys_before = snmp::key_derivation_count();

  watch::Target target;
  target.address = "127.0.0.1";
  target.port = static_cast<std::uint16_t>(agent_->port());
  target.version = watch::Version::v3;
  target.auth_protocol = "SHA1";
  target.user = kUser;
  target.auth_password = kAuthPass;
  target.priv_protocol = "AES128";
  target.priv_password = kPrivPass;
  target.timeout_seconds = 2;
  watchtest::Collector collector(3);
  {
    watch::Poller poller(target, {{snmp::Oid("1.3.6.1.2.1.1.5.0")}}, 1s, collector.sink());
    ASSERT_TRUE(collector.wait_for(3, 30s));
  }
  for (const watch::Poll& poll : collector.polls()) {
    EXPECT_EQ(poll.error, "");
    ASSERT_EQ(poll.samples.size(), 1u);
    EXPECT_EQ(poll.samples[0].text, testsupport::SnmpdAgent::kSysName);
  }
  EXPECT_EQ(discoveries(), probes_before + 2);  // the poller's one discovery for its three polls
  EXPECT_EQ(snmp::key_derivation_count(), keys_before);
}

}  // namespace
