// A notification made from the MIB: its OBJECTS as instances of an index, the
// operator's values merged in, every value checked before anything is sent,
// and the SNMPv1 form an SNMPv2 notification takes (RFC 3584 3.2).
#include <gtest/gtest.h>

#include "mib/load.h"
#include "ops/notification.h"
#include "trapsend/definition.h"

namespace {

using setreq::Type;

const mib::Store& store() {
  static const std::shared_ptr<const mib::Store> s = mib::builtin();
  return *s;
}

std::vector<std::string> objects(const std::vector<trapsend::Row>& rows) {
  std::vector<std::string> out;
  for (const trapsend::Row& r : rows) out.push_back(r.object + "=" + r.value.value_or("?"));
  return out;
}

std::vector<std::string> printed(const std::vector<snmp::Vb>& vbs) {
  std::vector<std::string> out;
  for (const snmp::Vb& vb : vbs) out.push_back(vb.get_printable_oid() + "=" + vb.get_printable_value());
  return out;
}

TEST(TrapsendDefinition, ObjectsBecomeInstancesOfTheIndex) {
  const struct {
    const char* notification;
    const char* index;
    std::vector<std::string> rows;  // object=value ("?": none yet)
    const char* error;
  } cases[] = {
      // An INDEX object takes its value from the index.
      {"IF-MIB::linkDown", "3", {"IF-MIB::ifIndex.3=3", "IF-MIB::ifAdminStatus.3=?", "IF-MIB::ifOperStatus.3=?"}, ""},
      {"1.3.6.1.6.3.1.1.5.4", "12", {"IF-MIB::ifIndex.12=12", "IF-MIB::ifAdminStatus.12=?", "IF-MIB::ifOperStatus.12=?"}, ""},
      // Without an index the columns stay columns, for the check to refuse.
      {"linkUp", "", {"IF-MIB::ifIndex=?", "IF-MIB::ifAdminStatus=?", "IF-MIB::ifOperStatus=?"}, ""},
      // A scalar object is its instance .0 whatever the index.
      {"NET-SNMP-EXAMPLES-MIB::netSnmpExampleHeartbeatNotification", "7",
       {"NET-SNMP-EXAMPLES-MIB::netSnmpExampleHeartbeatRate.0=?"}, ""},
      {"coldStart", "", {}, ""},
      // A notification no MIB defines: its number, no objects.
      {"1.3.6.1.4.1.99999.0.7", "", {}, ""},
      {"linkDown", "x.y", {"IF-MIB::ifIndex.x.y=?", "IF-MIB::ifAdminStatus.x.y=?", "IF-MIB::ifOperStatus.x.y=?"},
       "the index x.y makes no instance of IF-MIB::ifIndex"},
      {"sysName", "", {}, "SNMPv2-MIB::sysName is a scalar, not a notification"},
      {"ifIndex.3", "", {}, "IF-MIB::ifIndex.3 is not a notification"},
      {"noSuchNotification", "", {}, "unknown notification: noSuchNotification"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.notification);
    const trapsend::Definition d = trapsend::define(store(), c.notification, c.index);
    EXPECT_EQ(objects(d.rows), c.rows);
    EXPECT_EQ(d.error, c.error);
  }
  EXPECT_EQ(trapsend::define(store(), "1.3.6.1.6.3.1.1.5.3", "3").name, "IF-MIB::linkDown");
  EXPECT_EQ(trapsend::define(store(), "1.3.6.1.4.1.99999.0.7", "").name, "1.3.6.1.4.1.99999.0.7");
}

TEST(TrapsendDefinition, BindingsGoOutTypedAfterUptimeAndTrapOid) {
  const trapsend::Definition d = trapsend::define(store(), "IF-MIB::linkDown", "3");
  std::vector<trapsend::Row> rows = d.rows;
  // Given by name or by number, a value goes to its object's row; any other
  // binding follows them.
  trapsend::merge(store(), rows,
                  {{"ifAdminStatus.3", Type::from_mib, "down"},
                   {"1.3.6.1.2.1.2.2.1.8.3", Type::integer, "7"},
                   {"sysContact.0", Type::text, "noc"}});
  trapsend::PrepareOptions options;
  options.uptime = 4200;
  trapsend::Prepared p = trapsend::prepare(store(), d, rows, options);
  EXPECT_TRUE(p.sendable());
  EXPECT_EQ(printed(p.bindings),
            (std::vector<std::string>{"1.3.6.1.2.1.1.3.0=0:00:42.00", "1.3.6.1.6.3.1.1.4.1.0=1.3.6.1.6.3.1.1.5.3",
                                      "1.3.6.1.2.1.2.2.1.1.3=3", "1.3.6.1.2.1.2.2.1.7.3=2", "1.3.6.1.2.1.2.2.1.8.3=7",
                                      "1.3.6.1.2.1.1.4.0=noc"}));

  // sysUpTime.0 given replaces ours; snmpTrapOID.0 is the notification itself.
  trapsend::merge(store(), rows, {{"sysUpTime.0", Type::timeticks, "99"}});
  p = trapsend::prepare(store(), d, rows, options);
  EXPECT_EQ(printed(p.bindings).front(), "1.3.6.1.2.1.1.3.0=0:00:00.99");
  EXPECT_EQ(p.bindings.size(), 6u);
  trapsend::merge(store(), rows, {{"snmpTrapOID.0", Type::oid, "1.3.6"}});
  p = trapsend::prepare(store(), d, rows, options);
  EXPECT_EQ(p.errors, std::vector<std::string>{
                          "SNMPv2-MIB::snmpTrapOID.0 is the notification itself: name the notification instead"});
  EXPECT_FALSE(p.sendable());
}

TEST(TrapsendDefinition, WhatStandsAgainstSending) {
  const trapsend::Definition d = trapsend::define(store(), "IF-MIB::linkUp", "2");
  std::vector<trapsend::Row> rows = d.rows;
  trapsend::PrepareOptions options;
  // Values missing.
  trapsend::Prepared p = trapsend::prepare(store(), d, rows, options);
  EXPECT_EQ(p.errors, (std::vector<std::string>{
                          "IF-MIB::ifAdminStatus.2 has no value: type one, or read the values from a device",
                          "IF-MIB::ifOperStatus.2 has no value: type one, or read the values from a device"}));
  // One read from a device, one the MIB refuses: sent only when forced.
  snmp::Vb admin{snmp::Oid("1.3.6.1.2.1.2.2.1.7.2")};
  admin.set_int32(1);
  snmp::Vb missing{snmp::Oid("1.3.6.1.2.1.2.2.1.8.2")};
  missing.set_exception(snmp::sNMP_SYNTAX::NOSUCHINSTANCE);
  EXPECT_EQ(trapsend::objects_to_read(store(), rows).size(), 2u);
  trapsend::take_read_values(store(), rows, {admin, missing});
  trapsend::merge(store(), rows, {{"ifOperStatus.2", Type::integer, "42"}});
  p = trapsend::prepare(store(), d, rows, options);
  EXPECT_TRUE(p.errors.empty());
  ASSERT_EQ(p.refusals.size(), 1u);
  EXPECT_NE(p.refusals[0].find("42 is not one of IF-MIB::ifOperStatus.2's values"), std::string::npos);
  EXPECT_FALSE(p.sendable());
  options.force = true;
  p = trapsend::prepare(store(), d, rows, options);
  EXPECT_TRUE(p.sendable());
  EXPECT_EQ(printed(p.bindings)[3], "1.3.6.1.2.1.2.2.1.7.2=1");
  // A column without its row's index is never a binding, forced or not.
  std::vector<trapsend::Row> columns = trapsend::define(store(), "IF-MIB::linkUp", "").rows;
  trapsend::merge(store(), columns, {{"ifIndex", Type::integer, "1"}});
  p = trapsend::prepare(store(), d, columns, options);
  EXPECT_EQ(p.errors.front(), "IF-MIB::ifIndex is a column: give the index of its row");
  // SNMPv1 has no Counter64.
  options.v1 = true;
  std::vector<trapsend::Row> big = rows;
  trapsend::merge(store(), big, {{"1.3.6.1.4.1.99999.1.0", Type::counter64, "5"}});
  EXPECT_FALSE(trapsend::prepare(store(), d, big, options).errors.empty());
}

snmp::Vb oid_binding(const char* name, const char* value) {
  snmp::Vb vb{snmp::Oid(name)};
  vb.set_oid_value(snmp::Oid(value));
  return vb;
}

TEST(TrapsendV1, AnSnmpv2NotificationAsATrapPdu) {
  snmp::Vb up{snmp::Oid("1.3.6.1.2.1.1.3.0")};
  up.set_uint32(snmp::sNMP_SYNTAX::TIMETICKS, 1234);
  snmp::Vb index{snmp::Oid("1.3.6.1.2.1.2.2.1.1.3")};
  index.set_int32(3);
  const std::array<std::uint8_t, 4> agent{192, 0, 2, 9};
  const struct {
    std::vector<snmp::Vb> bindings;
    const char* enterprise;
    int generic;
    int specific;
    std::vector<std::string> left;
  } cases[] = {
      // A standard trap: its generic number, snmpTraps as the enterprise.
      {{up, oid_binding("1.3.6.1.6.3.1.1.4.1.0", "1.3.6.1.6.3.1.1.5.3"), index}, "1.3.6.1.6.3.1.1.5", 2, 0,
       {"1.3.6.1.2.1.2.2.1.1.3=3"}},
      // ... or the enterprise the notification names, which then leaves the bindings.
      {{up, oid_binding("1.3.6.1.6.3.1.1.4.1.0", "1.3.6.1.6.3.1.1.5.1"),
        oid_binding("1.3.6.1.6.3.1.1.4.3.0", "1.3.6.1.4.1.8072.3.2.10")},
       "1.3.6.1.4.1.8072.3.2.10", 0, 0, {}},
      // Enterprise-specific, the 0 before the last number left out ...
      {{up, oid_binding("1.3.6.1.6.3.1.1.4.1.0", "1.3.6.1.4.1.8072.4.0.3"), index}, "1.3.6.1.4.1.8072.4", 6, 3,
       {"1.3.6.1.2.1.2.2.1.1.3=3"}},
      // ... and kept when it is no 0; snmpTrapEnterprise.0 stays a binding then.
      {{up, oid_binding("1.3.6.1.6.3.1.1.4.1.0", "1.3.6.1.4.1.99999.7"),
        oid_binding("1.3.6.1.6.3.1.1.4.3.0", "1.3.6.1.4.1.8072")},
       "1.3.6.1.4.1.99999", 6, 7, {"1.3.6.1.6.3.1.1.4.3.0=1.3.6.1.4.1.8072"}},
  };
  for (const auto& c : cases) {
    const ops::V1Trap t = ops::to_v1(c.bindings, agent);
    SCOPED_TRACE(c.enterprise);
    EXPECT_EQ(t.error, "");
    EXPECT_EQ(t.fields.enterprise.get_printable(), c.enterprise);
    EXPECT_EQ(t.fields.generic_trap, c.generic);
    EXPECT_EQ(t.fields.specific_trap, c.specific);
    EXPECT_EQ(t.fields.time_stamp, 1234u);
    EXPECT_EQ(t.fields.agent_address, agent);
    EXPECT_EQ(printed(t.bindings), c.left);
  }
  snmp::Vb big{snmp::Oid("1.3.6.1.4.1.99999.1.0")};
  big.set_counter64(5);
  EXPECT_NE(ops::to_v1({up, oid_binding("1.3.6.1.6.3.1.1.4.1.0", "1.3.6.1.6.3.1.1.5.1"), big}, agent).error, "");
  EXPECT_NE(ops::to_v1({up}, agent).error, "");
  EXPECT_STREQ(ops::generic_trap_name(2), "linkDown");
  EXPECT_STREQ(ops::generic_trap_name(6), "enterpriseSpecific");
}

}  // namespace
