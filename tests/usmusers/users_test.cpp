// SNMPv3 users changed on net-snmp's snmpd over SNMP. The users whose pass
// phrases change are made by the test over SNMP, cloned from an admin user or
// from templates of its configuration (snmpd refuses KeyChange for users its
// configuration file creates), their access declared in the configuration
// beforehand. After each change a Get with the new pass phrases works and one
// with the old ones does not.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "agents.h"
#include "ops/set.h"
#include "present/utf.h"
#include "usmusers/users.h"

namespace {

constexpr const char* kAdmin = "admin";
constexpr const char* kAdminAuth = "admin-auth-pass";
constexpr const char* kAdminPriv = "admin-priv-pass";

// Templates to clone from: protocols of every kind of key length.
struct Template {
  const char* name;
  const char* netsnmp;  // createUser's protocols
  const char* auth;     // this program's names
  const char* priv;
};
const Template kTemplates[] = {
    {"tmpl_sha_des", "SHA tmpl-auth-pass DES tmpl-priv-pass", "SHA1", "DES"},
    {"tmpl_md5_aes256", "MD5 tmpl-auth-pass AES-256 tmpl-priv-pass", "MD5", "AES256B"},
    {"tmpl_sha_aes192c", "SHA tmpl-auth-pass AES-192-C tmpl-priv-pass", "SHA1", "AES192"},
    {"tmpl_sha512_aes256c", "SHA-512 tmpl-auth-pass AES-256-C tmpl-priv-pass", "HMAC384SHA512", "AES256"},
    {"tmpl_sha256_aes", "SHA-256 tmpl-auth-pass AES tmpl-priv-pass", "HMAC192SHA256", "AES128"},
};

// Users the tests make; snmpd gives them write access from the start.
const char* const kMade[] = {"ch_both", "ch_auth", "ch_priv", "ch_wrong", "cl_keyed", "pc_0", "pc_1", "pc_2",
                             "pc_3", "pc_4"};

class Users : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    testsupport::SnmpdOptions options;
    options.extra_config = {std::string("createUser ") + kAdmin + " SHA " + kAdminAuth + " AES " + kAdminPriv,
                            std::string("rwuser ") + kAdmin + " priv"};
    for (const Template& t : kTemplates) options.extra_config.push_back(std::string("createUser ") + t.name + " " + t.netsnmp);
    for (const char* name : kMade) options.extra_config.push_back(std::string("rwuser ") + name + " priv");
    agent_ = std::make_unique<testsupport::SnmpdAgent>(options);
  }
  static void TearDownTestSuite() { agent_.reset(); }

  static ops::Device device(const std::string& user, const std::string& auth, const std::string& auth_pass,
                            const std::string& priv, const std::string& priv_pass) {
    ops::Device d;
    d.version = snmp::version3;
    d.address = "127.0.0.1";
    d.port = std::to_string(agent_->port());
    d.timeout = "1";
    d.retries = 0;  // a refused Get waits one time-out, not two
    d.user_name = user;
    d.auth_protocol = auth;
    d.auth_password = auth_pass;
    d.priv_protocol = priv;
    d.priv_password = priv_pass;
    return d;
  }
  static ops::Device admin() { return device(kAdmin, "SHA1", kAdminAuth, "AES128", kAdminPriv); }

  // Whether a Get of sysUpTime.0 as `d` is answered.
  static bool answered(const ops::Device& d) {
    return ops::read_values(d, {snmp::Oid("1.3.6.1.2.1.1.3.0")}).answered;
  }

  static std::string text(const std::vector<std::u16string>& lines) {
    std::string out;
    for (const auto& l : lines) out += present::utf8_lone_surrogates_replaced(l) + "\n";
    return out;
  }

  // A user made over SNMP as a clone of `from` (so it has its pass phrases).
  static void clone(const std::string& name, const std::string& from) {
    const usmusers::UserResult made = usmusers::clone_user(admin(), name, from, {}, nullptr, nullptr);
    ASSERT_TRUE(made.ok) << text(made.lines);
    ASSERT_NE(text(made.lines).find("User \"" + name + "\" created"), std::string::npos) << text(made.lines);
  }

  static std::unique_ptr<testsupport::SnmpdAgent> agent_;
};
std::unique_ptr<testsupport::SnmpdAgent> Users::agent_;

