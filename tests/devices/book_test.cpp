// The devices file and the records in it: what is kept, what a damaged
// file does, and the changes both front ends make, with a keyring of the
// test's own (the real one is in keyring_test.cpp).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include <gtest/gtest.h>

#include "devices/book_file.h"
#include "devices/fields.h"
#include "devices/profiles.h"
#include "records.h"
#include "run/controls.h"
#include "recordings.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;

// The stream is a temporary, so the bytes are flushed and the file closed when the statement ends,
// before a test loads the path. Binary mode keeps the text byte for byte, which the comparison
// with the kept backup needs. The directory must be there already: a failed open is not reported
// here.
void write_all(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// Cuts the file type out of st_mode, so the result compares directly with 0600 or 0700, while
// set-id and sticky bits would still show. A path that can't be read gives 0, which fails those
// comparisons instead of passing them.
unsigned mode_of(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// The version follows the set: v2c without one, v3 with one. A test that wants a v2c device with a
// set assigns `credentials` afterwards.
devices::Device device(const std::string& name, const std::string& set = {}) {
  devices::Device d;
  d.name = name;
  d.address = "192.0.2.7";
  d.port = 1161;
  d.version = set.empty() ? "v2c" : "v3";
  d.credentials = set;
  d.timeout = 3;
  d.retries = 2;
  d.group = "core/site-a";
  // The line break has to survive being written to JSON and read back.
  d.notes = "rack 4\nsecond line";
  return d;
}

// One v3 set and one community set, each used by one device, so both kinds go through a save and a
// load. The sets have to be in the book, since a device that names a set the file lacks makes the
// file damaged. No secret is part of it.
devices::Book sample_book() {
  devices::Book book;
  book.sets.push_back(devicestest::v3_set("core-v3"));
  devices::CredentialSet community;
  community.name = "lab";
  community.context = "vlan1";
  book.sets.push_back(community);
  book.devices.push_back(device("r1", "core-v3"));
  // Made without a set and given one on the next line: passing "lab" as the second argument would
  // make this device v3.
  devices::Device lab = device("lab switch");
  lab.credentials = "lab";
  lab.group.clear();
  book.devices.push_back(lab);
  return book;
}

TEST(DevicesFile, KeepsEveryFieldAndNoSecretReadableByItsOwnerAlone) {
  testsupport::TempDir dir;
  // Neither directory of this path exists yet, so saving has to create them, the last one with
  // mode 0700.
  const std::string path = dir / "config/snmp-browser/devices.json";
  std::string kept_as;
  std::string error;
  ASSERT_TRUE(devices::save_book(path, sample_book(), false, kept_as, error)) << error;
  EXPECT_TRUE(kept_as.empty());
  EXPECT_EQ(mode_of(path), 0600u);
  EXPECT_EQ(mode_of(dir / "config/snmp-browser"), 0700u);
  const devices::Loaded loaded = devices::load_book(path);
  EXPECT_TRUE(loaded.damage.empty()) << loaded.damage;
  EXPECT_EQ(loaded.book, sample_book());
  const std::string text = testsupport::file_text(path);
  EXPECT_NE(text.find("\"format\": 1"), std::string::npos);
  // The level is written beside the protocols it follows from, and a file where the two disagree
  // is refused on loading (the case "a level that lies" below).
  EXPECT_NE(text.find("\"security_level\": \"authPriv\""), std::string::npos);
  // No temporary file is left beside it.
  int files = 0;
  // The lock file may stay beside the devices file, so it is left out of the count; a leftover of
  // any other name would make it 2.
  for (const auto& entry : fs::directory_iterator(dir / "config/snmp-browser")) {
    if (entry.path().filename() != "devices.json.lock") ++files;
  }
  EXPECT_EQ(files, 1);
}

TEST(DevicesFile, ADamagedFileIsReportedByNameAndKeptBesideTheNewOne) {
  const std::string good = devices::to_json(sample_book());
  struct Case {
    const char* what;
    std::string text;
    const char* reason;
  };
  const std::vector<Case> cases = {
      {"truncated", good.substr(0, good.size() / 2), "not JSON"},
      {"a newer format", R"({"format": 2, "devices": []})", "format 2 is newer than this program's 1"},
      {"no format", R"({"devices": []})", "no format version"},
      {"not JSON", "port 161\n", "not JSON"},
      {"a list at the top", "[1, 2]", "no object at the top"},
      {"a port as text", R"({"format": 1, "devices": [{"name": "a", "address": "192.0.2.1", "port": "161"}]})",
       "\"port\" is not a whole number"},
      {"a port out of range", R"({"format": 1, "devices": [{"name": "a", "address": "192.0.2.1", "port": 99999}]})",
       "port 99999 is not 1 to 65535"},
      {"a missing set", R"({"format": 1, "devices": [{"name": "a", "address": "192.0.2.1", "credentials": "x"}]})",
       "credential set x does not exist"},
      {"a name twice", R"({"format": 1, "credential_sets": [{"name": "x"}, {"name": "x"}]})", "is there twice"},
      {"a level that lies",
       R"({"format": 1, "credential_sets": [{"name": "x", "version": "v3", "user": "u", "auth_protocol": "None", "security_level": "authPriv"}]})",
       "does not match its protocols"},
      {"nested deep", std::string(100000, '[') + std::string(100000, ']'), "nested deeper"},
      // What the file holds reaches a terminal without its control characters
      // (by the one-line rule).
      {"a name with an escape", R"({"format": 1, "devices": [{"name": "\u001b[2Jred", "port": "x"}]})",
       "device \\x1b[2Jred: \"port\" is not a whole number"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new directory for each case, because a backup left by the case before would push the next
    // one to the name ".damaged.2".
    testsupport::TempDir dir;
    const std::string path = dir / "devices.json";
    write_all(path, c.text);
    const devices::Loaded loaded = devices::load_book(path);
    EXPECT_TRUE(loaded.exists);
    EXPECT_NE(loaded.damage.find(path + ": "), std::string::npos) << loaded.damage;
    EXPECT_NE(loaded.damage.find(c.reason), std::string::npos) << loaded.damage;
    // Damage anywhere gives no devices at all, not those that could still be read.
    EXPECT_TRUE(loaded.book.devices.empty());
    // Saving keeps the damaged file whole beside the new one.
    std::string kept_as;
    std::string error;
    // The third argument says that the file now at the path was found damaged: it is then moved
    // aside, and `kept_as` receives its new name.
    ASSERT_TRUE(devices::save_book(path, sample_book(), true, kept_as, error)) << error;
    EXPECT_EQ(kept_as, path + ".damaged");
    EXPECT_EQ(testsupport::file_text(kept_as), c.text);
    EXPECT_EQ(devices::load_book(path).book, sample_book());
  }
}

TEST(DevicesFile, AHugeFileIsRefusedUnreadAndABackupNeverReplacesAnother) {
  testsupport::TempDir dir;
  const std::string path = dir / "devices.json";
  {
    // 100 MB, sparse: nothing is read of it.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    // Sets the length without writing data. 100,000,000 bytes is above the limit of 64 MiB, which
    // is 67,108,864.
    ASSERT_EQ(::ftruncate(fd, 100'000'000), 0);
    ::close(fd);
  }
  const devices::Loaded loaded = devices::load_book(path);
  EXPECT_NE(loaded.damage.find(path + ": larger than 64 MiB"), std::string::npos) << loaded.damage;
  // Takes the first backup name, so that saving has to go on to ".damaged.2".
  write_all(path + ".damaged", "an earlier backup");
  std::string kept_as;
  std::string error;
  ASSERT_TRUE(devices::save_book(path, sample_book(), true, kept_as, error)) << error;
  EXPECT_EQ(kept_as, path + ".damaged.2");
  EXPECT_EQ(testsupport::file_text(path + ".damaged"), "an earlier backup");
  EXPECT_EQ(fs::file_size(kept_as), 100'000'000u);
}

TEST(DevicesFile, AFifoIsNeitherWaitedForNorReplacedAndALinkIsWrittenThrough) {
  testsupport::TempDir dir;
  const std::string fifo = dir / "fifo.json";
  // A plain open for reading would block on a FIFO that has no writer, so a load that did not
  // guard against this would hang the test rather than fail it.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const devices::Loaded loaded = devices::load_book(fifo);
  EXPECT_NE(loaded.damage.find("a FIFO, not a file"), std::string::npos) << loaded.damage;
  std::string kept_as;
  std::string error;
  // Damaged as it is, it is neither moved aside nor replaced.
  EXPECT_FALSE(devices::save_book(fifo, sample_book(), true, kept_as, error));
  EXPECT_EQ(error, fifo + ": a FIFO that no program reads");
  EXPECT_TRUE(kept_as.empty());
  struct stat st {};
  // lstat looks at the entry itself; a regular file renamed over the path would show here.
  ASSERT_EQ(::lstat(fifo.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));

  const std::string real = dir / "real.json";
  const std::string link = dir / "link.json";
  // The target starts as a valid empty book, so the save below is an ordinary one, with no damage
  // to keep.
  write_all(real, devices::to_json(devices::Book{}));
  fs::create_symlink(real, link);
  ASSERT_TRUE(devices::save_book(link, sample_book(), false, kept_as, error)) << error;
  // Renaming a new file over the link's own path would leave a regular file here and the old book
  // in the target.
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(devices::load_book(real).book, sample_book());
}

// A keyring in memory, which can be switched off.
class FakeKeyring final : public devices::Keyring {
 public:
  // Holds a reference, so the test's map must outlive the keyring. Several keyrings over one map
  // act as one keyring seen by several programs. `up` has to be set before the keyring is moved
  // into a Profiles.
  explicit FakeKeyring(std::map<std::string, std::string>& items) : items_(items) {}
  bool up = true;

  // `why` is written only when the keyring is off. The other methods pass their own `error` here,
  // so their callers get the same text.
  bool available(std::string& why) override {
    if (!up) why = "no D-Bus session";
    return up;
  }
  bool store(std::string_view set, devices::SecretKind kind, const devices::SecretText& value,
             std::string& error) override {
    if (!available(error)) return false;
    items_[key(set, kind)] = value.text();
    return true;
  }
  // An empty result has two meanings: with the keyring off `error` is filled in, while for a
  // secret that was never stored it is left as it was.
  std::optional<devices::SecretText> lookup(std::string_view set, devices::SecretKind kind,
                                            std::string& error) override {
    if (!available(error)) return std::nullopt;
    const auto it = items_.find(key(set, kind));
    if (it == items_.end()) return std::nullopt;
    return devices::SecretText(it->second);
  }
  // Without a kind, all three secrets of the set go. Removing one that is not there still
  // succeeds.
  bool remove(std::string_view set, std::optional<devices::SecretKind> kind, std::string& error) override {
    if (!available(error)) return false;
    for (devices::SecretKind k : {devices::SecretKind::community, devices::SecretKind::auth_password,
                                  devices::SecretKind::priv_password}) {
      if (!kind || *kind == k) items_.erase(key(set, k));
    }
    return true;
  }

 private:
  // Set "core" and its authentication pass phrase give "core/auth-password", the form the tests
  // look up in the map.
  static std::string key(std::string_view set, devices::SecretKind kind) {
    return std::string(set) + "/" + std::string(devices::kind_name(kind));
  }
  std::map<std::string, std::string>& items_;
};

// Both are 13 characters, above the minimum of 8, and both contain "phrase", the word a test
// searches the devices file for.
devices::SetSecrets pass_phrases() {
  devices::SetSecrets s;
  s.auth_password = devices::SecretText("auth-phrase-1");
  s.priv_password = devices::SecretText("priv-phrase-1");
  return s;
}

TEST(Profiles, SecretsGoToTheKeyringFollowARenameAndGoWithTheirSet) {
  testsupport::TempDir dir;
  std::map<std::string, std::string> items;
  const std::string path = dir / "devices.json";
  devices::Profiles profiles(path, std::make_unique<FakeKeyring>(items));
  const devices::SetSecrets secrets = pass_phrases();
  // The second argument is the name the set had before, empty for a new one. The third holds the
  // secrets to store; null, as in the rename below, leaves the stored ones in force.
  ASSERT_TRUE(profiles.save_set(devicestest::v3_set("core"), "", &secrets).ok);
  ASSERT_TRUE(profiles.save_device(device("r1", "core"), "").ok);
  EXPECT_EQ(items.size(), 2u);
  EXPECT_EQ(testsupport::file_text(path).find("phrase"), std::string::npos);

  // Another front end's change is kept by the next one of this object.
  {
    // `profiles` still holds a book without r2. Were its next save made from that book alone, r2
    // would be lost and the count below would be 2, not 3.
    devices::Profiles other(path, std::make_unique<FakeKeyring>(items));
    ASSERT_TRUE(other.save_device(device("r2", "core"), "").ok);
  }
  ASSERT_TRUE(profiles.save_device(device("r3", "core"), "").ok);
  EXPECT_EQ(profiles.book().devices.size(), 3u);

  // Renamed: the secrets and the devices follow.
  devices::CredentialSet renamed = devicestest::v3_set("core-2027");
  ASSERT_TRUE(profiles.save_set(renamed, "core", nullptr).ok);
  EXPECT_EQ(profiles.book().find_device("r2")->credentials, "core-2027");
  std::string why;
  EXPECT_EQ(profiles.secrets_of("core-2027", why).auth_password.text(), "auth-phrase-1");
  // The entry under the old name has to go, or a secret would remain that no set refers to.
  EXPECT_EQ(items.count("core/auth-password"), 0u);

  // In use, a set stays; once unused it goes with its secrets.
  const devices::Change refused = profiles.remove_set("core-2027");
  EXPECT_FALSE(refused.ok);
  EXPECT_NE(refused.error.find("used by devices r1, r2, r3"), std::string::npos) << refused.error;
  for (const char* name : {"r1", "r2", "r3"}) ASSERT_TRUE(profiles.remove_device(name).ok);
  ASSERT_TRUE(profiles.remove_set("core-2027").ok);
  EXPECT_TRUE(items.empty());

  // A level without privacy drops the privacy pass phrase.
  ASSERT_TRUE(profiles.save_set(devicestest::v3_set("again"), "", &secrets).ok);
  devices::CredentialSet no_priv = devicestest::v3_set("again");
  // The secrets passed next still include a privacy pass phrase; the set's protocol decides, so
  // that one is removed from the keyring, not stored again.
  no_priv.priv_protocol = "None";
  ASSERT_TRUE(profiles.save_set(no_priv, "again", &secrets).ok);
  EXPECT_EQ(items.count("again/priv-password"), 0u);
  EXPECT_EQ(items.count("again/auth-password"), 1u);
}

TEST(Profiles, WithoutAKeyringSecretsStayInMemoryAndTheOperatorIsTold) {
  testsupport::TempDir dir;
  std::map<std::string, std::string> items;
  auto keyring = std::make_unique<FakeKeyring>(items);
  // Switched off before the move, since the pointer is empty afterwards.
  keyring->up = false;
  devices::Profiles profiles(dir / "devices.json", std::move(keyring));
  const devices::SetSecrets secrets = pass_phrases();
  const devices::Change change = profiles.save_set(devicestest::v3_set("core"), "", &secrets);
  ASSERT_TRUE(change.ok) << change.error;
  // One notice for the whole change, though two secrets could not be stored.
  ASSERT_EQ(change.notices.size(), 1u);
  EXPECT_EQ(change.notices[0], devices::no_keyring_sentence("no D-Bus session"));
  EXPECT_TRUE(items.empty());
  std::string why;
  EXPECT_EQ(profiles.secrets_of("core", why).priv_password.text(), "priv-phrase-1");
  // Another process (the next start) has them no more.
  auto later = std::make_unique<FakeKeyring>(items);
  later->up = false;
  devices::Profiles next(dir / "devices.json", std::move(later));
  const devices::SetSecrets none = next.secrets_of("core", why);
  EXPECT_TRUE(none.empty());
  EXPECT_EQ(why, "no D-Bus session");
  // The file still has the set, whose level needs both pass phrases, so both are missing.
  EXPECT_EQ(devices::missing_secrets(*next.book().find_set("core"), none).size(), 2u);
}

TEST(Profiles, RefusesWhatARunCouldNotUseAndSaysWhyWithoutTheSecret) {
  testsupport::TempDir dir;
  std::map<std::string, std::string> items;
  devices::Profiles profiles(dir / "devices.json", std::make_unique<FakeKeyring>(items));
  devices::SetSecrets short_phrase;
  // Seven characters, one below the minimum; the other phrase is long enough, so only this one can
  // be the cause.
  short_phrase.auth_password = devices::SecretText("short7!");
  short_phrase.priv_password = devices::SecretText("long-enough");
  devices::Change change = profiles.save_set(devicestest::v3_set("core"), "", &short_phrase);
  EXPECT_FALSE(change.ok);
  // Compared whole, so the refused phrase can't be anywhere in the message.
  EXPECT_EQ(change.error, "the authentication pass phrase is shorter than 8 characters (RFC 3414)");

  struct Case {
    const char* what;
    devices::Device d;
    const char* error;
  };
  devices::Device bad_address = device("a");
  bad_address.address = "router example";
  devices::Device bad_set = device("b", "nothing");
  devices::Device v2c_on_v3 = device("c");
  v2c_on_v3.credentials = "core";
  // The save above was refused, so the set is not there yet. Without it device c would fail for a
  // missing set and never reach the version check. It is accepted without any secrets.
  ASSERT_TRUE(profiles.save_set(devicestest::v3_set("core"), "", nullptr).ok);
  devices::Device no_name = device("");
  for (const Case& c : std::vector<Case>{{"address", bad_address, "address \"router example\": the address holds a space"},
                                          {"set", bad_set, "there is no credential set called nothing"},
                                          {"version", v2c_on_v3, "device c is v2c but credential set core is v3"},
                                          {"name", no_name, "device has no name"}}) {
    SCOPED_TRACE(c.what);
    change = profiles.save_device(c.d, "");
    EXPECT_FALSE(change.ok);
    EXPECT_NE(change.error.find(c.error), std::string::npos) << change.error;
  }
  EXPECT_TRUE(profiles.book().devices.empty());
}

TEST(Profiles, AnImportAddsWhatIsNewAndReplacesOnlyWhenAsked) {
  testsupport::TempDir dir;
  std::map<std::string, std::string> items;
  devices::Profiles profiles(dir / "devices.json", std::make_unique<FakeKeyring>(items));
  ASSERT_TRUE(profiles.merge(sample_book(), false).ok);
  devices::Book again = sample_book();
  // One note differs, yet all four names are reported as taken: the name decides, not whether the
  // content changed.
  again.devices[0].notes = "changed";
  devices::Change change = profiles.merge(again, false);
  EXPECT_FALSE(change.ok);
  EXPECT_EQ(change.error, "these names are taken already: credential set core-v3, credential set lab, device r1, "
                          "device lab switch");
  // A refused import changes nothing, not even by adding part of it.
  EXPECT_EQ(profiles.book(), sample_book());
  change = profiles.merge(again, true);
  ASSERT_TRUE(change.ok) << change.error;
  ASSERT_EQ(change.notices.size(), 1u);
  EXPECT_EQ(profiles.book().find_device("r1")->notes, "changed");
}

TEST(Fields, ADeviceFillsItsFieldsAndLeavesOutTheSecretsItHasNot) {
  const devices::Book book = sample_book();
  devices::SetSecrets secrets;
  secrets.auth_password = devices::SecretText("auth-phrase-1");
  const devices::Fields fields = devices::fields_of(*book.find_device("r1"), book.find_set("core-v3"), secrets);
  // The context is listed although it is empty, while the privacy pass phrase, which was not
  // given, has no entry.
  const std::map<int, std::string> expected = {
      {run::kAddress, "192.0.2.7"}, {run::kPort, "1161"},        {run::kVersion, "v3"},
      {run::kTimeout, "3"},         {run::kContext, ""},          {run::kAuthUser, "ops"},
      {run::kAuthProtocol, "SHA1"}, {run::kPrivProtocol, "AES128"}, {run::kAuthPassword, "auth-phrase-1"}};
  // Gathered into a map, so the order of the fields doesn't matter, but a control too many or too
  // few makes the maps differ.
  std::map<int, std::string> got;
  for (const devices::Field& f : fields.values) got[f.control] = f.value.text();
  EXPECT_EQ(got, expected);
  EXPECT_EQ(fields.retries, 2);
  EXPECT_EQ(devices::missing_secrets(*book.find_set("core-v3"), secrets),
            std::vector<devices::SecretKind>{devices::SecretKind::priv_password});
}

}  // namespace
