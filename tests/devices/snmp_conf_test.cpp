// net-snmp's configuration files: what is read, in which order, and the
// files that are refused.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>

#include <gtest/gtest.h>

#include "devices/snmp_conf.h"
#include "run/controls.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Writes a file with exactly the given mode, making its folders first. An existing file is emptied
// and written anew, so a test can call this twice for one path. The default 0600 is what a file
// with a pass phrase needs to be accepted.
void write_file(const std::string& path, const std::string& text, unsigned mode = 0600) {
  fs::create_directories(fs::path(path).parent_path());
  // The unnamed stream is closed at the end of this statement, so the text is in the file before
  // the mode changes or a reader opens it.
  std::ofstream(path) << text;
  ::chmod(path.c_str(), mode);
}

// Values by control number, with pass phrases in plain text for comparing. If a control came twice
// the later value would win. Indexing the result with a control that was not set gives an empty
// string, so a test for absence has to use count.
std::map<int, std::string> fields(const devices::SnmpConf& conf) {
  std::map<int, std::string> got;
  for (const devices::Field& f : conf.fields.values) got[f.control] = f.value.text();
  return got;
}

// Three files are laid over each other. The port goes from 1161 in etc to 2161 in the host's file,
// the privacy protocol from AES at home to AES-256-C for the host, and the community from etc
// stays because no later file sets one.
TEST(SnmpConf, ReadsTheDefaultsAndAHostsFileOverThem) {
  testsupport::TempDir dir;
  const std::string etc = dir / "etc";
  const std::string home = dir / "home/.snmp";
  // Mode 0644 is accepted here as the file holds no pass phrase. The mibs line is no field of the
  // result, and reading goes on after it.
  write_file(etc + "/snmp.conf", "mibs :\ndefVersion 2c\ndefCommunity sitewide\ndefaultPort 1161\n", 0644);
  // Covers the spellings the parser has to take: a directive in lower case, a quoted value with a
  // blank in it, and a section name in brackets before a directive on the same line.
  write_file(home + "/snmp.conf",
             "# mine\n"
             "defversion 3\n"
             "defSecurityName ops\n"
             "defSecurityLevel authPriv\n"
             "defAuthType SHA-256\n"
             "defPrivType AES\n"
             "defAuthPassphrase \"two words\"\n"
             "[snmp] defPrivPassphrase priv-phrase-1\n"
             "defContext ctx\n");
  write_file(home + "/hosts/192.0.2.7.conf", "defPrivType AES-256-C\ndefaultPort 2161\n");
  devices::SnmpConf conf;
  std::string error;
  // The order of the folders matters: what a later one says replaces what an earlier one said.
  ASSERT_TRUE(devices::read_snmp_conf({etc, home}, "192.0.2.7", conf, error)) << error;
  const std::map<int, std::string> expected = {
      {run::kVersion, "v3"},
      {run::kCommunity, "sitewide"},
      {run::kAuthUser, "ops"},
      {run::kContext, "ctx"},
      {run::kPort, "2161"},
      {run::kAuthProtocol, "HMAC192SHA256"},
      {run::kPrivProtocol, "AES256"},
      {run::kAuthPassword, "two words"},
      {run::kPrivPassword, "priv-phrase-1"},
  };
  EXPECT_EQ(fields(conf), expected);
  EXPECT_EQ(conf.files, (std::vector<std::string>{etc + "/snmp.conf", home + "/snmp.conf",
                                                  home + "/hosts/192.0.2.7.conf"}));
  EXPECT_TRUE(conf.host_credentials);

  // Another host: the defaults alone; a host that could name another file: none.
  ASSERT_TRUE(devices::read_snmp_conf({etc, home}, "192.0.2.8", conf, error)) << error;
  // The same conf is read into again, so the host's 2161 must be gone and not linger from the
  // first call.
  EXPECT_EQ(fields(conf)[run::kPort], "1161");
  // Joined to the hosts folder, "../evil" would lead to this file. Port 9 in the result would show
  // that it was read; the call itself still succeeds, with the defaults.
  write_file(dir / "home/.snmp/evil.conf", "defaultPort 9\n");
  ASSERT_TRUE(devices::read_snmp_conf({etc, home}, "../evil", conf, error)) << error;
  EXPECT_EQ(fields(conf)[run::kPort], "1161");
}

TEST(SnmpConf, TheLevelDecidesTheProtocolsAsNetSnmpsToolsDo) {
  struct Case {
    const char* lines;
    const char* auth;
    const char* priv;
  };
  // The level comes first and the types only fill it in: authNoPriv with no type gives MD5,
  // authPriv with only SHA gives SHA1 and DES, and noAuthNoPriv gives None twice even though both
  // types are named.
  for (const Case& c : std::vector<Case>{
           {"defAuthType SHA\n", "None", "None"},  // no level: noAuthNoPriv
           {"defSecurityLevel authNoPriv\n", "MD5", "None"},
           {"defSecurityLevel authPriv\ndefAuthType SHA\n", "SHA1", "DES"},
           {"defSecurityLevel noAuthNoPriv\ndefAuthType SHA\ndefPrivType AES\n", "None", "None"},
           // Either AES-192/256 key extension.
           {"defSecurityLevel authPriv\ndefAuthType SHA\ndefPrivType AES-192\n", "SHA1", "AES192B"},
           {"defSecurityLevel authPriv\ndefAuthType SHA\ndefPrivType AES-256-C\n", "SHA1", "AES256"},
       }) {
    SCOPED_TRACE(c.lines);
    testsupport::TempDir dir;
    write_file(dir / "snmp.conf", std::string("defVersion 3\n") + c.lines);
    devices::SnmpConf conf;
    std::string error;
    ASSERT_TRUE(devices::read_snmp_conf({dir.path()}, "", conf, error)) << error;
    // A field that was left out would read as an empty string here, so "None" has to be set
    // explicitly.
    EXPECT_EQ(fields(conf)[run::kAuthProtocol], c.auth);
    EXPECT_EQ(fields(conf)[run::kPrivProtocol], c.priv);
  }
  // Files that say nothing of security leave the protocols to the command line.
  testsupport::TempDir dir;
  write_file(dir / "snmp.conf", "defCommunity x\n");
  devices::SnmpConf conf;
  std::string error;
  ASSERT_TRUE(devices::read_snmp_conf({dir.path()}, "", conf, error)) << error;
  EXPECT_EQ(fields(conf).count(run::kAuthProtocol), 0u);
}

