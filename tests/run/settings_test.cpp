// Reading, deriving and validating the settings of one run.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "recording_window.h"
#include "run/controls.h"
#include "mib/load.h"
#include "mib/store.h"
#include "run/oid_text.h"
#include "run/settings.h"

namespace {

using testsupport::narrow;
using testsupport::RecordingWindow;
using testsupport::widen;

// Checks how the text of the window's controls becomes the settings of a run, and which settings
// are refused, without sending anything. The validation tests start from a record that passes,
// change a few fields and compare the warnings shown with the expected ones, in order. Other tests
// cover reading the controls, the derived community texts, and the parsing of addresses, integers
// and OIDs. OID names are looked up in a store shared by the whole process, so tests that need
// names set it for their own length and put the old one back.
run::RequestSettings v2c_record() {
  run::RequestSettings s;
  s.address = u"127.0.0.1";
  s.port = u"161";
  s.version = u"v2c";
  s.community = u"public";
  s.timeout = u"1";
  s.request_type = u"Get";
  s.oid = u"1.3.6.1.2.1.1.1.0";
  s.auth_protocol = u"MD5";
  s.priv_protocol = u"None";
  // The record is built by hand, not by read_request_settings, so the derived fields are filled
  // here. The mask is made from the text sent, which must therefore be set first: "public" gives
  // "p*******".
  s.community_sent = run::community_sent(s.context, s.community);
  s.masked_community = run::masked_community(s.community_sent);
  return s;
}

// Takes address, port, time-out, request type, OID, MD5 and privacy None from the v2c record. The
// community is emptied because v3 validation must pass without one. The password has 9 characters,
// above the minimum of 8; there is no privacy password, so a case that turns privacy on must
// supply it.
run::RequestSettings v3_record() {
  run::RequestSettings s = v2c_record();
  s.version = u"v3";
  s.community = u"";
  s.community_sent = u"";
  s.masked_community = run::masked_community(u"");
  s.auth_user = u"admin";
  s.auth_password = u"authpass1";
  return s;
}

// change is a plain function pointer, so the lambdas in the tables cannot capture anything.
// warnings lists the expected boxes in the order shown; an empty list also means that validation
// must succeed.
struct ValidationCase {
  const char* name;
  void (*change)(run::RequestSettings&);
  std::vector<std::string> warnings;
};

// The flag picks both the starting record and the validator, so the two always match.
void check_validation(const ValidationCase& c, bool v2c) {
  SCOPED_TRACE(c.name);
  run::RequestSettings s = v2c ? v2c_record() : v3_record();
  c.change(s);
  // change may have edited the context or the community, so the text sent is derived again. With
  // context "ctx" and no community it becomes "ctx@", which is not empty and so passes the
  // community check.
  s.community_sent = run::community_sent(s.context, s.community);
  RecordingWindow window;
  const bool ok = v2c ? run::validate_v2c(s, run::warn_in(window)) : run::validate_v3(s, run::warn_in(window));
  // Compares wording, number and order, so an extra box fails as surely as a missing one.
  EXPECT_EQ(narrow(window.warnings()), c.warnings);
  EXPECT_EQ(ok, c.warnings.empty());
  // Validation shows its boxes and nothing else.
  for (const auto& entry : window.log()) EXPECT_EQ(entry.rfind("warn ", 0), 0u) << entry;
}

// Address, port, community and time-out form one group, the OID another. With a bad address, no
// port and no OID, the address ends its group, so the port goes unmentioned, yet the OID group
// still runs: two warnings. An empty OID is refused for Get, GetNext and GetBulk but accepted for
// Walk, while a mistyped one is refused for Walk as well.
TEST(ValidateV2c, GroupsRunInOrderAndEachStopsAtItsFirstFailure) {
  const ValidationCase cases[] = {
      {"all present", [](run::RequestSettings&) {}, {}},
      {"bad address, no port, Get without oid",
       [](run::RequestSettings& s) { s.address = u"10.0.0"; s.port = u""; s.oid = u""; },
       {"IP address is not valid!", "Missed OID value!"}},
      {"no port hides later address checks",
       [](run::RequestSettings& s) { s.port = u""; s.community = u""; s.timeout = u""; },
       {"Missed Port value!"}},
      {"no community", [](run::RequestSettings& s) { s.community = u""; }, {"Missed community string value!"}},
      {"context alone counts as community",
       [](run::RequestSettings& s) { s.community = u""; s.context = u"ctx"; }, {}},
      {"no timeout", [](run::RequestSettings& s) { s.timeout = u""; }, {"Missed time out value!"}},
      {"spaces are not empty", [](run::RequestSettings& s) { s.port = u" "; s.timeout = u"  "; }, {}},
      {"GetNext without oid", [](run::RequestSettings& s) { s.request_type = u"GetNext"; s.oid = u""; },
       {"Missed OID value!"}},
      {"GetBulk without oid", [](run::RequestSettings& s) { s.request_type = u"GetBulk"; s.oid = u""; },
       {"Missed OID value!"}},
      {"Walk without oid", [](run::RequestSettings& s) { s.request_type = u"Walk"; s.oid = u""; }, {}},
      {"v3 fields are not examined",
       [](run::RequestSettings& s) { s.auth_protocol = u""; s.auth_user = u""; s.priv_protocol = u"DES"; }, {}},
      {"mistyped OID after a bad address",
       [](run::RequestSettings& s) { s.address = u"10.0.0"; s.oid = u"1.3.6.1.2.1.x"; },
       {"IP address is not valid!", "OID value is not valid!"}},
      {"Walk refuses a mistyped OID too", [](run::RequestSettings& s) { s.request_type = u"Walk"; s.oid = u"1.3..6.1"; },
       {"OID value is not valid!"}},
      {"GetNext, arc over 2^32-1",
       [](run::RequestSettings& s) { s.request_type = u"GetNext"; s.oid = u"1.3.6.4294967296"; },
       {"OID value is not valid!"}},
      {"GetBulk, leading dot", [](run::RequestSettings& s) { s.request_type = u"GetBulk"; s.oid = u".1.3.6.1"; }, {}},
  };
  for (const auto& c : cases) check_validation(c, true);
}

// Four groups run here: address, OID, security and context. A failure ends only its own group, so
// a missing password and a context of 33 bytes give two warnings, while three empty security
// fields give just the one about the protocol. Pass phrase lengths are tested on both sides of the
// limit, 7 and 8.
TEST(ValidateV3, GroupsRunInOrderAndEachStopsAtItsFirstFailure) {
  const ValidationCase cases[] = {
      {"all present", [](run::RequestSettings&) {}, {}},
      {"three groups fail",
       [](run::RequestSettings& s) { s.address = u"10.0.0"; s.oid = u""; s.auth_user = u""; },
       {"IP address is not valid!", "Missed OID value!", "Missed Authentication Username value!"}},
      {"community is not examined", [](run::RequestSettings& s) { s.community = u""; s.context = u""; }, {}},
      {"no port", [](run::RequestSettings& s) { s.port = u""; s.timeout = u""; }, {"Missed Port value!"}},
      {"no timeout", [](run::RequestSettings& s) { s.timeout = u""; }, {"Missed time out value!"}},
      {"no auth protocol stops the security group",
       [](run::RequestSettings& s) { s.auth_protocol = u""; s.auth_user = u""; s.auth_password = u""; },
       {"Missed Authentication Protocol value!"}},
      {"no auth password", [](run::RequestSettings& s) { s.auth_password = u""; },
       {"Missed Authentication Password value!"}},
      {"privacy None needs no password", [](run::RequestSettings& s) { s.priv_protocol = u"None"; }, {}},
      // noAuthNoPriv sends no pass phrase: neither is asked for, whatever the privacy choice.
      {"authentication None needs no password",
       [](run::RequestSettings& s) { s.auth_protocol = u"None"; s.auth_password = u""; s.priv_protocol = u"DES"; },
       {}},
      {"authentication None still needs a user",
       [](run::RequestSettings& s) { s.auth_protocol = u"None"; s.auth_user = u""; s.auth_password = u""; },
       {"Missed Authentication Username value!"}},
      {"privacy DES needs a password", [](run::RequestSettings& s) { s.priv_protocol = u"DES"; },
       {"Missed Privacy Password value!"}},
      {"privacy with password",
       [](run::RequestSettings& s) { s.priv_protocol = u"AES128"; s.priv_password = u"priv-pass"; }, {}},
      // RFC 3414 asks for pass phrases of at least 8 characters, as net-snmp does.
      {"auth pass phrase of 7", [](run::RequestSettings& s) { s.auth_password = u"1234567"; },
       {"The authentication pass phrase has fewer than 8 characters (RFC 3414 asks for at least 8)!"}},
      {"auth pass phrase of 8", [](run::RequestSettings& s) { s.auth_password = u"12345678"; }, {}},
      {"priv pass phrase of 7",
       [](run::RequestSettings& s) { s.priv_protocol = u"AES128"; s.priv_password = u"1234567"; },
       {"The privacy pass phrase has fewer than 8 characters (RFC 3414 asks for at least 8)!"}},
      {"Walk without oid", [](run::RequestSettings& s) { s.request_type = u"Walk"; s.oid = u""; }, {}},
      {"three groups fail, the OID mistyped",
       [](run::RequestSettings& s) { s.address = u"10.0.0"; s.oid = u"1.3.6.1.2.1.x"; s.auth_user = u""; },
       {"IP address is not valid!", "OID value is not valid!", "Missed Authentication Username value!"}},
      {"Walk with a trailing dot", [](run::RequestSettings& s) { s.request_type = u"Walk"; s.oid = u"1.3.6."; },
       {"OID value is not valid!"}},
      // A contextName has at most 32 bytes: counted in UTF-8, and checked beside the other groups.
      {"context of 32 bytes", [](run::RequestSettings& s) { s.context = std::u16string(32, u'c'); }, {}},
      {"context of 33 bytes",
       [](run::RequestSettings& s) { s.context = std::u16string(33, u'c'); s.auth_password = u""; },
       {"Missed Authentication Password value!", "Context value is longer than 32 bytes!"}},
      {"context of 17 characters, 34 bytes", [](run::RequestSettings& s) { s.context = std::u16string(17, u'\u00e9'); },
       {"Context value is longer than 32 bytes!"}},
  };
  // false picks the v3 record and validate_v3.
  for (const auto& c : cases) check_validation(c, false);
}

// Letter case and trailing spaces count, and whatever is not exactly "v2c", the empty text
// included, is not v2c.
TEST(IsV2c, OnlyTheExactText) {
  const std::pair<std::u16string, bool> cases[] = {
      {u"v2c", true}, {u"V2C", false}, {u"v3", false}, {u"", false}, {u"v2c ", false}};
  for (const auto& [text, expected] : cases) {
    run::RequestSettings s;
    s.version = text;
    EXPECT_EQ(run::is_v2c(s), expected) << narrow(text);
  }
}

// An empty context leaves the community as it is; otherwise the text sent is the context, an @ and
// the community. The mask keeps the first character and adds seven stars whatever the length, so 1
// and 79 characters look alike. With a context, the character shown is the context's: "ctx@public"
// gives "c*******".
TEST(CommunityDerivation, SentAndMasked) {
  struct Case {
    std::u16string context, community, sent, masked;
  };
  const Case cases[] = {
      {u"", u"public", u"public", u"p*******"},
      {u"", u"", u"", u"*******"},
      {u"", u"x", u"x", u"x*******"},
      {u"", std::u16string(79, u'k'), std::u16string(79, u'k'), u"k*******"},
      {u"ctx", u"public", u"ctx@public", u"c*******"},
      {u"ctx", u"", u"ctx@", u"c*******"},
      {u"\u00e9t\u00e9", u"s", u"\u00e9t\u00e9@s", u"\u00e9*******"},
  };
  for (const auto& c : cases) {
    const std::u16string sent = run::community_sent(c.context, c.community);
    EXPECT_EQ(sent, c.sent) << narrow(c.context) << "/" << narrow(c.community);
    EXPECT_EQ(run::masked_community(sent), c.masked) << narrow(sent);
  }
}

// Empty parts between dots are skipped, so "10..0.0.1" and ".10.0.0.1." still count as four
// numbers, while "..." has none and "10.0.0.1.5" has five. Leading zeros are allowed, but each
// number must be at most 255 and made of ASCII digits alone: signs, spaces and the full-width
// digit are refused.
TEST(IsIpv4Address, ExamplesAndMore) {
  const std::pair<std::u16string, bool> cases[] = {
      {u"192.168.1.1", true},   {u"010.000.000.001", true}, {u"10..0.0.1", true},
      {u".10.0.0.1.", true},    {u"0.0.0.0", true},          {u"255.255.255.255", true},
      {u"0000000001.2.3.4", true},
      {u"256.1.1.1", false},    {u"10.0.0", false},          {u"10.0.0.1.5", false},
      {u"10.0.0.1 ", false},    {u"localhost", false},       {u"", false},
      {u"...", false},          {u"1.2.3.+4", false},        {u"1.2.3.99999999999999999999", false},
      {u"1.2.3.\uff14", false},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(run::is_ipv4_address(text), expected) << narrow(text);
}

// Leading white space and one sign are taken, then digits up to the first other character:
// "161abc" gives 161. Text without a digit after the sign gives no value, and neither does a
// number outside 32 bits, which is not clamped.
TEST(ParseInt, ExamplesAndLimits) {
  const std::pair<std::string, std::optional<std::int32_t>> cases[] = {
      {" 42", 42},        {"+7", 7},          {"16x", 16},           {"161abc", 161},
      {"\t\n\v\f\r9", 9}, {"-5", -5},         {"2147483647", 2147483647},
      {"-2147483648", -2147483647 - 1},       {"000000000000012", 12},
      {"", std::nullopt}, {"x1", std::nullopt}, {"2147483648", std::nullopt}, {"-2147483649", std::nullopt},
      {"+", std::nullopt}, {"- 1", std::nullopt}, {"99999999999999999999", std::nullopt},
  };
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(run::parse_int(text), expected) << '"' << text << '"';
    // The wide overload has to agree with the narrow one on every case.
    EXPECT_EQ(run::parse_int(widen(text)), expected) << '"' << text << "\" (wide)";
  }
}

TEST(ReadRequestSettings, ReadsTheThirteenControlsInOrderAndDerives) {
  RecordingWindow window;
  // Setting up the form leaves no entries in the log, so the comparison below sees the reads
  // alone.
  window.set_v2c_form(u"Walk");
  window.set_text(run::kContext, u"ctx");
  window.set_text(run::kAuthUser, std::u16string(100, u'u'));
  std::u16string long_oid = u"1.3.6.1.4.1.99999";
  while (long_oid.size() < 160) long_oid += u".4294967295";
  // The text starts with 17 units and grows by 11 at a time, so 13 additions bring it to exactly
  // 160, about twice the 79 units other fields are cut to.
  window.set_text(run::kOid, long_oid);
  const run::RequestSettings s = run::read_request_settings(window);

  const std::vector<std::string> expected_log = {
      "read_text 1001", "read_text 1003", "read_text 1006", "read_text 1007", "read_text 1015",
      "read_text 1017", "read_text 1057", "read_text 1047", "read_text 1048", "read_text 1010",
      "read_text 1049", "read_text 1013", "read_text 1014"};
  // The whole log is compared, so a read that is added, dropped or moved fails the test.
  EXPECT_EQ(window.log(), expected_log);
  EXPECT_EQ(s.address, u"127.0.0.1");
  EXPECT_EQ(s.request_type, u"Walk");
  // The OID field is read whole; any other field yields at most 79 units.
  EXPECT_EQ(s.oid, long_oid);
  // 100 units were set and 79 come back: the rest is cut off without an error.
  EXPECT_EQ(s.auth_user, std::u16string(79, u'u'));
  // Reading also fills the derived fields, so validation can follow directly.
  EXPECT_EQ(s.community_sent, u"ctx@public");
  EXPECT_EQ(s.masked_community, u"c*******");
}

TEST(ParseOidText, TakesDottedDecimalUpTo128SubIdentifiers) {
  std::u16string longest = u"2";
  std::vector<std::uint32_t> longest_arcs{2};
  // Starts at 1 because the leading 2 is already there: 127 additions make 128 sub-identifiers. A
  // first arc of 2 is needed, since under 0 or 1 the second may not exceed 39.
  for (int i = 1; i < 128; ++i) {
    longest += u".4294967295";
    longest_arcs.push_back(4294967295u);
  }
  // One leading dot is dropped, a single arc is enough, and leading zeros do not change a number:
  // "1.03.006" is 1.3.6.
  const std::pair<std::u16string, std::vector<std::uint32_t>> valid[] = {
      {u"1.3.6.1.2.1.1.5.0", {1, 3, 6, 1, 2, 1, 1, 5, 0}},
      {u".1.3.6.1", {1, 3, 6, 1}},
      {u"1", {1}},
      {u"0.39", {0, 39}},
      {u"2.999.4294967295", {2, 999, 4294967295u}},
      {u"1.03.006", {1, 3, 6}},
      {longest, longest_arcs},
  };
  for (const auto& [text, arcs] : valid) {
    const std::optional<snmp::Oid> oid = run::parse_oid_text(text);
    // Ends the test here, before an empty optional is dereferenced below.
    ASSERT_TRUE(oid.has_value()) << narrow(text);
    EXPECT_EQ(oid->arcs(), arcs) << narrow(text);
  }

  // Covers one step past each limit: 4294967296 is 2^32, "3.1" has a first arc above 2, "1.40" a
  // second above 39, and the last entry has 129 sub-identifiers. "sysName.0" is refused because
  // this test sets no names, which relies on other tests putting the store back.
  const std::u16string invalid[] = {
      u"",          u".",          u"..1.3",        u"1.3.",      u"1.3..6.1",       u"1.3.6.1.2.1.x",
      u"1.3.6.1.4294967296",       u"1.3.6.1.99999999999999999999", u" 1.3",  u"1.3 ",  u"1.-3",
      u"+1.3",      u"sysName.0",  u"1,3,6",        u"3.1",       u"1.40",           u"0.40.1",
      u"1.3.١",  // an Arabic-Indic digit is not an ASCII digit
      longest + u".1",
  };
  for (const auto& text : invalid) EXPECT_FALSE(run::parse_oid_text(text).has_value()) << narrow(text);
}

}  // namespace

