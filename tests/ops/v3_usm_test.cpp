// The SNMPv3 security set-up: protocol name tables, security level, the v3MP
// of one run, and how a worker ends when the set-up cannot be made or the
// device does not answer.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "frame.h"
#include "ops/v3/usm_setup.h"
#include "ops/v3/workers.h"
#include "agents.h"
#include "v3_capture.h"

namespace {

// One row: the two names as typed, then the numbers and the level they must give.
struct NameCase {
  const char* auth;
  const char* priv;
  int auth_number;
  int priv_number;
  int level;
};

// The level follows from comparing the names with "None", not from the numbers found. "sha1" with
// "DES" selects no authentication protocol (1), yet the level is 3 because neither text is "None".
// "None" with "DES" keeps privacy number 2 while the level drops to 1. Case and trailing spaces
// count.
TEST(V3Usm, NamesGiveProtocolNumbersAndTheSecurityLevel) {
  const NameCase cases[] = {
      {"MD5", "None", 2, 1, 2},
      {"SHA1", "None", 3, 1, 2},
      {"SHA1", "DES", 3, 2, 3},
      {"MD5", "3DES", 2, 3, 3},
      {"SHA1", "AES128", 3, 22, 3},  // the key-extended module, not plain AES (4)
      {"MD5", "AES192", 2, 23, 3},
      {"MD5", "AES256", 2, 24, 3},
      {"SHA1", "IDEA", 3, 9, 3},
      {"HMAC128SHA224", "None", 4, 1, 2},
      {"HMAC192SHA256", "AES128", 5, 22, 3},
      {"HMAC256SHA384", "DES", 6, 2, 3},
      {"HMAC384SHA512", "AES256", 7, 24, 3},
      {"None", "DES", 1, 2, 1},  // "None" as authentication wins over any privacy
      {"None", "None", 1, 1, 1},
      // Unknown names select no protocol and leave the level alone.
      {"sha1", "DES", 1, 2, 3},
      {"SHA1 ", "None", 1, 1, 2},
      {"", "None", 1, 1, 2},
      {"MD5", "aes128", 2, 1, 3},
      {"MD5", "AES", 2, 1, 3},
      {"MD5", "", 2, 1, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.auth) + " / " + c.priv);
    // User and passwords are the same in every row, so a difference in the result can come only
    // from the two names.
    const ops::UsmParams p = ops::derive_usm_params(c.auth, "user", "auth-pass", c.priv, "priv-pass");
    EXPECT_EQ(p.auth_protocol, c.auth_number);
    EXPECT_EQ(p.priv_protocol, c.priv_number);
    EXPECT_EQ(p.security_level, c.level);
  }
}

TEST(V3Usm, TextsAreTakenUpToTheirFirstZeroByte) {
  // The lengths are given explicitly, 5 and 6 with the zero byte counted, because a std::string
  // made from the bare literal would already end at that byte and the test would prove nothing.
  const ops::UsmParams p = ops::derive_usm_params("MD5", std::string("us\0er", 5), std::string("pass\0x", 6),
                                                  "DES", "");
  EXPECT_EQ(p.user_name, snmp::OctetStr("us"));
  EXPECT_EQ(p.auth_password, snmp::OctetStr("pass"));
  EXPECT_EQ(p.priv_password.len(), 0u);
}

TEST(V3Usm, EachRunCreatesAndReleasesItsOwnV3mp) {
  const ops::UsmParams p = ops::derive_usm_params("SHA1", "user", "auth-pass", "AES128", "priv-pass");
  // The second round shows that a v3MP can be made again after the first was released. release_usm
  // is handed the ownership, so mp is not used afterwards.
  for (int run = 0; run < 2; ++run) {
    testing::internal::CaptureStdout();
    std::unique_ptr<snmp::v3MP> mp = ops::setup_usm(p);
    // The capture is ended before the ASSERT below, which may leave the test; stdout would
    // otherwise stay captured for the tests that follow.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    ASSERT_NE(mp, nullptr) << "run " << run;
    ops::release_usm(std::move(mp));
  }
}

// Runs side by side each hold a v3MP of their own; none waits for another.
TEST(V3Usm, RunsSideBySideEachHaveTheirOwnV3mp) {
  const auto p = ops::derive_usm_params("MD5", "u", "auth-pass", "None", "");
  testing::internal::CaptureStdout();
  std::unique_ptr<snmp::v3MP> first = ops::setup_usm(p);
  // Made while the first is still held. Releasing first before this line would turn the test into
  // the one-after-another case above.
  std::unique_ptr<snmp::v3MP> second = ops::setup_usm(p);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(first.get(), second.get());
  ops::release_usm(std::move(first));
  ops::release_usm(std::move(second));
}

