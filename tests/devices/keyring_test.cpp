// The desktop's Secret Service, for real: GNOME Keyring in a D-Bus session
// of each test's own (tests/support/keyring_session.sh), looked into with
// secret-tool.
#include <cstdlib>

#include <gtest/gtest.h>

#include "agents.h"
#include "devices/keyring.h"
#include "devices/profiles.h"
#include "records.h"
#include "secret_search.h"

namespace {

using devices::SecretKind;

// Attribute names and their values in turn, the form keyring_items takes. With no credential-set
// pair it matches the items of any set, so the tests use it to see what is left across sets.
const std::vector<std::string> kOurs = {"application", "snmp-browser"};

class Keyring : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip in SetUp keeps the test body from running, so outside such a session nothing is
    // stored and no keyring is locked.
    if (!testsupport::in_keyring_session()) GTEST_SKIP() << "runs inside tests/support/keyring_session.sh";
  }
};

TEST_F(Keyring, KeepsEachSecretUnderTheProgramAndTheSetAndRemovesThemAll) {
  auto keyring = devices::secret_service();
  std::string why;
  ASSERT_TRUE(keyring->available(why)) << why;
  std::string error;
  ASSERT_TRUE(keyring->store("core", SecretKind::auth_password, devices::SecretText("auth-phrase-1"), error)) << error;
  ASSERT_TRUE(keyring->store("core", SecretKind::priv_password, devices::SecretText("priv-phrase-1"), error)) << error;
  ASSERT_TRUE(keyring->store("lab", SecretKind::community, devices::SecretText("lab-community"), error)) << error;
  // Stored again: replaced, not added.
  ASSERT_TRUE(keyring->store("core", SecretKind::auth_password, devices::SecretText("auth-phrase-2"), error)) << error;

  // Four stores leave two items for core, one for each kind, with the second auth_password in
  // place of the first. Lab's community is a third item that this search must not match.
  const auto items = testsupport::keyring_items({"application", "snmp-browser", "credential-set", "core"});
  ASSERT_EQ(items.size(), 2u);
  for (const auto& item : items) {
    EXPECT_EQ(item.at("attribute.application"), "snmp-browser");
    EXPECT_EQ(item.at("attribute.credential-set"), "core");
    EXPECT_NE(item.at("label").find("credential set core"), std::string::npos);
  }
  EXPECT_EQ(keyring->lookup("core", SecretKind::auth_password, error)->text(), "auth-phrase-2");
  // Core has no community although lab has one, so the set's name counts in the lookup. The empty
  // error tells a secret that is absent from a lookup that failed.
  EXPECT_FALSE(keyring->lookup("core", SecretKind::community, error));
  EXPECT_TRUE(error.empty()) << error;

  // With no kind given the set's secrets of both kinds go; lab's single item has to stay.
  ASSERT_TRUE(keyring->remove("core", std::nullopt, error)) << error;
  EXPECT_TRUE(testsupport::keyring_items({"application", "snmp-browser", "credential-set", "core"}).empty());
  EXPECT_EQ(testsupport::keyring_items(kOurs).size(), 1u);  // lab's
  // Nothing left to remove is no failure.
  EXPECT_TRUE(keyring->remove("core", std::nullopt, error)) << error;
}

TEST_F(Keyring, ARenamedSetKeepsItsSecretsAndADeletedOneTakesThemAlong) {
  devices::Profiles profiles(std::string(std::getenv("HOME")) + "/.config/snmp-browser/devices.json",
                             devices::secret_service());
  devices::SetSecrets secrets;
  secrets.auth_password = devices::SecretText("auth-phrase-1");
  secrets.priv_password = devices::SecretText("priv-phrase-1");
  // The second argument is empty for a new set; the rename below passes the old name there.
  devices::Change change = profiles.save_set(devicestest::v3_set("core"), "", &secrets);
  ASSERT_TRUE(change.ok) << change.error;
  EXPECT_TRUE(change.notices.empty()) << change.notices.front();
  // The null pointer hands over no secrets, so the two items found afterwards can only be the ones
  // saved before, now under the new name.
  change = profiles.save_set(devicestest::v3_set("core-2027"), "core", nullptr);
  ASSERT_TRUE(change.ok) << change.error;
  const auto items = testsupport::keyring_items(kOurs);
  ASSERT_EQ(items.size(), 2u);
  for (const auto& item : items) EXPECT_EQ(item.at("attribute.credential-set"), "core-2027");
  std::string why;
  EXPECT_EQ(profiles.secrets_of("core-2027", why).priv_password.text(), "priv-phrase-1");
  ASSERT_TRUE(profiles.remove_set("core-2027").ok);
  EXPECT_TRUE(testsupport::keyring_items(kOurs).empty());
}

TEST_F(Keyring, ALockedKeyringThatNobodyUnlocksIsSaidSoAndSecretsStayInMemory) {
  int status = 0;
  testsupport::run_command({"dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.secrets",
                            "/org/freedesktop/secrets", "org.freedesktop.Secret.Service.Lock",
                            "array:objpath:/org/freedesktop/secrets/collection/login"},
                           &status);
  // If the lock failed, the keyring would still be open and the checks below would test another
  // case, so the test ends here.
  ASSERT_EQ(status, 0);
  auto keyring = devices::secret_service(10);
  std::string why;
  // The desktop's prompt cannot open without a display: the keyring stays locked.
  EXPECT_FALSE(keyring->available(why));
  EXPECT_NE(why.find("locked"), std::string::npos) << why;
  // The keyring is moved into profiles, so it has to be asked before this; why keeps its answer
  // for the comparison below.
  devices::Profiles profiles(std::string(std::getenv("HOME")) + "/.config/snmp-browser/devices.json",
                             std::move(keyring));
  devices::SetSecrets secrets;
  secrets.auth_password = devices::SecretText("auth-phrase-1");
  secrets.priv_password = devices::SecretText("priv-phrase-1");
  const devices::Change change = profiles.save_set(devicestest::v3_set("core"), "", &secrets);
  ASSERT_TRUE(change.ok) << change.error;
  ASSERT_EQ(change.notices.size(), 1u);
  // Saving without a keyring succeeds and tells of it in a notice. This comparison has to come
  // before secrets_of, which is handed the same why to write to.
  EXPECT_EQ(change.notices[0], devices::no_keyring_sentence(why));
  EXPECT_EQ(profiles.secrets_of("core", why).auth_password.text(), "auth-phrase-1");
}

TEST_F(Keyring, WithoutASessionBusNothingIsAskedAndNothingStarted) {
  ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
  ::unsetenv("XDG_RUNTIME_DIR");
  ::setenv("DISPLAY", ":99", 1);  // would make GDBus launch a bus of its own
  // Made after the environment was changed, so that no part of it can have seen the session's bus
  // address.
  auto keyring = devices::secret_service();
  std::string why;
  EXPECT_FALSE(keyring->available(why));
  EXPECT_EQ(why, "no D-Bus session");
  std::string error;
  // Here a missing secret comes with an error, unlike the absent community in the first test.
  EXPECT_FALSE(keyring->lookup("core", SecretKind::auth_password, error));
  EXPECT_EQ(error, "no D-Bus session");
}

}  // namespace