namespace {

// Sets the names run control looks up for the test's length.
class CurrentNames {
 public:
  // old_ is initialized before the body runs, so it holds the store from before the change.
  explicit CurrentNames(std::shared_ptr<const mib::Store> store) : old_(mib::current()) { mib::set_current(store); }
  // Restoring in the destructor also covers a failed ASSERT, which leaves the test early.
  ~CurrentNames() { mib::set_current(old_); }

 private:
  // Shares ownership, so the old store stays alive while another one is current.
  std::shared_ptr<const mib::Store> old_;
};

TEST(ParseOidText, TakesTheNamesKnownNow) {
  // A quoted index becomes its length followed by its character codes: after the column and the 3,
  // "a b" gives 3, 97, 32, 98. The address index gives 1 for ipv4, the length 4, then the four
  // bytes.
  const std::pair<std::u16string, std::vector<std::uint32_t>> named[] = {
      {u"sysName.0", {1, 3, 6, 1, 2, 1, 1, 5, 0}},
      {u"SNMPv2-MIB::sysName.0", {1, 3, 6, 1, 2, 1, 1, 5, 0}},
      {u"IF-MIB::ifOperStatus.3", {1, 3, 6, 1, 2, 1, 2, 2, 1, 8, 3}},
      {u"system", {1, 3, 6, 1, 2, 1, 1}},
      {u"enterprises.99999.5", {1, 3, 6, 1, 4, 1, 99999, 5}},
      // index forms as names print them, a quoted space among them
      {u"vacmGroupName.3.\"a b\"", {1, 3, 6, 1, 6, 3, 16, 1, 2, 1, 3, 3, 3, 97, 32, 98}},
      {u"IP-MIB::ipAddressIfIndex.ipv4.\"127.0.0.1\"", {1, 3, 6, 1, 2, 1, 4, 34, 1, 3, 1, 4, 127, 0, 0, 1}},
      {u"iso.3.6.1.2.1.1.5.0", {1, 3, 6, 1, 2, 1, 1, 5, 0}},
  };
  // Names are case-sensitive, and an object must belong to the module named before it: ifIndex is
  // not in SNMPv2-MIB. A quoted index is checked too, so a tab or an address of three parts is
  // refused.
  const std::u16string refused[] = {u"sysname.0", u"sysName.", u"sysName..0", u"sysName.0 ", u"NO-MIB::sysName",
                                    u"SNMPv2-MIB::ifIndex", u"sysName.x", u"sysNäme",
                                    u"vacmGroupName.3.\"a\tb\"", u"ipAddressIfIndex.ipv4.\"1.2.3\""};
  {
    // Lives only to the end of this block, so the built-in names are gone before the empty store
    // is set below.
    CurrentNames names(mib::builtin());
    for (const auto& [text, arcs] : named) {
      const std::optional<snmp::Oid> oid = run::parse_oid_text(text);
      ASSERT_TRUE(oid.has_value()) << narrow(text);
      EXPECT_EQ(oid->arcs(), arcs) << narrow(text);
    }
    for (const auto& text : refused) EXPECT_FALSE(run::parse_oid_text(text).has_value()) << narrow(text);
  }
  // Until names are loaded, a name is refused like any mistyped OID.
  CurrentNames none(std::make_shared<const mib::Store>());
  // Even "iso.3.6.1.2.1.1.5.0", numeric but for its first part, needs the names.
  for (const auto& [text, arcs] : named) EXPECT_FALSE(run::parse_oid_text(text).has_value()) << narrow(text);
}

TEST(ValidateV2c, AnUnknownNameIsRefusedAsAnInvalidOid) {
  CurrentNames names(mib::builtin());
  // Walk is tried too because it accepts an empty OID; it must still refuse one it cannot resolve.
  for (const char16_t* type : {u"Get", u"Walk"}) {
    // A new window for each type keeps the first type's warning out of the second comparison.
    testsupport::RecordingWindow window;
    window.set_v2c_form(type);
    window.set_text(run::kOid, u"sysNmae.0");
    const run::RequestSettings s = run::read_request_settings(window);
    EXPECT_FALSE(run::validate_v2c(s, run::warn_in(window)));
    EXPECT_EQ(window.warnings(), std::vector<std::u16string>{u"OID value is not valid!"});
  }
  // The counterpart: with the name spelt correctly, the same path from control to validation
  // passes without a box, so the refusals above come from the unknown name.
  testsupport::RecordingWindow window;
  window.set_v2c_form(u"Get");
  window.set_text(run::kOid, u"sysName.0");
  EXPECT_TRUE(run::validate_v2c(run::read_request_settings(window), run::warn_in(window)));
  EXPECT_TRUE(window.warnings().empty());
}

}  // namespace
