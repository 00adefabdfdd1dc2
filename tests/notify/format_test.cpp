// Notifications as text: the command line's block, the binding line and its
// continuation lines, names through a store, and CSV.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "mib/store.h"
#include "notify/format.h"
#include "notify/names.h"

namespace {

// Checks the text made of one fixed notification, a linkDown trap, against exact strings for the
// block, the header line, a binding line and a CSV row. link_down() builds that entry with three
// bindings and the version number asked for, and the tests then change kind, user or security
// level on their own copy. The fixture pins the time zone around each test because times are
// printed in local time: 14:05:09.042 UTC has to come out as 15:05:09.042+01:00.
notify::Entry link_down(int version) {
  notify::Entry e;
  // 2025-03-01 14:05:09.042 UTC
  e.time = std::chrono::system_clock::time_point(std::chrono::milliseconds(1740837909042LL));
  e.sender_ip = snmp::IpAddress::v4({192, 0, 2, 7});
  e.sender_port = 49152;
  snmp::Notification& n = e.notification;
  n.version = version;
  n.trap_oid = snmp::Oid("1.3.6.1.6.3.1.1.5.3");
  snmp::Vb up(snmp::Oid("1.3.6.1.2.1.1.3.0"));
  up.set_uint32(snmp::sNMP_SYNTAX::TIMETICKS, 123456);
  snmp::Vb trap(snmp::Oid("1.3.6.1.6.3.1.1.4.1.0"));
  trap.set_oid_value(n.trap_oid);
  snmp::Vb index(snmp::Oid("1.3.6.1.2.1.2.2.1.1.3"));
  index.set_int32(3);
  n.vbs = {up, trap, index};
  return e;
}

class FormatTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* tz = std::getenv("TZ");
    // getenv gives null for an unset variable, which std::string cannot take, so that case is
    // saved as empty text and had_ tells it from a TZ set to nothing.
    saved_ = tz ? tz : "";
    had_ = tz != nullptr;
    ::setenv("TZ", "UTC-1", 1);  // one hour east of UTC, no summer time
    ::tzset();
  }
  void TearDown() override {
    // An unset TZ is removed again, not set to an empty string, since the two can mean different
    // zones.
    if (had_) ::setenv("TZ", saved_.c_str(), 1); else ::unsetenv("TZ");
    ::tzset();
  }
  std::string saved_;
  bool had_ = false;
};

TEST_F(FormatTest, BlockOfEachVersion) {
  // With an empty Naming the OIDs stay numbers. The 123456 ticks are hundredths of a second,
  // 1234.56 s, hence 0:20:34.56.
  EXPECT_EQ(notify::block(link_down(1), {}),
            "Notification 2025-03-01T15:05:09.042+01:00 from 192.0.2.7:49152 v2c Trap 1.3.6.1.6.3.1.1.5.3\n"
            "Oid = 1.3.6.1.2.1.1.3.0  Value = 0:20:34.56\n"
            "Oid = 1.3.6.1.6.3.1.1.4.1.0  Value = 1.3.6.1.6.3.1.1.5.3\n"
            "Oid = 1.3.6.1.2.1.2.2.1.1.3  Value = 3\n");
  // The version is the number used in the message itself: 0 is SNMPv1, 1 is SNMPv2c and 3 is
  // SNMPv3.
  notify::Entry v1 = link_down(0);
  EXPECT_EQ(notify::header_line(v1, {}).substr(0, 12), "Notification");
  EXPECT_NE(notify::header_line(v1, {}).find(" v1 Trap "), std::string::npos);
  notify::Entry v3 = link_down(3);
  v3.notification.kind = snmp::NotificationKind::inform;
  v3.notification.security_level = snmp::SNMP_SECURITY_LEVEL_AUTH_PRIV;
  v3.notification.user = "alice";
  EXPECT_EQ(notify::header_line(v3, {}),
            "Notification 2025-03-01T15:05:09.042+01:00 from 192.0.2.7:49152 v3 authPriv user alice Inform "
            "1.3.6.1.6.3.1.1.5.3");
  v3.notification.trap_oid = snmp::Oid();
  EXPECT_EQ(notify::trap_text(v3.notification, {}), "(no snmpTrapOID.0)");
}

