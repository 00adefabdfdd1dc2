// The receiver's own engine ID and boots, kept in a file across runs.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "notify/engine_state.h"
#include "temp_dir.h"

namespace {

class EngineStateTest : public ::testing::Test {
 protected:
  // Reads the whole file; one that cannot be opened gives an empty string.
  std::string contents() const {
    std::ifstream in(path_);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  notifytest::TempDir temp_{"engine"};
  // Members are initialised in the order of declaration: this reference needs temp_ built before
  // it, and path_ needs this one. The test makes none of the folders in path_, so saving the state
  // has to create them.
  const std::string& dir_ = temp_.path();
  const std::string path_ = dir_ + "/state/snmp-browser/notify-engine";
};

TEST_F(EngineStateTest, TheIdStaysAndTheBootsGoUp) {
  std::string warning;
  const notify::EngineState first = notify::advance_engine_state(path_, warning);
  EXPECT_EQ(warning, "");
  EXPECT_EQ(first.boots, 1u);
  // By the SNMP engine ID format, four bytes hold the enterprise number with the top bit set, and
  // the fifth gives the format, 5 for octets of one's own choice. That leaves eight of the 13
  // bytes for the ID proper.
  ASSERT_EQ(first.engine_id.size(), 13u);
  EXPECT_EQ(first.engine_id[0], 0x80);
  EXPECT_EQ(first.engine_id[4], 0x05);
  struct stat st {};
  ASSERT_EQ(::stat(path_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  const notify::EngineState second = notify::advance_engine_state(path_, warning);
  EXPECT_EQ(second.engine_id, first.engine_id);
  EXPECT_EQ(second.boots, 2u);
  // Taking the text from "boots" to its end also checks that this is the last line and that it
  // ends in a newline.
  EXPECT_EQ(contents().substr(contents().find("boots")), "boots 2\n");
  EXPECT_NE(notify::new_engine_id(), first.engine_id);
}

TEST_F(EngineStateTest, ABrokenOrWornOutStateStartsAnew) {
  std::string warning;
  const notify::EngineState first = notify::advance_engine_state(path_, warning);
  // In turn: an empty file, an ID that is not hex, an ID of two bytes, no ID, negative boots, and
  // boots whose next step would be 2147483647, the ceiling SNMPv3 sets for the counter.
  for (const char* broken : {"", "engine-id zz\nboots 3\n", "engine-id 0102\nboots 3\n", "boots 3\n",
                             "engine-id 8000000005010203\nboots -4\n", "engine-id 8000000005010203\nboots 2147483646\n"}) {
    SCOPED_TRACE(broken);
    // The temporary stream is closed at the end of this statement, so the text is in the file
    // before the state is read.
    std::ofstream(path_, std::ios::trunc) << broken;
    const notify::EngineState s = notify::advance_engine_state(path_, warning);
    EXPECT_EQ(s.boots, 1u);
    // Boots may go back to 1 only together with a new ID, since SNMPv3 peers that remember the old
    // ID with higher boots would reject the messages as outdated.
    EXPECT_NE(s.engine_id, first.engine_id);
  }
  std::ofstream(path_, std::ios::trunc) << "engine-id 8000000005010203\nboots 41\n";
  const notify::EngineState s = notify::advance_engine_state(path_, warning);
  EXPECT_EQ(s.boots, 42u);
  EXPECT_EQ(s.engine_id, (std::vector<std::uint8_t>{0x80, 0, 0, 0, 5, 1, 2, 3}));
}

TEST_F(EngineStateTest, AStateThatCannotBeKeptIsUsedWithAWarning) {
  std::string warning;
  // A regular file stands where a folder is needed, so saving fails whatever the user's
  // permissions.
  std::ofstream(dir_ + "/file") << "x";
  const notify::EngineState s = notify::advance_engine_state(dir_ + "/file/notify-engine", warning);
  EXPECT_EQ(s.boots, 1u);
  EXPECT_EQ(s.engine_id.size(), 13u);
  EXPECT_EQ(warning, "the receiver's engine ID cannot be kept in " + dir_ + "/file/notify-engine");
}

TEST(EngineStatePath, FollowsXdgStateHomeThenHome) {
  const char* old_state = std::getenv("XDG_STATE_HOME");
  const char* old_home = std::getenv("HOME");
  // The values are copied because setenv may invalidate what getenv returned. Afterwards the old
  // pointers serve only to tell a variable that was set from one that was not.
  const std::string saved_state = old_state ? old_state : "";
  const std::string saved_home = old_home ? old_home : "";
  ::setenv("XDG_STATE_HOME", "/var/state-x", 1);
  EXPECT_EQ(notify::default_engine_state_path(), "/var/state-x/snmp-browser/notify-engine");
  ::setenv("XDG_STATE_HOME", "relative", 1);  // not absolute: ignored, as the XDG rules say
  ::setenv("HOME", "/home/op", 1);
  EXPECT_EQ(notify::default_engine_state_path(), "/home/op/.local/state/snmp-browser/notify-engine");
  if (old_state) ::setenv("XDG_STATE_HOME", saved_state.c_str(), 1); else ::unsetenv("XDG_STATE_HOME");
  if (old_home) ::setenv("HOME", saved_home.c_str(), 1); else ::unsetenv("HOME");
}

}  // namespace
