// The SNMPv3 workers started by run control, as the window starts them:
// runs in a row, a context typed in the window, and Stop pressed while a
// request is outstanding.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "agents.h"
#include "recording_window.h"
#include "run/controls.h"
#include "run/run_control.h"

namespace {

using testsupport::narrow;
using testsupport::RecordingWindow;
using testsupport::widen;

// A UDP relay on 127.0.0.1 between the worker and the agent that can keep one
// request back until the test lets it go: the request is then outstanding for
// as long as the test likes.
class HoldingRelay {
 public:
  // Two sockets split the path: the worker sends to front_, and back_ is connected to the agent,
  // so it can use plain send and recv and takes datagrams from the agent alone.
  explicit HoldingRelay(int agent_port) {
    front_ = bound_socket(0);
    back_ = bound_socket(0);
    sockaddr_in agent = loopback(agent_port);
    if (::connect(back_, reinterpret_cast<sockaddr*>(&agent), sizeof agent) != 0)
      throw std::runtime_error("relay: connect");
    // The front socket was bound to port 0, which lets the kernel choose a free port, so the real
    // number has to be read back before port() can give it out.
    sockaddr_in self{};
    socklen_t len = sizeof self;
    ::getsockname(front_, reinterpret_cast<sockaddr*>(&self), &len);
    port_ = ntohs(self.sin_port);
    // Started last: the loop uses both sockets and also members declared after thread_, such as
    // mutex_ and kept_. All of them are constructed by the time the constructor's body runs.
    thread_ = std::thread([this] { loop(); });
  }
  // The thread is joined before the sockets are closed, since the loop still polls them until it
  // sees done_. With no traffic that takes one poll timeout, about 20 ms.
  ~HoldingRelay() {
    done_ = true;
    thread_.join();
    ::close(front_);
    ::close(back_);
  }

  int port() const { return port_; }
  // The next datagram from the worker is kept back.
  void hold_next() {
    // Good for one datagram: the loop clears hold_ as soon as it has kept one, so later requests
    // pass unless this is called again.
    std::lock_guard lock(mutex_);
    hold_ = true;
  }
  // Returns false when the time runs out with nothing kept. The condition is checked under the
  // lock before any waiting, so a datagram that was kept before this call counts too.
  bool wait_held(std::chrono::seconds timeout) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [this] { return !kept_.empty(); });
  }
  // Sets a flag and sends nothing itself; the relay thread forwards the kept datagram at the start
  // of its next turn. If nothing is kept yet, the flag stays set and lets the next kept datagram
  // go.
  void release() {
    std::lock_guard lock(mutex_);
    release_ = true;
  }

 private:
  static sockaddr_in loopback(int port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
  }
  static int bound_socket(int port) {
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a = loopback(port);
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0)
      throw std::runtime_error("relay: bind");
    return fd;
  }

  // One thread serves both directions. Requests can be held on their way to the agent, while
  // answers from the agent are passed on at once.
  void loop() {
    std::vector<char> buf(65536);
    sockaddr_in worker{};
    bool worker_known = false;
    while (!done_) {
      {
        // Checked on every turn before polling, so a release needs no new traffic to take effect.
        // Sending, clearing kept_ and resetting release_ happen under one lock, so the request
        // goes out once.
        std::lock_guard lock(mutex_);
        if (release_ && !kept_.empty()) {
          (void)::send(back_, kept_.data(), kept_.size(), 0);
          kept_.clear();
          release_ = false;
        }
      }
      pollfd fds[2] = {{front_, POLLIN, 0}, {back_, POLLIN, 0}};
      // The 20 ms limit bounds how long done_ and release_ can go unnoticed on quiet sockets. A
      // timeout and a failed poll both lead back to the loop's condition.
      if (::poll(fds, 2, 20) <= 0) continue;
      if (fds[0].revents & POLLIN) {
        // recvfrom overwrites len with the size of the address it stored, so it is set afresh for
        // each datagram. The stored address is where the agent's answers go.
        socklen_t len = sizeof worker;
        const ssize_t n = ::recvfrom(front_, buf.data(), buf.size(), 0, reinterpret_cast<sockaddr*>(&worker), &len);
        if (n <= 0) continue;
        worker_known = true;
        std::lock_guard lock(mutex_);
        if (hold_) {
          hold_ = false;
          // Copied out because buf is used again for the next datagram in either direction.
          kept_.assign(buf.data(), buf.data() + n);
          changed_.notify_all();
        } else {
          (void)::send(back_, buf.data(), static_cast<std::size_t>(n), 0);
        }
      }
      if (fds[1].revents & POLLIN) {
        const ssize_t n = ::recv(back_, buf.data(), buf.size(), 0);
        // Without a first datagram from the worker there is no address to answer to, so anything
        // that comes from the agent before it is dropped.
        if (n > 0 && worker_known)
          (void)::sendto(front_, buf.data(), static_cast<std::size_t>(n), 0, reinterpret_cast<sockaddr*>(&worker),
                         sizeof worker);
      }
    }
  }

  int front_ = -1;
  int back_ = -1;
  int port_ = 0;
  // Atomic because the loop reads it without taking mutex_; hold_, release_ and kept_ are plain
  // members and are touched only under that lock.
  std::atomic<bool> done_{false};
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool hold_ = false;
  bool release_ = false;
  std::vector<char> kept_;
};

