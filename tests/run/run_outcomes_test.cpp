// What a run's end says, against snmpd: a Walk that ends at its subtree
// (Subtree only), and the plain-words reason of a failed SNMPv3 run.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "agents.h"
#include "ops/v3/failure.h"
#include "recording_window.h"
#include "run/controls.h"
#include "run/run_control.h"

namespace {

using testsupport::narrow;
using testsupport::widen;

// Runs whole requests through a recording window against one snmpd shared by the suite, then
// checks the result lines and the failure reasons the window received. A test fills the form,
// run_to_end starts the run and waits for it, and the returned lines are compared. Form fields
// keep their values between runs in the same test, so the order of cases and of setter calls
// matters. The last test needs no agent: it asks for the failure sentences directly.
class RunOutcomes : public ::testing::Test {
 protected:
  // Starts the agent once for the suite. SetUp reads its port for the form, so it has to exist
  // before the first test.
  static void SetUpTestSuite() {
    testsupport::SnmpdOptions options;
    options.limited_view = true;
    agent_ = std::make_unique<testsupport::SnmpdAgent>(options);
  }
  static void TearDownTestSuite() { agent_.reset(); }
  // GoogleTest builds a new fixture, and so a new window_, for each test; only the agent carries
  // over. Tests start from a v2c Walk and change just the fields they need.
  void SetUp() override {
    window_.control().clear_stop_requested();
    window_.set_v2c_form(u"Walk", widen(std::to_string(agent_->port())));
    window_.set_text(run::kTimeout, u"5");  // a busy machine may answer late
  }
  void TearDown() override {}

  // Replaces the version and the security fields only; port, request type, OID and time-out stay
  // as they were, so call it after set_v2c_form. auth and priv have the same type and stand side
  // by side: swapping them still compiles.
  void use_v3(const std::string& user, const std::string& auth_pass, const std::u16string& auth,
              const std::u16string& priv, const std::string& priv_pass) {
    window_.set_text(run::kVersion, u"v3");
    window_.set_text(run::kAuthUser, widen(user));
    window_.set_text(run::kAuthPassword, widen(auth_pass));
    window_.set_text(run::kAuthProtocol, auth);
    window_.set_text(run::kPrivProtocol, priv);
    window_.set_text(run::kPrivPassword, widen(priv_pass));
  }

  // The run goes on after start_run returns, so the lines are read only once wait_idle is back.
  // EXPECT is used because ASSERT cannot return from a function with a result; if the wait fails,
  // the lines shown so far are returned.
  std::vector<std::string> run_to_end(bool subtree_only = false) {
    run::RunOptions options;
    options.subtree_only = subtree_only;
    window_.control().start_run(options);
    EXPECT_TRUE(window_.wait_idle()) << "the run did not end";
    return narrow(window_.control().all_lines());
  }

