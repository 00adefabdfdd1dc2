// What a scan takes as its targets, and what it leaves out or refuses.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "discover/targets.h"

namespace {

// The addresses as text, in the order the scan would take them, so that one comparison checks
// content, order and duplicates.
std::vector<std::string> texts(const discover::Targets& t) {
  std::vector<std::string> out;
  for (const auto& a : t.addresses) out.push_back(a.text());
  return out;
}

TEST(DiscoverTargets, RangesListsAndNames) {
  std::string error;
  const auto t = discover::parse_targets("198.18.1.0/30, 198.18.2.7-9 198.18.2.8 198.18.3.4/31 2001:db8::/126 core-sw1",
                                         false, error);
  ASSERT_TRUE(t) << error;
  // The /30 leaves out its network and broadcast addresses; a /31 keeps both;
  // an address named twice is scanned once.
  EXPECT_EQ(texts(*t), (std::vector<std::string>{"198.18.1.1", "198.18.1.2", "198.18.2.7", "198.18.2.8",
                                                 "198.18.2.9", "198.18.3.4", "198.18.3.5", "2001:db8::", "2001:db8::1",
                                                 "2001:db8::2", "2001:db8::3"}));
  EXPECT_EQ(t->names, std::vector<std::string>{"core-sw1"});
  // The two ends of the /30.
  EXPECT_EQ(t->left_out, 2u);

  // A /24 has 256 addresses; without .0 and .255 there are 254.
  const auto wide = discover::parse_targets("198.18.0.0/24", false, error);
  ASSERT_TRUE(wide);
  EXPECT_EQ(wide->addresses.size(), 254u);
  EXPECT_EQ(wide->addresses.front().text(), "198.18.0.1");
  EXPECT_EQ(wide->addresses.back().text(), "198.18.0.254");
}

TEST(DiscoverTargets, Refusals) {
  // The limits in numbers: a /15 is 131072 addresses, over 65536 but allowed when insist is set; a
  // /8 is 16777216 and refused even then. An IPv6 /119 is 512, twice what a /120 holds.
  const struct {
    const char* text;
    bool insist;
    const char* says;
  } cases[] = {
      {"10.0.0.0/15", false, "more than 65536 addresses"},
      {"10.0.0.0/8", true, "the most a scan takes"},
      {"2001:db8::/119", false, "/120 (256 addresses) at the widest"},
      {"224.0.0.1", false, "never scanned"},
      {"255.255.255.255", false, "never scanned"},
      {"ff02::1", false, "never scanned"},
      {"198.18.1.9-3", false, "no address range"},
      {"198.18.1.1/33", false, "no address range"},
      {"core-sw1:161", false, "no address, range or host name"},
      {"bad_name!", false, "no address, range or host name"},
      {"@", false, "no file named"},
      {"", false, "no address to scan"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(discover::parse_targets(c.text, c.insist, error)) << c.text;
    EXPECT_NE(error.find(c.says), std::string::npos) << c.text << ": " << error;
  }
  std::string error;
  // 131072 less the network and broadcast addresses.
  EXPECT_EQ(discover::parse_targets("10.0.0.0/15", true, error)->addresses.size(), 131070u);
  // Multicast and the reserved range inside a range are left out, not sent to.
  const auto t = discover::parse_targets("223.255.255.254-224.0.0.1", false, error);
  ASSERT_TRUE(t) << error;
  EXPECT_EQ(texts(*t), (std::vector<std::string>{"223.255.255.254", "223.255.255.255"}));
  EXPECT_EQ(t->left_out, 2u);
}

TEST(DiscoverTargets, FromAFile) {
  const std::string path = testing::TempDir() + "/i44-targets.txt";
  // A comment may follow an entry, commas work as on the command line, and an empty line is
  // skipped.
  std::ofstream(path) << "# lab\n198.18.5.1  # core\n198.18.5.2,198.18.5.3\n\ncore-sw2\n";
  std::string error;
  const auto t = discover::parse_targets("@" + path + " 198.18.5.9", false, error);
  ASSERT_TRUE(t) << error;
  EXPECT_EQ(texts(*t), (std::vector<std::string>{"198.18.5.1", "198.18.5.2", "198.18.5.3", "198.18.5.9"}));
  EXPECT_EQ(t->names, std::vector<std::string>{"core-sw2"});
  // The file now names itself, which would have no end if files could name others.
  std::ofstream(path) << "@" << path << "\n";
  EXPECT_FALSE(discover::parse_targets("@" + path, false, error));
  EXPECT_NE(error.find("does not name other files"), std::string::npos) << error;
  EXPECT_FALSE(discover::parse_targets("@/nonexistent/i44", false, error));
}

}  // namespace