TEST(SnmpConf, RefusesAPassPhraseOthersMayReadAndValuesItCannotUse) {
  struct Case {
    const char* text;
    unsigned mode;
    const char* error;
  };
  // The first two rows fail on the mode, where reading by the group is enough (0640). The others
  // use 0600, so that only the value can be the reason. Line numbers in the messages count comment
  // lines too: the bad line after the comment is 2.
  for (const Case& c : std::vector<Case>{
           {"defAuthPassphrase auth-phrase-1\n", 0644, "holds a pass phrase and others may read or change it (mode 0644)"},
           {"defPassphrase auth-phrase-1\n", 0640, "(mode 0640)"},
           {"defVersion 2p\n", 0600, ":1: defVersion takes 1, 2c or 3"},
           {"# a comment\ndefPrivType AES-512\n", 0600,
            ":2: defPrivType takes DES, 3DES, AES, AES-192, AES-256, AES-192-C or AES-256-C"},
           {"defaultPort 0\n", 0600, "defaultPort takes a port"},
           {"defSecurityLevel high\n", 0600, "takes noAuthNoPriv, authNoPriv or authPriv"},
       }) {
    SCOPED_TRACE(c.text);
    testsupport::TempDir dir;
    write_file(dir / "snmp.conf", c.text, c.mode);
    devices::SnmpConf conf;
    std::string error;
    EXPECT_FALSE(devices::read_snmp_conf({dir.path()}, "", conf, error));
    // The message has to name the file and the reason, but must not repeat the pass phrase.
    EXPECT_NE(error.find(dir / "snmp.conf"), std::string::npos) << error;
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
    EXPECT_EQ(error.find("auth-phrase-1"), std::string::npos) << error;
  }
  // A community in a file others read is what net-snmp's tools take too.
  testsupport::TempDir dir;
  write_file(dir / "snmp.conf", "defCommunity public\n", 0644);
  devices::SnmpConf conf;
  std::string error;
  EXPECT_TRUE(devices::read_snmp_conf({dir.path()}, "", conf, error)) << error;
}

TEST(SnmpConf, FoldersComeFromSnmpConfPathElseEtcAndHome) {
  // A null first argument stands for an unset variable. With no home either, only the system's
  // folder is left.
  EXPECT_EQ(devices::snmp_conf_folders(nullptr, "/home/ops"),
            (std::vector<std::string>{"/etc/snmp", "/home/ops/.snmp"}));
  EXPECT_EQ(devices::snmp_conf_folders(nullptr, nullptr), (std::vector<std::string>{"/etc/snmp"}));
  // A given path replaces both default folders, and the empty part between the two colons is
  // dropped.
  EXPECT_EQ(devices::snmp_conf_folders("/a::/b", "/home/ops"), (std::vector<std::string>{"/a", "/b"}));
}

TEST(SnmpConf, AnImportMakesASetWithItsSecretsAndADevice) {
  testsupport::TempDir dir;
  write_file(dir / "snmp.conf",
             "defVersion 3\ndefSecurityName ops\ndefSecurityLevel authNoPriv\ndefAuthType SHA\n"
             "defAuthPassphrase auth-phrase-1\ndefaultPort 1161\n");
  devices::SnmpConf conf;
  std::string error;
  ASSERT_TRUE(devices::read_snmp_conf({dir.path()}, "192.0.2.7", conf, error)) << error;
  devices::ImportedConf imported;
  // The third argument becomes the name under which the device refers to its set, as the check of
  // device.credentials shows.
  ASSERT_TRUE(devices::import_snmp_conf(conf, "192.0.2.7", "snmp.conf", "edge", imported, error)) << error;
  EXPECT_EQ(imported.set.user, "ops");
  EXPECT_EQ(imported.set.security_level(), "authNoPriv");
  EXPECT_EQ(imported.set.auth_protocol, "SHA1");
  EXPECT_EQ(imported.secrets.auth_password.text(), "auth-phrase-1");
  EXPECT_TRUE(imported.secrets.priv_password.empty());
  EXPECT_EQ(imported.device.address, "192.0.2.7");
  EXPECT_EQ(imported.device.port, 1161);
  EXPECT_EQ(imported.device.credentials, "snmp.conf");
  // No version, no set.
  write_file(dir / "snmp.conf", "defCommunity x\n");
  // The conf used before is read into again; if its version 3 stayed, the import below would
  // succeed.
  ASSERT_TRUE(devices::read_snmp_conf({dir.path()}, "", conf, error)) << error;
  EXPECT_FALSE(devices::import_snmp_conf(conf, "", "s", "", imported, error));
  EXPECT_EQ(error, "net-snmp's files give no defVersion");
}

}  // namespace