TEST_F(Users, BothPassPhrasesOrEachAloneChangeAndOnlyTheNewOnesWork) {
  struct Case {
    const char* user;
    bool auth;
    bool priv;
  };
  for (const Case c : {Case{"ch_both", true, true}, Case{"ch_auth", true, false}, Case{"ch_priv", false, true}}) {
    SCOPED_TRACE(c.user);
    clone(c.user, kAdmin);
    const ops::Device old = device(c.user, "SHA1", kAdminAuth, "AES128", kAdminPriv);
    ASSERT_TRUE(answered(old));
    usmusers::NewPassPhrases fresh;
    if (c.auth) fresh.auth = std::string(c.user) + "-new-auth";
    if (c.priv) fresh.priv = std::string(c.user) + "-new-priv";
    std::vector<std::u16string> told;
    const usmusers::ChangeResult r =
        usmusers::change_pass_phrases(old, fresh, nullptr, [&](const std::u16string& l) { told.push_back(l); });
    EXPECT_TRUE(r.ok()) << text(r.lines);
    EXPECT_EQ(told, r.lines);
    EXPECT_EQ(r.auth, c.auth ? usmusers::Part::changed : usmusers::Part::not_asked);
    EXPECT_EQ(r.priv, c.priv ? usmusers::Part::changed : usmusers::Part::not_asked);
    EXPECT_NE(text(r.lines).find("Checked: a Get with the new pass phrases is answered."), std::string::npos);
    const ops::Device now = device(c.user, "SHA1", fresh.auth.value_or(kAdminAuth), "AES128",
                                   fresh.priv.value_or(kAdminPriv));
    EXPECT_TRUE(answered(now));
    EXPECT_FALSE(answered(old));
    // Each old pass phrase alone fails beside the new other one.
    if (c.auth && c.priv) {
      EXPECT_FALSE(answered(device(c.user, "SHA1", *fresh.auth, "AES128", kAdminPriv)));
      EXPECT_FALSE(answered(device(c.user, "SHA1", kAdminAuth, "AES128", *fresh.priv)));
    }
  }
}

TEST_F(Users, KeysOfEveryLengthChangeForClonesOfTemplates) {
  for (std::size_t i = 0; i < std::size(kTemplates); ++i) {
    const Template& t = kTemplates[i];
    SCOPED_TRACE(t.name);
    const std::string name = "pc_" + std::to_string(i);
    clone(name, t.name);
    const ops::Device old = device(name, t.auth, "tmpl-auth-pass", t.priv, "tmpl-priv-pass");
    ASSERT_TRUE(answered(old));
    const usmusers::ChangeResult r =
        usmusers::change_pass_phrases(old, {std::string("pc-new-auth"), std::string("pc-new-priv")}, nullptr, nullptr);
    EXPECT_TRUE(r.ok()) << text(r.lines);
    EXPECT_TRUE(answered(device(name, t.auth, "pc-new-auth", t.priv, "pc-new-priv")));
    EXPECT_FALSE(answered(old));
  }
}

