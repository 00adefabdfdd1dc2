// Bindings in names form: the one formatter of the front ends and windows.
#include <gtest/gtest.h>

#include "mib/load.h"
#include "present/names.h"
#include "snmp/vb.h"

namespace {

namespace S = snmp::sNMP_SYNTAX;

// Gives a binding with an OID and no value yet; the tests add the value through the setter for the
// type they need.
snmp::Vb vb(std::vector<std::uint32_t> oid) { return snmp::Vb(snmp::Oid(std::move(oid))); }

TEST(NamesBinding, OidByNameAndValueAsTheMibDescribesIt) {
  const auto store = mib::builtin();
  struct Case {
    snmp::Vb vb;
    const char* line;
  };
  // v is assigned anew for each case, and the vector keeps a copy, so later changes to v do not
  // reach the cases already stored.
  std::vector<Case> cases;
  snmp::Vb v = vb({1, 3, 6, 1, 2, 1, 2, 2, 1, 8, 3});
  v.set_int32(1);
  // The number is shown with its label from the MIB's enumeration.
  cases.push_back({v, "Oid = IF-MIB::ifOperStatus.3  Value = up(1)"});
  v = vb({1, 3, 6, 1, 2, 1, 2, 2, 1, 6, 3});
  v.set_octets(S::OCTETS, {0x00, 0x0c, 0x29, 0x12, 0x34, 0x56});
  cases.push_back({v, "Oid = IF-MIB::ifPhysAddress.3  Value = 00:0c:29:12:34:56"});
  v = vb({1, 3, 6, 1, 2, 1, 1, 3, 0});
  // Ticks are hundredths of a second: 123456 are 1234.56 s, which is 20 minutes and 34.56 seconds.
  v.set_uint32(S::TIMETICKS, 123456);
  cases.push_back({v, "Oid = SNMPv2-MIB::sysUpTime.0  Value = (123456) 0:20:34.56"});
  v = vb({1, 3, 6, 1, 2, 1, 1, 2, 0});
  // A value that is itself an OID is named in the same way as the OID in front of it.
  v.set_oid_value(snmp::Oid(std::vector<std::uint32_t>{1, 3, 6, 1, 2, 1, 1, 5, 0}));
  cases.push_back({v, "Oid = SNMPv2-MIB::sysObjectID.0  Value = SNMPv2-MIB::sysName.0"});
  // The last four numbers are the row's index; they stay as numbers behind the column's name.
  v = vb({1, 3, 6, 1, 2, 1, 4, 20, 1, 1, 10, 0, 0, 1});
  v.set_ipaddress({10, 0, 0, 1});
  cases.push_back({v, "Oid = IP-MIB::ipAdEntAddr.10.0.0.1  Value = 10.0.0.1"});
  v = vb({1, 3, 6, 1, 2, 1, 1, 1, 0});
  // The line feed comes out as a backslash and an n, so a binding stays on one line whatever the
  // device sent.
  v.set_octets(S::OCTETS, {'a', '\n', 'b'});
  cases.push_back({v, "Oid = SNMPv2-MIB::sysDescr.0  Value = a\\nb"});
  v = vb({1, 3, 6, 1, 2, 1, 31, 1, 1, 1, 6, 2});
  // The largest 64-bit value, which would come out wrong if it passed through a signed or a
  // narrower type.
  v.set_counter64(18446744073709551615u);
  cases.push_back({v, "Oid = IF-MIB::ifHCInOctets.2  Value = 18446744073709551615"});
  v = vb({1, 3, 6, 1, 2, 1, 1, 5, 0});
  // An exception carries no value, so the line ends right after the equals sign and its space.
  v.set_exception(S::NOSUCHINSTANCE);
  cases.push_back({v, "Oid = SNMPv2-MIB::sysName.0  Value = "});
  // No name is found for this OID, so it stays numeric, and the bytes are shown as upper-case hex
  // with spaces, unlike the colons of ifPhysAddress.
  v = vb({2, 999, 1});
  v.set_octets(S::OCTETS, {0xff, 0x00});
  cases.push_back({v, "Oid = 2.999.1  Value = FF 00"});
  for (const Case& c : cases) {
    EXPECT_EQ(present::binding_line(*store, c.vb), c.line);
  }
}

// The object's UNITS only when asked, and only where the MIB gives them.
TEST(NamesBinding, UnitsWhenAsked) {
  const auto store = mib::builtin();
  snmp::Vb v = vb({1, 3, 6, 1, 4, 1, 2021, 4, 5, 0});
  v.set_int32(1024);
  EXPECT_EQ(present::binding_line(*store, v), "Oid = UCD-SNMP-MIB::memTotalReal.0  Value = 1024");
  EXPECT_EQ(present::binding_line(*store, v, {.units = true}), "Oid = UCD-SNMP-MIB::memTotalReal.0  Value = 1024 kB");
  EXPECT_EQ(present::value_text(*store, v, {.units = true}), "1024 kB");
  // This object has no units in the MIB, so asking for them changes nothing.
  v = vb({1, 3, 6, 1, 2, 1, 1, 5, 0});
  v.set_octets(S::OCTETS, {'h'});
  EXPECT_EQ(present::binding_line(*store, v, {.units = true}), "Oid = SNMPv2-MIB::sysName.0  Value = h");
  v.set_exception(S::NOSUCHINSTANCE);
  v = vb({1, 3, 6, 1, 4, 1, 2021, 4, 5, 0});
  // Units belong to a value: with an exception in its place, no lone "kB" is printed.
  v.set_exception(S::NOSUCHINSTANCE);
  EXPECT_EQ(present::binding_line(*store, v, {.units = true}), "Oid = UCD-SNMP-MIB::memTotalReal.0  Value = ");
}

// Works on finished text, where the value's type is no longer known, so ifOperStatus.3 keeps
// "Value = 1" and does not become up(1). For 1.3.6.1.4.1.99999.5 the longest known part is named
// and the rest stays as numbers. An OID further along in a line is left alone.
TEST(NamesBinding, RenamesOnlyTheOidOfAnOidLine) {
  const auto store = mib::builtin();
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"Oid = 1.3.6.1.2.1.1.5.0  Value = host-1", "Oid = SNMPv2-MIB::sysName.0  Value = host-1"},
      {"Oid = 1.3.6.1.2.1.2.2.1.8.3  Value = 1", "Oid = IF-MIB::ifOperStatus.3  Value = 1"},
      {"Oid = 1.3.6.1.4.1.99999.5  End of MIB view.", "Oid = SNMPv2-SMI::enterprises.99999.5  End of MIB view."},
      {"Oid = 2.999.1  Value = 5", "Oid = 2.999.1  Value = 5"},
      {"Request timed out. Oid = 1.3.6.1.2.1.1.5.0  x", "Request timed out. Oid = 1.3.6.1.2.1.1.5.0  x"},
      {"Oid = not an oid  Value = 1", "Oid = not an oid  Value = 1"},
  };
  for (const auto& c : cases) EXPECT_EQ(present::rename_oid_line(*store, c.in), c.out);
}

}  // namespace