  // Static because the suite hooks are static and the agent outlives the single fixtures.
  static std::unique_ptr<testsupport::SnmpdAgent> agent_;
  testsupport::RecordingWindow window_;
};
std::unique_ptr<testsupport::SnmpdAgent> RunOutcomes::agent_;

// The OIDs of the binding lines.
std::vector<std::string> oids_of(const std::vector<std::string>& lines) {
  std::vector<std::string> oids;
  for (const std::string& line : lines) {
    if (line.rfind("Oid = ", 0) != 0) continue;
    oids.push_back(line.substr(6, line.find(' ', 6) - 6));
  }
  return oids;
}

TEST_F(RunOutcomes, SubtreeOnlyEndsTheWalkAtTheSubtreesEnd) {
  struct Case {
    const char* oid;
    bool v3;
  };
  // The v3 case has to stay last: use_v3 is not undone between cases, so a v2c case after it would
  // run as v3.
  for (const Case c : {Case{"1.3.6.1.2.1.1", false}, Case{"1.3.6.1.2.1.2.2.1.2", false}, Case{"1.3.6.1.2.1.1", true}}) {
    SCOPED_TRACE(std::string(c.oid) + (c.v3 ? " v3" : " v2c"));
    if (c.v3) use_v3("sha_aes", testsupport::snmpd_user("sha_aes").auth_pass, u"SHA1", u"AES128",
                     testsupport::snmpd_user("sha_aes").priv_pass);
    window_.set_text(run::kOid, widen(c.oid));
    const auto lines = run_to_end(true);
    // The same objects net-snmp's walk of the subtree finds, and nothing past them.
    const auto expected = testsupport::snmpbulkwalk_oids(
        {"-v2c", "-c", "public", "-Cr10", agent_->address(), c.oid});
    // With an empty reference list, a walk that showed no bindings would pass the comparison
    // below.
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(oids_of(lines), expected);
    // n is unsigned: with fewer than 3 lines, n - 3 would wrap round to a huge index.
    ASSERT_GE(lines.size(), 3u);
    const std::size_t n = lines.size();
    EXPECT_EQ(lines[n - 3], "End of Subtree Reached");
    // Only the label is compared, as the number of requests depends on how the agent fills its
    // answers.
    EXPECT_EQ(lines[n - 2].rfind("Total # of Requests = ", 0), 0u);
    EXPECT_EQ(lines[n - 1], "Total # of Objects  = " + std::to_string(expected.size()));
  }
}

TEST_F(RunOutcomes, WithoutSubtreeOnlyTheWalkGoesOnPastIt) {
  window_.set_text(run::kOid, u"1.3.6.1.2.1.1");
  const auto oids = oids_of(run_to_end(false));
  // One OID under the next group proves that the walk left the starting subtree. The closing dot
  // in the prefix keeps out siblings such as 1.3.6.1.2.1.20.
  EXPECT_TRUE(std::any_of(oids.begin(), oids.end(), [](const std::string& o) { return o.rfind("1.3.6.1.2.1.2.", 0) == 0; }));
  EXPECT_EQ(window_.control().all_lines().back().substr(0, 20), u"Total # of Objects  ");
  EXPECT_EQ(narrow(window_.control().all_lines())[window_.control().all_lines().size() - 3], "End of MIB Reached");
}

// A leaf instance has no subtree: the walk ends with its first answer, and shows none.
TEST_F(RunOutcomes, SubtreeOnlyWalkOfAnInstanceShowsNothing) {
  window_.set_text(run::kOid, u"1.3.6.1.2.1.1.5.0");
  const auto lines = run_to_end(true);
  // Two header lines and three closing lines, with no binding line between them.
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[2], "End of Subtree Reached");
  // The first answer already lies past the instance, so one request settles it.
  EXPECT_EQ(lines[3], "Total # of Requests = 1");
  EXPECT_EQ(lines[4], "Total # of Objects  = 0");
}