TEST_F(FormatTest, NamesComeFromTheStore) {
  const auto node = [](const char* module, const char* name, mib::Arcs oid) {
    mib::Node n;
    n.module = module;
    n.name = name;
    n.oid = std::move(oid);
    return n;
  };
  std::vector<mib::Node> nodes{node("IF-MIB", "linkDown", {1, 3, 6, 1, 6, 3, 1, 1, 5, 3}),
                               node("IF-MIB", "ifIndex", {1, 3, 6, 1, 2, 1, 2, 2, 1, 1}),
                               node("SNMPv2-MIB", "sysUpTime", {1, 3, 6, 1, 2, 1, 1, 3})};
  // A name also covers the instances below its node: the node ending in 1.1 turns the binding
  // ending in 1.1.3 into IF-MIB::ifIndex.3.
  const auto store = std::make_shared<const mib::Store>(std::move(nodes));
  const notify::Naming naming = notify::mib_naming(store);
  const std::string text = notify::block(link_down(1), naming);
  EXPECT_NE(text.find(" v2c Trap IF-MIB::linkDown\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Oid = SNMPv2-MIB::sysUpTime.0  Value = (123456) 0:20:34.56\n"), std::string::npos);
  EXPECT_NE(text.find("Oid = IF-MIB::ifIndex.3  Value = 3\n"), std::string::npos);
  EXPECT_NE(text.find("Oid = 1.3.6.1.6.3.1.1.4.1.0  Value ="), std::string::npos);  // unknown: numbers
}

TEST_F(FormatTest, AValueOfManyLinesCannotPassForABlockOrABinding) {
  struct Case {
    const char* name;
    std::string value;
    std::string want;
  } cases[] = {
      {"plain", "eth0", "Oid = 1.3  Value = eth0\n"},
      {"empty", "", "Oid = 1.3  Value =\n"},
      {"forged block", "up\nNotification 2025 from 10.0.0.1:1 v2c Trap 1.3\r\nOid = 1.3  Value = x",
       "Oid = 1.3  Value = up\n  Notification 2025 from 10.0.0.1:1 v2c Trap 1.3\n  Oid = 1.3  Value = x\n"},
      {"hex dump",
       "  30 31 32 33 34 35 36 37 38 39 3A 3B 3C 3D 3E 3F    0123456789:;<=>?\n"
       "  40 41                                              @A\n",
       "Oid = 1.3  Value =   30 31 32 33 34 35 36 37 38 39 3A 3B 3C 3D 3E 3F    0123456789:;<=>?\n"
       "  40 41                                              @A\n"},
      {"terminal escape", "\x1b[2Jred\x07", "Oid = 1.3  Value = \\x1b[2Jred\\x07\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Lines after the first must start with two blanks, so none can begin with Notification or Oid
    // as a real block or binding does. The hex dump's second line has its blanks already and gets
    // no more; a final newline adds no empty line.
    EXPECT_EQ(notify::binding_line({"1.3", c.value}), c.want);
  }
}

TEST_F(FormatTest, CsvQuotesWhatNeedsIt) {
  EXPECT_EQ(notify::csv_header(), "Time,Sender,Version,Kind,Notification,Bindings\r\n");
  notify::Entry e = link_down(3);
  e.notification.user = "ops";
  e.notification.security_level = snmp::SNMP_SECURITY_LEVEL_AUTH_NOPRIV;
  snmp::Vb text(snmp::Oid("1.3.6.1.2.1.1.5.0"));
  // The value holds a comma and quotes, so the whole Bindings field is quoted and each quote
  // inside it doubled, while the fields without such characters stay bare.
  text.set_octets(snmp::sNMP_SYNTAX::OCTETS, {'a', ',', '"', 'b', '"'});
  e.notification.vbs.push_back(text);
  EXPECT_EQ(notify::csv_row(e, {}),
            "2025-03-01T15:05:09.042+01:00,192.0.2.7:49152,v3 authNoPriv user ops,Trap,1.3.6.1.6.3.1.1.5.3,"
            "\"1.3.6.1.2.1.1.3.0 = 0:20:34.56; 1.3.6.1.6.3.1.1.4.1.0 = 1.3.6.1.6.3.1.1.5.3; "
            "1.3.6.1.2.1.2.2.1.1.3 = 3; 1.3.6.1.2.1.1.5.0 = a,\"\"b\"\"\"\r\n");
}

}  // namespace
