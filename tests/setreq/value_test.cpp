// Values typed for a Set: read by net-snmp's TYPE letters or the MIB's type,
// checked against what the MIB says of the object, and shown back.
#include <gtest/gtest.h>

#include "mib/load.h"
#include "setreq/value.h"

namespace {

using setreq::Type;
using Bytes = std::vector<std::uint8_t>;

// The built-in modules and the writable objects of the Set tests.
const mib::Store& store() {
  // Built once, on the first call, and held in a function-local static, so the returned reference
  // and the Node pointers that find() hands out stay good for the rest of the process. Loading
  // again for each case would be slow and would leave such pointers dangling.
  static const std::shared_ptr<const mib::Store> s = [] {
    mib::LoadOptions options;
    options.default_path = false;
    options.reader = BROWSER_BINARY_DIR "/mib/snmp-browser-mib-reader";
    // The directory macros must expand to quoted strings, since the path is made by joining
    // adjacent literals at compile time. This module supplies stFlags, stLevel, stName and
    // stSerial, whose bits, range, size and access the cases below quote word for word.
    options.files = {BROWSER_SOURCE_DIR "/tests/support/mibs/BROWSER-SET-TEST-MIB.txt"};
    return mib::load(options);
  }();
  return *s;
}

// Runs one typed value through setreq::check. The letter must be one that parse_type accepts,
// because its result is dereferenced without a test; '=' leaves the type to the MIB. With v1 set,
// the value is checked for an SNMPv1 request, which has no Counter64.
setreq::Checked check(const std::string& object, char type, const std::string& value, bool v1 = false) {
  setreq::Options options;
  options.v1 = v1;
  return setreq::check(store(), {object, *setreq::parse_type(std::string(1, type)), value}, options);
}

// A line feed follows each text, so no refusals give "" and one gives its text plus "\n".
// Comparing the joined string therefore checks the number and order of the refusals as well as
// their wording.
std::string joined(const std::vector<std::string>& texts) {
  std::string all;
  for (const auto& t : texts) all += t + "\n";
  return all;
}

TEST(SetValue, TypeLetters) {
  // Case matters: 'u' and 'U' are different types, Unsigned32 and Counter64.
  for (const char* letter : {"i", "u", "c", "g", "t", "a", "o", "s", "x", "d", "b", "U", "="})
    EXPECT_TRUE(setreq::parse_type(letter)) << letter;
  for (const char* other : {"", "I", "n", "ss", "=="}) EXPECT_FALSE(setreq::parse_type(other)) << other;
}

// Values that are values of their type, and the binding they make.
TEST(SetValue, ValuesBecomeBindings) {
  // The printable form is the binding's own, without MIB labels: "down" for ifAdminStatus is
  // stored and printed as 2. For TimeTicks, 123456 hundredths of a second are 1234.56 seconds, or
  // 20 minutes and 34.56 seconds, hence 0:20:34.56. The integer rows sit on the limits of their
  // types.
  struct Case {
    std::string object;
    char type;
    std::string value;
    std::uint32_t syntax;
    std::string printable;  // Vb::get_printable_value of the binding
  } cases[] = {
      {"sysContact.0", 's', "ops team", snmp::sNMP_SYNTAX::OCTETS, "ops team"},
      {"SNMPv2-MIB::sysLocation.0", '=', "rack 9", snmp::sNMP_SYNTAX::OCTETS, "rack 9"},
      {"IF-MIB::ifAdminStatus.3", '=', "down", snmp::sNMP_SYNTAX::INT32, "2"},
      {"ifAdminStatus.3", 'i', "up", snmp::sNMP_SYNTAX::INT32, "1"},
      {"ifAdminStatus.3", 'i', "3", snmp::sNMP_SYNTAX::INT32, "3"},
      {"1.3.6.1.4.1.99999.77.0", 'i', "-2147483648", snmp::sNMP_SYNTAX::INT32, "-2147483648"},
      {"1.3.6.1.4.1.99999.77.0", 'u', "4294967295", snmp::sNMP_SYNTAX::GAUGE32, "4294967295"},
      {"1.3.6.1.4.1.99999.77.0", 'g', "7", snmp::sNMP_SYNTAX::GAUGE32, "7"},
      {"1.3.6.1.4.1.99999.77.0", 'c', "8", snmp::sNMP_SYNTAX::CNTR32, "8"},
      {"1.3.6.1.4.1.99999.77.0", 't', "123456", snmp::sNMP_SYNTAX::TIMETICKS, "0:20:34.56"},
      {"1.3.6.1.4.1.99999.77.0", 'U', "18446744073709551615", snmp::sNMP_SYNTAX::CNTR64, "18446744073709551615"},
      {"1.3.6.1.4.1.99999.77.0", 'a', "192.0.2.1", snmp::sNMP_SYNTAX::IPADDR, "192.0.2.1"},
      {"1.3.6.1.4.1.99999.77.0", 'o', "sysName", snmp::sNMP_SYNTAX::OID, "1.3.6.1.2.1.1.5"},
      {"1.3.6.1.4.1.99999.77.0", 'o', ".1.3.6.1.4.1", snmp::sNMP_SYNTAX::OID, "1.3.6.1.4.1"},
      {"1.3.6.1.4.1.99999.77.0", 'x', "41 42", snmp::sNMP_SYNTAX::OCTETS, "AB"},
      {"1.3.6.1.4.1.99999.77.0", 'x', "0x414243", snmp::sNMP_SYNTAX::OCTETS, "ABC"},
      {"1.3.6.1.4.1.99999.77.0", 'x', "41:42:43", snmp::sNMP_SYNTAX::OCTETS, "ABC"},
      {"1.3.6.1.4.1.99999.77.0", 'd', "65.66 67", snmp::sNMP_SYNTAX::OCTETS, "ABC"},
      {"1.3.6.1.4.1.99999.77.0", 's', "", snmp::sNMP_SYNTAX::OCTETS, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.object + " " + c.type + " " + c.value);
    const setreq::Checked checked = check(c.object, c.type, c.value);
    // A fatal check, since the lines below dereference the binding. It leaves the whole test, so
    // cases after a failing one do not run.
    ASSERT_TRUE(checked.binding) << checked.error;
    EXPECT_EQ(joined(checked.refusals), "");
    // False means the operator does not insist: a value with no refusals must be sendable as it
    // is.
    EXPECT_TRUE(checked.sendable(false));
    EXPECT_EQ(checked.binding->get_syntax(), c.syntax);
    EXPECT_EQ(checked.binding->get_printable_value(), c.printable);
    // The object may be typed as a name, with or without its module, or as numbers. Whichever it
    // was, the binding must carry the OID that check resolved it to.
    EXPECT_EQ(checked.binding->get_oid(), checked.oid);
  }
}

// Hex bytes in each of the forms people type them.
TEST(SetValue, HexForms) {
  // Without separators the digits are taken in pairs; with spaces or colons each group is one byte
  // and may be a single digit, so "0:a:1b" is 00 0A 1B. An odd run such as "0a1" is an error,
  // tested further down.
  for (const char* text : {"000a1b", "0x000A1B", "00 0a 1b", "0:a:1b", "00:0A:1B"}) {
    const setreq::Checked checked = check("1.3.6.1.4.1.99999.77.0", 'x', text);
    ASSERT_TRUE(checked.binding) << text << ": " << checked.error;
    // The raw octets are compared because these bytes are not printable text.
    EXPECT_EQ(std::get<Bytes>(checked.binding->value()), (Bytes{0x00, 0x0A, 0x1B})) << text;
  }
}

// BITS by names or numbers: bit 0 is the first octet's high bit.
TEST(SetValue, BitsByNameOrNumber) {
  // Bits count from the high end of each octet. Red(0) and blue(2) give 0x80 | 0x20 = 0xA0.
  // Alarm(9) is bit 1 of the second octet, 0x40, after a first octet of zero. The value is no
  // longer than its highest set bit needs, so an empty list makes zero octets.
  struct Case {
    std::string value;
    Bytes bytes;
  } cases[] = {
      {"red blue", {0xA0}}, {"green", {0x40}}, {"alarm", {0x00, 0x40}}, {"0,2", {0xA0}}, {"", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    // stFlags is BITS in the MIB, so '=' has to read the text just as the explicit letter does.
    for (const char type : {'b', '='}) {
      const setreq::Checked checked = check("BROWSER-SET-TEST-MIB::stFlags.0", type, c.value);
      ASSERT_TRUE(checked.binding) << checked.error;
      EXPECT_TRUE(checked.refusals.empty()) << joined(checked.refusals);
      EXPECT_EQ(std::get<Bytes>(checked.binding->value()), c.bytes);
    }
  }
}

// What no insisting can send: the value is no value of its type, the object
// is unknown, or there is no type to read it by.
TEST(SetValue, ErrorsNothingCanSend) {
  // Several values lie one step past a limit: 2147483648 for INTEGER, 4294967296 for Unsigned32,
  // 2048 for a bit number. The last row is a good Counter64 that fails because of the version
  // alone.
  struct Case {
    std::string object;
    char type;
    std::string value;
    bool v1;
    std::string error;
  } cases[] = {
      {"noSuchThing.0", 's', "x", false, "unknown OID or object name: noSuchThing.0"},
      {"1", 's', "x", false, "1 is not an OID a request can carry"},
      {"ifAdminStatus.3", 'i', "sideways", false,
       "\"sideways\" is neither a number nor a label of IF-MIB::ifAdminStatus.3 (up(1), down(2), testing(3))"},
      {"1.3.6.1.4.1.99999.77.0", 'i', "2147483648", false, "\"2147483648\" is not an INTEGER (-2147483648..2147483647)"},
      {"1.3.6.1.4.1.99999.77.0", 'u', "4294967296", false, "\"4294967296\" is not a Unsigned32 (0..4294967295)"},
      {"1.3.6.1.4.1.99999.77.0", 't', "-1", false, "\"-1\" is not a TimeTicks (0..4294967295)"},
      {"1.3.6.1.4.1.99999.77.0", 'a', "192.0.2.300", false, "\"192.0.2.300\" is not an IpAddress (a.b.c.d)"},
      {"1.3.6.1.4.1.99999.77.0", 'a', "192.0.2", false, "\"192.0.2\" is not an IpAddress (a.b.c.d)"},
      {"1.3.6.1.4.1.99999.77.0", 'o', "noSuchName", false, "\"noSuchName\" is not an OBJECT IDENTIFIER or a known name"},
      {"1.3.6.1.4.1.99999.77.0", 'x', "0a1", false, "\"0a1\" is not hex bytes (0a1b, 0a 1b or 0:1a)"},
      {"1.3.6.1.4.1.99999.77.0", 'x', "0g", false, "\"0g\" is not hex bytes (0a1b, 0a 1b or 0:1a)"},
      {"1.3.6.1.4.1.99999.77.0", 'd', "1.256", false, "\"1.256\" is not decimal bytes (10.0.0.1)"},
      {"1.3.6.1.4.1.99999.77.0", 'b', "2048", false, "\"2048\" is neither a bit number (0..2047) nor a bit of SNMPv2-SMI::enterprises.99999.77.0"},
      {"BROWSER-SET-TEST-MIB::stFlags.0", 'b', "purple", false,
       "\"purple\" is neither a bit number (0..2047) nor a bit of BROWSER-SET-TEST-MIB::stFlags.0 (red(0), green(1), blue(2), alarm(9))"},
      {"1.3.6.1.4.1.99999.77.0", '=', "x", false,
       "the MIB gives SNMPv2-SMI::enterprises.99999.77.0 no type: name one (i, u, c, g, t, a, o, s, x, d, b or U)"},
      {"1.3.6.1.4.1.99999.77.0", 'U', "1", true, "SNMPv1 has no Counter64"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.object + " " + c.type + " " + c.value);
    const setreq::Checked checked = check(c.object, c.type, c.value, c.v1);
    EXPECT_EQ(checked.error, c.error);
    EXPECT_FALSE(checked.binding);
    // Insisting overrides refusals, never an error: there is no binding to send.
    EXPECT_FALSE(checked.sendable(true));
  }
}

// What the MIB refuses: sent only when the operator insists.
TEST(SetValue, RefusalsOfTheMib) {
  struct Case {
    std::string object;
    char type;
    std::string value;
    std::string refusals;
  } cases[] = {
      {"sysDescr.0", 's', "x", "SNMPv2-MIB::sysDescr.0 is read-only\n"},
      {"BROWSER-SET-TEST-MIB::stSerial.0", '=', "x", "BROWSER-SET-TEST-MIB::stSerial.0 is read-only\n"},
      {"ifIndex.1", 'i', "1", "IF-MIB::ifIndex.1 is read-only\n"},
      // an instance some module registers a node for is checked as its object
      {"SNMPv2-MIB::sysUpTime.0", 't', "5", "SNMPv2-MIB::sysUpTime.0 is read-only\n"},
      {"DISMAN-EXPRESSION-MIB::sysUpTimeInstance", '=', "5", "SNMPv2-MIB::sysUpTime.0 is read-only\n"},
      {"ifTable", 'i', "1", "IF-MIB::ifTable is a table, not an object with a value\n"},
      {"sysContact", 's', "x",
       "SNMPv2-MIB::sysContact is no instance of the scalar sysContact: its one instance is sysContact.0\n"},
      {"sysContact.1", 's', "x",
       "SNMPv2-MIB::sysContact.1 is no instance of the scalar sysContact: its one instance is sysContact.0\n"},
      {"ifAdminStatus", '=', "up", "IF-MIB::ifAdminStatus is a column, not an instance of it: add the row's index\n"},
      {"ifAdminStatus.3", 'i', "7",
       "7 is not one of IF-MIB::ifAdminStatus.3's values: up(1), down(2), testing(3)\n"},
      {"ifAdminStatus.3", 's', "up", "IF-MIB::ifAdminStatus.3 is INTEGER in the MIB, not OCTET STRING\n"},
      {"sysContact.0", 'i', "5", "SNMPv2-MIB::sysContact.0 is OCTET STRING in the MIB, not INTEGER\n"},
      {"BROWSER-SET-TEST-MIB::stLevel.0", 'i', "101",
       "101 is outside BROWSER-SET-TEST-MIB::stLevel.0's range 0..100\n"},
      {"BROWSER-SET-TEST-MIB::stName.0", 's', "seventeen letters",
       "a value of 17 bytes is outside BROWSER-SET-TEST-MIB::stName.0's size 0..16\n"},
      {"BROWSER-SET-TEST-MIB::stFlags.0", 'b', "3",
       "bit 3 is not one of BROWSER-SET-TEST-MIB::stFlags.0's bits: red(0), green(1), blue(2), alarm(9)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.object + " " + c.type + " " + c.value);
    const setreq::Checked checked = check(c.object, c.type, c.value);
    EXPECT_EQ(checked.error, "");
    EXPECT_EQ(joined(checked.refusals), c.refusals);
    EXPECT_TRUE(checked.binding);
    EXPECT_FALSE(checked.sendable(false));
    EXPECT_TRUE(checked.sendable(true));
  }
}

// The type depends on more than the base syntax: sysContact and ifPhysAddress are both octet
// strings, yet one is typed as text and the other as hex. A table has no value and so no type.
TEST(SetValue, TheMibsTypeOfAnObject) {
  struct Case {
    std::string object;
    std::optional<Type> type;
  } cases[] = {
      {"sysContact", Type::text},          {"ifAdminStatus", Type::integer},    {"ifPhysAddress", Type::hex},
      {"ifInOctets", Type::counter32},     {"ifHCInOctets", Type::counter64},   {"sysUpTime", Type::timeticks},
      {"sysObjectID", Type::oid},          {"ipAdEntAddr", Type::ip_address},   {"ifSpeed", Type::unsigned32},
      {"BROWSER-SET-TEST-MIB::stFlags", Type::bits}, {"ifTable", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.object);
    const mib::Node* node = store().find(c.object);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(setreq::mib_type(*node), c.type);
  }
}

// Values shown as the MIB describes them (the names formatter, with the
// exceptions by name), and typed back from the field's text.
TEST(SetValue, DisplayAndEditText) {
  // Makes a binding with an OID and no value yet; the setter called next on each one decides its
  // syntax.
  const auto vb = [](const char* oid) { return snmp::Vb(snmp::Oid(oid)); };
  snmp::Vb status = vb("1.3.6.1.2.1.2.2.1.7.3");
  status.set_int32(2);
  snmp::Vb flags = vb("1.3.6.1.4.1.99999.20.3.0");
  // The octets hold bits 0, 2 and 9, the same red, blue and alarm as in the BITS test.
  flags.set_octets(snmp::sNMP_SYNTAX::OCTETS, {0xA0, 0x40});
  snmp::Vb contact = vb("1.3.6.1.2.1.1.4.0");
  contact.set_octets(snmp::sNMP_SYNTAX::OCTETS, {'o', 'p', 's'});
  // The same object as contact, but with bytes that are not text, so that only the value differs
  // between the two.
  snmp::Vb binary = vb("1.3.6.1.2.1.1.4.0");
  binary.set_octets(snmp::sNMP_SYNTAX::OCTETS, {0x00, 0xFF});
  snmp::Vb mac = vb("1.3.6.1.2.1.2.2.1.6.2");
  mac.set_octets(snmp::sNMP_SYNTAX::OCTETS, {'a', 'b', 'c'});
  snmp::Vb ticks = vb("1.3.6.1.2.1.1.3.0");
  ticks.set_uint32(snmp::sNMP_SYNTAX::TIMETICKS, 123456);
  snmp::Vb object = vb("1.3.6.1.2.1.1.2.0");
  object.set_oid_value(snmp::Oid("1.3.6.1.2.1.1.5"));
  // Instance 1 of a scalar does not exist, and the binding carries an exception in place of a
  // value, which leaves nothing to edit.
  snmp::Vb missing = vb("1.3.6.1.2.1.1.4.1");
  missing.set_exception(snmp::sNMP_SYNTAX::NOSUCHINSTANCE);

  // Holds pointers to the bindings above, which must outlive the table. The type is the one chosen
  // for editing and does not affect the shown text: binary is displayed alike in both rows, but
  // has edit text as hex and none as text.
  struct Case {
    const snmp::Vb* vb;
    std::string shown;
    Type type;
    std::optional<std::string> edit;
  } cases[] = {
      {&status, "down(2)", Type::integer, "2"},
      {&flags, "red(0) blue(2) alarm(9)", Type::bits, "red blue alarm"},
      {&contact, "ops", Type::text, "ops"},
      // A DisplayString is text: bytes that are not, escaped.
      {&binary, "\\x00\\xff", Type::text, std::nullopt},
      {&binary, "\\x00\\xff", Type::hex, "00 FF"},
      // PhysAddress shows by its hint, "1x:".
      {&mac, "61:62:63", Type::decimal_bytes, "97.98.99"},
      {&ticks, "(123456) 0:20:34.56", Type::timeticks, "123456"},
      {&object, "SNMPv2-MIB::sysName", Type::oid, "SNMPv2-MIB::sysName"},
      {&missing, "noSuchInstance", Type::text, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    EXPECT_EQ(setreq::display_value(store(), *c.vb), c.shown);
    EXPECT_EQ(setreq::edit_text(store(), *c.vb, c.type), c.edit);
    // No edit text means the value cannot be written in that type, so there is nothing to read
    // back.
    if (!c.edit) continue;
    // The edit text reads back to the same value.
    const setreq::Checked again = setreq::check(store(), {c.vb->get_printable_oid(), c.type, *c.edit});
    // Only the binding is required here. Some of these objects, such as sysUpTime, are read-only,
    // so check also refuses them, and a test for no refusals would fail.
    ASSERT_TRUE(again.binding) << again.error;
    // Syntax and printed value together show that nothing was lost: "97.98.99" typed as decimal
    // bytes must again be the octet string abc.
    EXPECT_EQ(again.binding->get_syntax(), c.vb->get_syntax());
    EXPECT_EQ(again.binding->get_printable_value(), c.vb->get_printable_value());
  }
}

}  // namespace