TEST(V3Usm, PortAndTimeOutTextsWithoutANumberEndTheRunAsForSnmpv2c) {
  struct Case {
    const char* port;
    const char* timeout;
  };
  // Two bad ports, then three bad timeouts, each paired with a good value so that one text alone
  // is at fault. 99999999999 does not fit in 32 bits, and 3000000 seconds are 3000000000 ms, more
  // than a signed 32-bit number holds.
  const Case cases[] = {{"x161", "1"}, {"99999999999", "1"}, {"161", "soon"}, {"161", "-1"}, {"161", "3000000"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.port) + " / " + c.timeout);
    std::u16string expected;
    // The expected text comes from the conversion function itself, so the worker is held to the
    // same message without repeating its wording here. The ASSERT makes sure the pair really is
    // refused.
    ASSERT_FALSE(ops::convert_numbers(c.port, c.timeout, expected));
    testing::internal::CaptureStdout();
    const auto run = opstest::run_v3(&ops::run_get_v3, c.port, "1.3.6.1.2.1.1.1.0",
                                     {"SHA1", "u", "auth-pass", "DES", "priv-pass"}, 0, c.timeout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    // The refusal is the only block: no header comes before it, and the run still finishes exactly
    // once.
    ASSERT_EQ(run.blocks.size(), 1u);
    EXPECT_EQ(run.blocks[0], expected);
    EXPECT_EQ(run.finish_calls, 1);
  }
  // No v3MP was left behind.
  std::unique_ptr<snmp::v3MP> mp = ops::setup_usm(ops::derive_usm_params("MD5", "u", "p", "None", ""));
  EXPECT_NE(mp, nullptr);
}

TEST(V3Usm, ADeviceThatDoesNotAnswerGivesEachOperationsErrorLine) {
  const testsupport::SilentPeer device;
  const std::string port = std::to_string(device.port());
  const std::string timed_out = "SNMP++: SNMP request timed out";
  // Each case lists the exact blocks, so it also fixes how the text is divided: the first three
  // operations give header and error in one block, the walk in two. The code (-5) follows the
  // error for Get and GetNext only.
  const std::vector<std::tuple<const char*, ops::V3Worker, std::vector<std::string>>> cases = {
      {"Get", &ops::run_get_v3,
       {"SNMP++ Get to 127.0.0.1 SNMPV3 Retries=1 Timeout=1000ms\nSNMP++ Get Error, " + timed_out + " (-5)\n"}},
      {"GetNext", &ops::run_get_next_v3,
       {"SNMP++ GetNext to 127.0.0.1 SNMPV3 Retries=1 Timeout=1000ms\nSNMP++ GetNext Error, " + timed_out +
        " (-5)\n"}},
      {"GetBulk", &ops::run_get_bulk_v3,
       {"SNMP++ GetBulk to 127.0.0.1 SNMPV3 Retries=1 Timeout=1000ms Non Reptrs=0 Max Reps=10\n"
        " Community=*******\nSNMP++ GetBulk Error, " + timed_out + "\n"}},
      // The walk: header, then the error in a cycle text of its own, no totals.
      {"Walk", &ops::run_walk_v3,
       {"SNMP++ snmpWalk to 127.0.0.1 SNMPV3 Retries=1 Timeout=1000ms\n\n"
        "securityName= u, securityLevel= 2, securityModel= 3\n",
        "SNMP++ snmpWalk Error, " + timed_out + "\n"}},
  };
  for (const auto& [name, worker, blocks] : cases) {
    SCOPED_TRACE(name);
    // "MD5" with "None" is what gives securityLevel= 2 in the walk's header. The stars in the
    // GetBulk header are the default masked text of run_v3.
    const auto run = opstest::run_v3(worker, port, "1.3.6.1.2.1.1", {"MD5", "u", "auth-pass", "None", ""});
    EXPECT_EQ(run.texts(), blocks);
    EXPECT_EQ(run.finish_calls, 1);
    // Finishing must be the last thing a worker reports, on the error path as well.
    EXPECT_FALSE(run.call_after_finish);
  }
}

}  // namespace