// The agent is shared by the whole suite and started once, while each test gets a window of its
// own.
class V3RunControl : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    testsupport::SnmpdOptions options;
    options.limited_view = true;
    agent_ = std::make_unique<testsupport::SnmpdAgent>(options);
  }
  static void TearDownTestSuite() { agent_.reset(); }

  void SetUp() override {
    window_.control().clear_stop_requested();
  }
  void TearDown() override {
    // A hook set by a test captures that test's local variables by reference, and those are gone
    // once its body has returned.
    window_.set_hop_hook(nullptr);
  }

  // A complete SNMPv3 form for one of snmpd's users.
  void set_v3_form(const std::u16string& request_type, const std::string& user, const std::u16string& auth,
                   const std::u16string& priv, int port) {
    const auto& u = testsupport::snmpd_user(user);
    // Comes first because it fills in a v2c form; the lines below then write the v3 version,
    // community and security fields over it.
    window_.set_v2c_form(request_type, widen(std::to_string(port)));
    window_.set_text(run::kVersion, u"v3");
    window_.set_text(run::kCommunity, u"");
    window_.set_text(run::kAuthProtocol, auth);
    window_.set_text(run::kAuthUser, widen(u.name));
    window_.set_text(run::kAuthPassword, widen(u.auth_pass));
    window_.set_text(run::kPrivProtocol, priv);
    window_.set_text(run::kPrivPassword, widen(u.priv_pass));
  }

  // Starts a run and blocks until the window is idle, so the lines returned are those of a
  // finished run. The checks are EXPECT and not ASSERT because an ASSERT cannot be used in a
  // function that returns a value.
  std::vector<std::string> run_to_end() {
    window_.control().start_run();
    EXPECT_TRUE(window_.wait_idle()) << "the run did not end";
    EXPECT_TRUE(window_.visible(run::kStart));
    return narrow(window_.control().all_lines());
  }

  static std::unique_ptr<testsupport::SnmpdAgent> agent_;
  RecordingWindow window_;
};
std::unique_ptr<testsupport::SnmpdAgent> V3RunControl::agent_;