TEST_F(RunOutcomes, AFailedV3RunSaysWhyInPlainWords) {
  const auto& sha = testsupport::snmpd_user("sha");
  const auto& sha_aes = testsupport::snmpd_user("sha_aes");
  testsupport::SilentPeer silent;
  struct Case {
    const char* name;
    const char16_t* request_type;
    std::string user, auth_pass;
    std::u16string priv;
    std::string priv_pass;
    bool silent;         // the device never answers
    const char* reason;  // the start of the sentence; nullptr: none
    // An answer may be late on a busy machine. An unauthenticated report is
    // held until the time-out, in case the answer still comes: those cases
    // take a short one (the report itself comes at once).
    const char16_t* timeout = u"5";
  };
  // The cases cover an error report, a request the agent drops, a peer that stays silent, and
  // success. A null reason stands for both success and silence without privacy, where the privacy
  // hint would not apply. Rows that leave out the last value keep the 5 second time-out.
  const Case cases[] = {
      {"unknown user", u"Get", "nobody", "whatever-pass", u"None", "", false, "Unknown user name: ", u"1"},
      {"wrong auth pass phrase", u"Get", sha.name, "wrong-auth-pass", u"None", "", false, "Wrong digest: ", u"1"},
      {"wrong auth pass phrase, walking", u"Walk", sha.name, "wrong-auth-pass", u"None", "", false, "Wrong digest: ",
       u"1"},
      {"privacy the user lacks", u"GetNext", sha.name, sha.auth_pass, u"AES128", "some-priv-pass", false,
       "Unsupported security level: ", u"1"},
      // snmpd drops what it cannot decrypt: the hint is all there is to say.
      {"wrong privacy pass phrase", u"Get", sha_aes.name, sha_aes.auth_pass, u"AES128", "wrong-priv-pass", false,
       "No answer. With privacy on, a wrong privacy pass phrase", u"1"},
      {"no answer with privacy, walking", u"Walk", sha_aes.name, sha_aes.auth_pass, u"AES128", sha_aes.priv_pass, true,
       "No answer. With privacy on, a wrong privacy pass phrase"},
      {"no answer without privacy", u"Get", sha.name, sha.auth_pass, u"None", "", true, nullptr},
      {"all right", u"Get", sha_aes.name, sha_aes.auth_pass, u"AES128", sha_aes.priv_pass, false, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Resets the form for each case before use_v3 turns it into a v3 one, since all cases share
    // one window.
    window_.set_v2c_form(c.request_type, widen(std::to_string(c.silent ? silent.port() : agent_->port())));
    window_.set_text(run::kTimeout, c.silent ? u"1" : c.timeout);
    window_.set_text(run::kOid, u"1.3.6.1.2.1.1.5.0");
    use_v3(c.user, c.auth_pass, u"SHA1", c.priv, c.priv_pass);
    // Reasons pile up in the window over the cases, so each case counts from what was there before
    // its run.
    const std::size_t before = window_.failure_reasons().size();
    const auto lines = run_to_end();
    const auto reasons = window_.failure_reasons();
    if (c.reason == nullptr) {
      EXPECT_EQ(reasons.size(), before);
      // The checks below would hand the null reason to rfind and find.
      continue;
    }
    // Exactly one reason per failed run, walks included. Being an ASSERT, it also keeps back()
    // from being called on an empty list.
    ASSERT_EQ(reasons.size(), before + 1);
    EXPECT_EQ(narrow(reasons.back()).rfind(c.reason, 0), 0u) << narrow(reasons.back());
    // The lines stay as they are: the sentence is not among them.
    for (const std::string& line : lines) EXPECT_EQ(line.find(c.reason), std::string::npos) << line;
  }
}

TEST(V3FailureSentence, EachCounterHasItsOwnAndAnUnknownOneIsNamed) {
  // The first seven are the standard USM and context counters that a report carries. The last OID
  // matches none of them, so the sentence has to quote the OID itself.
  const struct {
    const char* oid;
    const char* starts;
  } cases[] = {
      {"1.3.6.1.6.3.15.1.1.1.0", "Unsupported security level: "}, {"1.3.6.1.6.3.15.1.1.2.0", "Not in time window: "},
      {"1.3.6.1.6.3.15.1.1.3.0", "Unknown user name: "},          {"1.3.6.1.6.3.15.1.1.4.0", "Unknown engine ID: "},
      {"1.3.6.1.6.3.15.1.1.5.0", "Wrong digest: "},               {"1.3.6.1.6.3.15.1.1.6.0", "Decryption error: "},
      {"1.3.6.1.6.3.12.1.5.0", "Unknown context: "},
      {"1.3.6.1.4.1.99999.7.0", "The device answered with a report (1.3.6.1.4.1.99999.7.0): SNMP: Unknown Error Status"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.oid);
    EXPECT_EQ(narrow(ops::v3_failure_sentence(snmp::Oid(c.oid))).rfind(c.starts, 0), 0u);
  }
  // No OID means that no report came; here the whole sentence is compared, not just its start.
  EXPECT_EQ(narrow(ops::v3_failure_sentence(std::nullopt)),
            "No answer. With privacy on, a wrong privacy pass phrase (or protocol) looks like no answer to many "
            "agents.");
}

}  // namespace
