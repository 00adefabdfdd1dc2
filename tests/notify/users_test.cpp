// The SNMPv3 users of --trap-users and the window: fields, lines, the file.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "notify/users.h"
#include "temp_dir.h"
#include "snmp/v3.h"

namespace {

// Checks how text becomes SNMPv3 users or communities, and which input is refused with which
// message. The first tests hand strings straight to the parsers; the UsersFile fixture writes a
// real file, and its tests change the mode, the kind or the content before they call the readers.
// Either way the caller passes a vector and an error string, and a refusal is a false return with
// its reason in that string.
std::string text_of(const snmp::OctetStr& s) { return std::string(reinterpret_cast<const char*>(s.data()), s.len()); }

TEST(Users, LinesBecomeUsers) {
  std::vector<notify::ReceiverUser> users;
  std::string error;
  // The text mixes a comment, an empty line, a CRLF ending, a tab, blanks at both ends and a last
  // line without a newline; three of its five lines are users.
  ASSERT_TRUE(notify::parse_users("# comment\n\n"
                                  "alice SHA1 alice-pass AES256 alice-priv\r\n"
                                  "  bob\tMD5 bob-pass None None  \n"
                                  "carol None None None None",
                                  users, error))
      << error;
  ASSERT_EQ(users.size(), 3u);
  EXPECT_EQ(users[0].name(), "alice");
  EXPECT_EQ(users[0].user.auth_protocol, snmp::SNMP_AUTHPROTOCOL_HMACSHA);
  EXPECT_EQ(users[0].user.priv_protocol, snmp::SNMP_PRIVPROTOCOL_AES256W3DESKEYEXT);  // as the browser's AES256
  EXPECT_EQ(text_of(users[0].user.priv_password), "alice-priv");
  EXPECT_EQ(users[1].user.priv_protocol, snmp::SNMP_PRIVPROTOCOL_NONE);
  // None in a pass phrase column means no pass phrase, so it comes out with length 0 and not as
  // four characters.
  EXPECT_EQ(users[1].user.priv_password.len(), 0u);
  EXPECT_EQ(users[2].user.auth_protocol, snmp::SNMP_AUTHPROTOCOL_NONE);
  EXPECT_EQ(users[2].auth_name, "None");
}

TEST(Users, BadLinesNameTheLineAndNeverAPassPhrase) {
  struct Case {
    const char* text;
    const char* error;
  } cases[] = {
      {"alice SHA1 secret-1", "line 1: 5 fields expected (USER AUTH-PROTOCOL AUTH-PASS PRIV-PROTOCOL PRIV-PASS), found 3"},
      {"\nalice sha1 secret-1 None None",
       "line 2: the authentication protocol is none of MD5, SHA1, HMAC128SHA224, HMAC192SHA256, HMAC256SHA384, "
       "HMAC384SHA512, None"},
      {"alice SHA1 secret-1 AES secret-2",
       "line 1: the privacy protocol is none of None, DES, 3DES, IDEA, AES128, AES192, AES256, AES192B, AES256B"},
      // Misordered: the pass phrase where the protocol belongs is never repeated.
      {"alice secret-MyAuth99 SHA1 None None",
       "line 1: the authentication protocol is none of MD5, SHA1, HMAC128SHA224, HMAC192SHA256, HMAC256SHA384, "
       "HMAC384SHA512, None"},
      {"alice SHA1 secret-1 secret-2 DES",
       "line 1: the privacy protocol is none of None, DES, 3DES, IDEA, AES128, AES192, AES256, AES192B, AES256B"},
      {"alice SHA1 secret7 None None",
       "line 1: the authentication pass phrase is shorter than 8 characters (RFC 3414 asks for at least 8)"},
      {"alice SHA1 secret-1 AES128 secret",
       "line 1: the privacy pass phrase is shorter than 8 characters (RFC 3414 asks for at least 8)"},
      {"alice None None DES secret-2", "line 1: privacy needs authentication"},
      {"alice SHA1 None None None", "line 1: an authentication pass phrase is missing"},
      {"alice SHA1 secret-1 DES None", "line 1: a privacy pass phrase is missing"},
      {"a123456789012345678901234567890123 MD5 secret-1 None None",
       "line 1: a user name has 1 to 32 characters and no spaces"},
      {"alice MD5 secret-1 None None\nalice SHA1 secret-3 None None", "line 2: user alice is given twice"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<notify::ReceiverUser> users;
    std::string error;
    EXPECT_FALSE(notify::parse_users(c.text, users, error));
    EXPECT_EQ(error, c.error);
    // The pass phrases in the table all contain the word secret, so this one search finds any of
    // them in a message.
    EXPECT_EQ(error.find("secret"), std::string::npos);
  }
}

// Communities, one a line, by the users file's rules; no message holds one.
TEST(Communities, LinesBecomeCommunitiesAndBadOnesNameTheLine) {
  std::vector<snmp::OctetStr> communities;
  std::string error;
  ASSERT_TRUE(notify::parse_communities("# ours\nops-net\n\n  lab \r\nwith space inside\n", communities, error)) << error;
  ASSERT_EQ(communities.size(), 3u);
  EXPECT_EQ(communities[1].get_printable(), "lab");
  EXPECT_EQ(communities[2].get_printable(), "with space inside");
  // The text is a std::string because one case has a NUL inside: the explicit length 9 keeps the
  // bytes after it, where a C string would end. The 256 x are one over the limit.
  const struct {
    std::string text;
    const char* error;
  } bad[] = {
      {"secret-1\nsecret-1\n", "line 2: a community is given twice"},
      {"ok\n" + std::string(256, 'x') + "\n", "line 2: a community has 1 to 255 characters on one line"},
      {std::string("secret\0x\n", 9), "line 1: a community has 1 to 255 characters on one line"},
  };
  for (const auto& c : bad) {
    SCOPED_TRACE(c.error);
    EXPECT_FALSE(notify::parse_communities(c.text, communities, error));
    EXPECT_EQ(error, c.error);
  }
  // An empty file lists none: every community is taken.
  ASSERT_TRUE(notify::parse_communities("# none yet\n", communities, error));
  // The vector is reused from the calls above; a successful parse must leave nothing of them in
  // it.
  EXPECT_TRUE(communities.empty());
}

// Each test gets a new fixture and so its own directory. The order of the members matters: dir_
// refers to the string inside temp_, and path_ is built from dir_.
class UsersFile : public ::testing::Test {
 protected:
  // The temporary stream closes at the end of the statement, so the line is written out before a
  // test reads the file. The umask shapes the mode, so the tests set it themselves.
  void SetUp() override { std::ofstream(path_) << "alice SHA1 secret-1 DES secret-2\n"; }
  notifytest::TempDir temp_{"users"};
  const std::string& dir_ = temp_.path();
  const std::string path_ = dir_ + "/users";
};

TEST_F(UsersFile, OnlyItsOwnerMayReadIt) {
  std::vector<notify::ReceiverUser> users;
  std::string error;
  // Not its group either: the message asks for the owner alone.
  for (mode_t refused : {0644, 0604, 0602, 0640, 0660, 0610, 0601}) {
    ::chmod(path_.c_str(), refused);
    // A failure prints the mode in decimal: 0644 shows as 420.
    EXPECT_FALSE(notify::read_users_file(path_, users, error)) << refused;
    EXPECT_EQ(error, path_ + " may be used by others than its owner; allow its owner alone (chmod 600 " + path_ + ")");
  }
  for (mode_t taken : {0600, 0400}) {
    ::chmod(path_.c_str(), taken);
    ASSERT_TRUE(notify::read_users_file(path_, users, error)) << error;
    // Both modes fill the same vector, so one user after the second read means that the reader
    // does not append.
    ASSERT_EQ(users.size(), 1u);
  }
}

TEST_F(UsersFile, ACommunitiesFileByTheSameRules) {
  const std::string path = dir_ + "/communities";
  std::ofstream(path) << "ops-net\n";
  std::vector<snmp::OctetStr> communities;
  std::string error;
  ::chmod(path.c_str(), 0644);
  EXPECT_FALSE(notify::read_communities_file(path, communities, error));
  EXPECT_EQ(error, path + " may be used by others than its owner; allow its owner alone (chmod 600 " + path + ")");
  ::chmod(path.c_str(), 0600);
  ASSERT_TRUE(notify::read_communities_file(path, communities, error)) << error;
  EXPECT_EQ(communities.size(), 1u);
  const std::string fifo = dir_ + "/fifo";
  // Mode 0600 meets the owner rule, which leaves the file's kind as the reason for the refusal.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_FALSE(notify::read_communities_file(fifo, communities, error));
  EXPECT_EQ(error, fifo + " is not a regular file");
}

TEST_F(UsersFile, WhatIsNotAFileOfUsersIsRefused) {
  std::vector<notify::ReceiverUser> users;
  std::string error;
  EXPECT_FALSE(notify::read_users_file(dir_ + "/missing", users, error));
  EXPECT_EQ(error.rfind("cannot open " + dir_ + "/missing: ", 0), 0u);
  // A FIFO would block a reader forever.
  const std::string fifo = dir_ + "/fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_FALSE(notify::read_users_file(fifo, users, error));
  EXPECT_EQ(error, fifo + " is not a regular file");
  EXPECT_FALSE(notify::read_users_file(dir_, users, error));
  ::chmod(path_.c_str(), 0600);
  std::ofstream(path_, std::ios::app) << "bob\n";
  EXPECT_FALSE(notify::read_users_file(path_, users, error));
  EXPECT_EQ(error, path_ + ": line 2: 5 fields expected (USER AUTH-PROTOCOL AUTH-PASS PRIV-PROTOCOL PRIV-PASS), found 1");
}

}  // namespace