TEST_F(V3RunControl, RunsInARowEachMakeTheirOwnSecuritySetUp) {
  const std::string sys_descr = "Oid = 1.3.6.1.2.1.1.1.0  Value = " + std::string(testsupport::SnmpdAgent::kSysDescr);
  struct Step {
    const char* name;
    bool v3;
    const char16_t* request_type;
    const char16_t* context;
    // Compared with the start of the output only; lines after these are not checked, apart from
    // the last line of the Walk.
    std::vector<std::string> first_lines;
  };
  const Step steps[] = {
      {"v3 Get", true, u"Get", u"",
       {"SNMP++ Get to 127.0.0.1 SNMPV3 Retries=1 Timeout=1000ms", "VB nr: 0", sys_descr, "Syntax = 4"}},
      {"v3 Get again", true, u"Get", u"",
       {"SNMP++ Get to 127.0.0.1 SNMPV3 Retries=1 Timeout=1000ms", "VB nr: 0", sys_descr, "Syntax = 4"}},
      {"v2c Get between", false, u"Get", u"",
       {"SNMP++ Get to 127.0.0.1 SNMPV2 Retries=1 Timeout=1000ms", "Community=p*******", "VB nr: 0", sys_descr}},
      {"v3 GetNext", true, u"GetNext", u"",
       {"SNMP++ GetNext to 127.0.0.1 SNMPV3 Retries=1 Timeout=1000ms",
        "Oid = 1.3.6.1.2.1.1.2.0  Value = 1.3.6.1.4.1.8072.3.2.10"}},
      // A context typed in the window is sent as the contextName: this agent
      // has no such context and does not answer. The GetBulk header shows the
      // context's first character in place of the community's.
      {"v3 GetBulk with a context the agent does not have", true, u"GetBulk", u"ctx",
       {"SNMP++ GetBulk to 127.0.0.1 SNMPV3 Retries=1 Timeout=1000ms Non Reptrs=0 Max Reps=10",
        "Community=c*******", "SNMP++ GetBulk Error, SNMP++: SNMP request timed out"}},
      {"v3 Walk", true, u"Walk", u"",
       {"SNMP++ snmpWalk to 127.0.0.1 SNMPV3 Retries=1 Timeout=1000ms",
        "securityName= sha_aes192c, securityLevel= 3, securityModel= 3",
        "Oid = 1.3.6.1.2.1.1.2.0  Value = 1.3.6.1.4.1.8072.3.2.10"}},
  };
  // The steps share one window on purpose: a set-up left over from one run would show in the next,
  // also across the change from v3 to v2c and back.
  for (const auto& s : steps) {
    SCOPED_TRACE(s.name);
    if (s.v3) {
      set_v3_form(s.request_type, "sha_aes192c", u"SHA1", u"AES192", agent_->port());
    } else {
      window_.set_v2c_form(s.request_type, widen(std::to_string(agent_->port())));
    }
    // Set in every step because the window is shared, so the context of the GetBulk step does not
    // stay for the Walk after it.
    window_.set_text(run::kContext, s.context);
    testing::internal::CaptureStdout();
    const auto lines = run_to_end();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "a v3MP outlived its run";
    // Must stop the test here when there are too few lines, since the range built below would
    // otherwise run past the end of lines.
    ASSERT_GE(lines.size(), s.first_lines.size());
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + s.first_lines.size()), s.first_lines);
    if (std::u16string(s.request_type) == u"Walk") {
      EXPECT_EQ(lines.back().rfind("Total # of Objects  = ", 0), 0u);
    }
  }
}

TEST_F(V3RunControl, StopWhileARequestIsOutstandingEndsItsWaitAtOnce) {
  // The worker is given the relay's port instead of the agent's, so each of its requests passes
  // through the loop above.
  HoldingRelay relay(agent_->port());
  set_v3_form(u"Walk", "md5_aes256c", u"MD5", u"AES256", relay.port());
  window_.set_text(run::kTimeout, u"30");  // no resend while the request is held
  window_.set_text(run::kOid, u"1.3.6.1.2.1.1");
  // When the first answer's lines are handed over, keep the next request back.
  std::atomic<bool> armed{false};
  window_.set_hop_hook([&] {
    // The walk's header takes two lines, so a third line means that the first answer has been
    // handed over. armed keeps the hook from holding a second request later on.
    if (!armed && window_.control().all_lines().size() > 2) {
      armed = true;
      relay.hold_next();
    }
  });

  window_.control().start_run();
  // Stop is pressed only after the relay has the request in hand; otherwise it could fall between
  // two requests and the test would not cover the wait.
  ASSERT_TRUE(relay.wait_held(std::chrono::seconds(60))) << "the second request never came";
  window_.control().request_stop();
  // The walk ends without its answer: the relay still holds the request.
  ASSERT_TRUE(window_.wait_idle()) << "the run did not end";
  // Let go only after the run has ended, so an answer from the agent cannot be what ended the
  // wait.
  relay.release();

  const auto lines = narrow(window_.control().all_lines());
  ASSERT_EQ(lines.size(), 2u + 10u);  // header and the first answer; a stopped walk adds no line
  EXPECT_EQ(lines[1], "securityName= md5_aes256c, securityLevel= 3, securityModel= 3");
  // rfind with position 0 matches only at the start of the text. The last line is therefore still
  // a binding, not an error or a total.
  EXPECT_EQ(lines.back().rfind("Oid = ", 0), 0u) << lines.back();
  // The stop request does not outlast the run it ended.
  EXPECT_FALSE(window_.control().stop_requested());
  EXPECT_TRUE(window_.visible(run::kStart));
  EXPECT_FALSE(window_.visible(run::kStop));
}

}  // namespace