TEST_F(Users, ARefusedChangeLeavesTheOldPassPhrasesAndSaysSo) {
  clone("ch_wrong", kAdmin);
  // A wrong old pass phrase: the device refuses the request itself.
  const ops::Device wrong = device("ch_wrong", "SHA1", "not-the-pass-phrase", "AES128", kAdminPriv);
  usmusers::ChangeResult r = usmusers::change_pass_phrases(wrong, {std::string("ch-wrong-new-auth"), std::nullopt},
                                                           nullptr, nullptr);
  EXPECT_FALSE(r.ok());
  EXPECT_EQ(r.auth, usmusers::Part::unchanged);
  EXPECT_NE(text(r.lines).find("Nothing was changed: Wrong digest"), std::string::npos) << text(r.lines);
  EXPECT_NE(text(r.lines).find("The pass phrases are as they were."), std::string::npos) << text(r.lines);
  EXPECT_TRUE(answered(device("ch_wrong", "SHA1", kAdminAuth, "AES128", kAdminPriv)));

  // A user of snmpd's configuration file: it refuses the change.
  r = usmusers::change_pass_phrases(admin(), {std::string("admin-new-auth"), std::string("admin-new-priv")}, nullptr,
                                    nullptr);
  EXPECT_FALSE(r.ok());
  EXPECT_EQ(r.auth, usmusers::Part::unchanged);
  EXPECT_EQ(r.priv, usmusers::Part::unchanged);
  EXPECT_NE(text(r.lines).find("the device refused it: inconsistentName on usmUserOwn"), std::string::npos)
      << text(r.lines);
  EXPECT_TRUE(answered(admin()));
}

TEST_F(Users, PassPhrasesChangeOverAuthPrivOnly) {
  // Refused before anything is sent.
  const usmusers::ChangeResult r = usmusers::change_pass_phrases(
      device("ch_auth", "SHA1", kAdminAuth, "None", ""), {std::string("some-new-auth"), std::nullopt}, nullptr, nullptr);
  EXPECT_FALSE(r.ok());
  EXPECT_NE(text(r.lines).find("over authPriv only"), std::string::npos) << text(r.lines);
  EXPECT_TRUE(usmusers::pass_phrase_problem("short").has_value());

  // Nothing answers: nothing is sent beyond the discovery probe.
  testsupport::SilentPeer peer;
  ops::Device silent = admin();
  silent.port = std::to_string(peer.port());
  const usmusers::ChangeResult none = usmusers::change_pass_phrases(silent, {std::string("some-new-auth"), std::nullopt}, nullptr, nullptr);
  EXPECT_EQ(none.auth, usmusers::Part::unchanged);
  EXPECT_NE(text(none.lines).find("Nothing was changed: nothing answered at 127.0.0.1 port"), std::string::npos)
      << text(none.lines);
  EXPECT_EQ(peer.datagrams(), 1);
}

TEST_F(Users, AKeyedCloneWorksWithItsOwnPassPhrasesAndIsDeleted) {
  const usmusers::UserResult made = usmusers::clone_user(
      admin(), "cl_keyed", kAdmin, {std::string("cl-keyed-auth"), std::string("cl-keyed-priv")}, nullptr, nullptr);
  EXPECT_TRUE(made.ok) << text(made.lines);
  EXPECT_NE(text(made.lines).find("Checked: a Get as \"cl_keyed\" is answered."), std::string::npos)
      << text(made.lines);
  const ops::Device keyed = device("cl_keyed", "SHA1", "cl-keyed-auth", "AES128", "cl-keyed-priv");
  EXPECT_TRUE(answered(keyed));
  EXPECT_FALSE(answered(device("cl_keyed", "SHA1", kAdminAuth, "AES128", kAdminPriv)));

  // A second clone of the same name is refused, and the first stays.
  const usmusers::UserResult again = usmusers::clone_user(admin(), "cl_keyed", kAdmin, {}, nullptr, nullptr);
  EXPECT_FALSE(again.ok);
  EXPECT_TRUE(answered(keyed));

  const usmusers::UserResult gone = usmusers::delete_user(admin(), "cl_keyed", nullptr, nullptr);
  EXPECT_TRUE(gone.ok) << text(gone.lines);
  EXPECT_NE(text(gone.lines).find("the device no longer knows it"), std::string::npos) << text(gone.lines);
  EXPECT_FALSE(answered(keyed));
}

}  // namespace
