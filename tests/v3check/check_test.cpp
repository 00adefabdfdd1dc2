// The SNMPv3 check against net-snmp's snmpd (its view limited to the system and
// interfaces groups) and, for the AES-192/256 key extensions, pysnmp's agent
// as a second implementation: each case a row, each row the cause named in
// the summary line. Then a silent agent: the check ends after its one probe's
// time-outs, and Stop ends it at once.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "agents.h"
#include "present/utf.h"
#include "v3check/check.h"

namespace {

using testsupport::V3User;

// Rows fill these fields by position, so a field added or moved shifts the values of every row in
// kRows. Whatever follows summary may be left off, but a row that needs a late field must spell
// out the ones before it, with nullptr keeping the user's own value. The summary itself has no
// default and must be given: left off it would be null, which the search in the test can't take.
struct Row {
  const char* name;
  const char* user;  // snmpd's user, pysnmp's when it starts with "py_"; the pass phrases are its own
  const char* auth;  // this program's protocol names
  const char* priv;
  bool try_protocols = false;
  const char* summary;      // a piece of the summary line
  bool passes = false;
  const char* oid = "";
  const char* context = "";
  const char* auth_pass = nullptr;  // in place of the user's own
  const char* priv_pass = nullptr;
  const char* user_name = nullptr;  // in place of the user's name
  bool wrong_port = false;          // a port where nothing listens, in place of the agent's
};

// Converted to UTF-8 so that the tests can search it with plain string literals and print it on
// failure.
std::string summary_of(const v3check::CheckResult& r) { return present::utf8_lone_surrogates_replaced(r.summary); }
std::string text_of(const v3check::CheckResult& r) { return present::utf8_lone_surrogates_replaced(v3check::result_text(r)); }

// Both agents are started once and shared by the rows, so a row must not depend on what another
// one did before it.
class CheckRows : public ::testing::TestWithParam<Row> {
 protected:
  static void SetUpTestSuite() {
    testsupport::SnmpdOptions options;
    // Makes the view_hides_the_oid row possible: 1.3.6.1.2.1.4.1.0 lies outside the system
    // (...2.1.1) and interfaces (...2.1.2) groups, while the sysName.0 of all_right lies inside.
    options.limited_view = true;
    snmpd_ = std::make_unique<testsupport::SnmpdAgent>(options);
    pysnmp_ = std::make_unique<testsupport::PysnmpV3Agent>();
  }
  static void TearDownTestSuite() {
    snmpd_.reset();
    pysnmp_.reset();
  }
  static std::unique_ptr<testsupport::SnmpdAgent> snmpd_;
  static std::unique_ptr<testsupport::PysnmpV3Agent> pysnmp_;
};
std::unique_ptr<testsupport::SnmpdAgent> CheckRows::snmpd_;
std::unique_ptr<testsupport::PysnmpV3Agent> CheckRows::pysnmp_;

// Starts from the agent's real user and puts the row's overrides on top, so what a row gets wrong
// is just what it states. The port comes from the caller, which knows the running agents.
v3check::CheckRequest request_for(const Row& row, int port) {
  // Searching backwards from position 0 can match only at the start, so this is a prefix test.
  const bool py = std::string(row.user).rfind("py_", 0) == 0;
  const V3User& u = py ? testsupport::pysnmp_v3_user(row.user) : testsupport::snmpd_user(row.user);
  v3check::CheckRequest r;
  r.device.version = snmp::version3;
  r.device.address = "127.0.0.1";
  r.device.port = std::to_string(port);
  r.device.timeout = "1";
  r.device.retries = 0;  // a refused digest waits one time-out, not two
  // The SNMPv3 context name travels in the community field; the unknown_context row sends "nosuch"
  // this way.
  r.device.community = row.context;
  r.device.user_name = row.user_name ? row.user_name : u.name;
  r.device.auth_protocol = row.auth;
  r.device.auth_password = row.auth_pass ? row.auth_pass : u.auth_pass;
  r.device.priv_protocol = row.priv;
  // A user without a privacy pass phrase gets a filler one, so that a row can still ask for
  // privacy and have the device's answer judged.
  r.device.priv_password = row.priv_pass ? row.priv_pass : (u.priv_pass.empty() ? "some-priv-pass" : u.priv_pass);
  r.oid = row.oid;
  r.request = ops::Request::get;
  r.try_protocols = row.try_protocols;
  // Stands in for a MIB lookup: one enterprise number has a name, any other gives an empty string.
  r.enterprise_name = [](std::uint32_t n) { return n == 8072 ? std::string("NET-SNMP-MIB::netSnmp") : std::string(); };
  return r;
}

TEST_P(CheckRows, NameTheCauseInTheSummary) {
  const Row& row = GetParam();
  const bool py = std::string(row.user).rfind("py_", 0) == 0;
  std::vector<v3check::Step> told;
  // A wrong port wins over the choice of agent; otherwise the user's prefix decides, by the same
  // test as in request_for, and the two must agree.
  const v3check::CheckResult result =
      v3check::check(request_for(row, row.wrong_port ? testsupport::free_udp_port()
                                      : py             ? pysnmp_->port()
                                                       : snmpd_->port()),
                     [&](const v3check::Step& s) { told.push_back(s); });
  const std::string summary = summary_of(result);
  EXPECT_NE(summary.find(row.summary), std::string::npos) << text_of(result);
  EXPECT_EQ(result.passed(), row.passes) << text_of(result);
  // Each step was told as it ended, in the order of the result.
  ASSERT_EQ(told.size(), result.steps.size());
  // The size assertion above ends the test on a mismatch, which keeps both indexes in range here.
  for (std::size_t i = 0; i < told.size(); ++i) EXPECT_EQ(told[i].kind, result.steps[i].kind);
}

// The extension rows need a digest shorter than the key: MD5 gives 16 bytes and SHA1 20, while
// AES-192 takes 24 and AES-256 32, so the two ways of extending it give different keys. They are
// tried in both directions. The wrong_auth_protocol pair differs in try_protocols alone: without
// it the summary can only name authentication, with it the protocol that works.
const Row kRows[] = {
    {"all_right", "md5_aes", "MD5", "AES128", false, "every step passes", true, "1.3.6.1.2.1.1.5.0"},
    {"wrong_port", "md5_aes", "MD5", "AES128", false, "Summary: nothing answers at 127.0.0.1 port ", false, "", "",
     nullptr, nullptr, nullptr, true},
    {"unknown_user", "md5_aes", "MD5", "AES128", false, "Wrong: the user \"nobody\" (unknown to the device)", false,
     "", "", nullptr, nullptr, "nobody"},
    {"wrong_auth_pass_phrase", "md5_aes", "MD5", "AES128", false,
     "Wrong: authentication (MD5). Change: Check the authentication pass phrase and protocol.", false, "", "",
     "not-the-pass-phrase"},
    {"wrong_auth_protocol", "md5_aes", "SHA1", "AES128", false,
     "Wrong: authentication (SHA1). Change: Check the authentication pass phrase and protocol."},
    {"wrong_auth_protocol_tried", "md5_aes", "SHA1", "AES128", true,
     "Wrong: the authentication protocol (SHA1). Change: Set the authentication protocol to MD5."},
    {"wrong_priv_pass_phrase", "sha_des", "SHA1", "DES", false,
     "Wrong: privacy (DES). Change: Check the privacy pass phrase and protocol", false, "", "", nullptr,
     "not-the-pass-phrase"},
    {"wrong_aes_extension", "md5_aes192", "MD5", "AES192", true,
     "Wrong: the privacy protocol (AES192). Change: Set the privacy protocol to AES192B."},
    {"wrong_aes_extension_other_way", "sha_aes256c", "SHA1", "AES256B", true,
     "Wrong: the privacy protocol (AES256B). Change: Set the privacy protocol to AES256."},
    {"wrong_aes_extension_pysnmp", "py_md5_aes192", "MD5", "AES192", true,
     "Wrong: the privacy protocol (AES192). Change: Set the privacy protocol to AES192B."},
    {"auth_only_user_with_privacy", "sha", "SHA1", "AES128", false,
     "Wrong: the security level (the user has no privacy). Change: Choose privacy None"},
    {"unknown_context", "md5_aes", "MD5", "AES128", false, "Wrong: the context \"nosuch\".", false, "", "nosuch"},
    {"view_hides_the_oid", "md5_aes", "MD5", "AES128", false, "Wrong: access. Change: Check the VACM view", false,
     "1.3.6.1.2.1.4.1.0"},
};

// The row's name becomes part of the test's name, so it must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, CheckRows, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

// Retries stay at the device's default, which the datagram count in the first test below relies
// on.
v3check::CheckRequest silent_request(int port, const std::string& timeout) {
  v3check::CheckRequest r;
  r.device.version = snmp::version3;
  r.device.address = "127.0.0.1";
  r.device.port = std::to_string(port);
  r.device.timeout = timeout;
  r.device.user_name = "md5";
  r.device.auth_protocol = "MD5";
  r.device.auth_password = "auth-pass-md5";
  r.device.priv_protocol = "None";
  r.cancel = snmp::Cancel::make();
  return r;
}

TEST(CheckSilentAgent, EndsAfterItsOneProbeAndSaysNothingAnswers) {
  testsupport::SilentPeer peer;
  const v3check::CheckRequest r = silent_request(peer.port(), "1");
  const auto start = std::chrono::steady_clock::now();
  const v3check::CheckResult result = v3check::check(r, nullptr);
  const auto took = std::chrono::steady_clock::now() - start;
  // The discovery probe and its one resend, nothing after it.
  EXPECT_EQ(peer.datagrams(), 2);
  // Two waits of one second each, plus 1.5 seconds of slack: 3.5 in all. Another probe with its
  // resend would bring it to about 4 and fail here.
  EXPECT_LT(took, std::chrono::seconds(2) + std::chrono::milliseconds(1500));
  EXPECT_FALSE(result.passed());
  // Asserted, not just expected, because the next lines read steps[0].
  ASSERT_EQ(result.steps.size(), 1u);
  EXPECT_EQ(result.steps[0].mark, v3check::Mark::fail);
  EXPECT_NE(text_of(result).find("[FAIL] Reachability: Nothing answered at 127.0.0.1 port " +
                                 std::to_string(peer.port()) + ": an SNMPv3 discovery probe, sent 2 times"),
            std::string::npos)
      << text_of(result);
  EXPECT_NE(summary_of(result).find("nothing answers at 127.0.0.1 port"), std::string::npos);
}

TEST(CheckSilentAgent, StopEndsItAtOnce) {
  testsupport::SilentPeer peer;
  const v3check::CheckRequest r = silent_request(peer.port(), "60");
  // The async policy forces a thread of its own; a deferred call would not start before get(), and
  // no datagram would arrive. The lambda holds r by reference, which is sound even if an assertion
  // returns early: the future is destroyed before r and peer, and its destructor waits for the
  // check to end.
  auto running = std::async(std::launch::async, [&r] { return v3check::check(r, nullptr); });
  ASSERT_TRUE(peer.wait_datagrams(1, std::chrono::seconds(10)));
  // Triggered only once the probe has arrived, so the stop meets a check already under way and not
  // one yet to start.
  r.cancel->trigger();
  // Far sooner than the minute its probe would wait.
  ASSERT_EQ(running.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  const v3check::CheckResult result = running.get();
  EXPECT_TRUE(result.stopped);
  EXPECT_FALSE(result.passed());
  EXPECT_NE(summary_of(result).find("stopped"), std::string::npos);
}

}  // namespace
