// The built-in table: the standard objects known with no MIB file, checked against
// the compiled modules of python3-pysnmp4-mibs so that the table cannot drift.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "mib/index.h"
#include "mib/load.h"
#include "mib/store.h"

namespace {

// Joins with single blanks and none at the ends, the form in which the script's lists are compared
// further down. An empty list gives an empty string.
std::string join(const std::vector<std::string>& parts) {
  std::string out;
  for (const auto& p : parts) out += (out.empty() ? "" : " ") + p;
  return out;
}

TEST(MibBuiltin, KnowsTheStandardObjectsByNameAndNumber) {
  const auto store = mib::builtin();
  struct Case {
    const char* text;
    const char* oid;
    const char* formatted;
  };
  // Each text is resolved to its number, and the number is formatted again. The two names differ
  // where the table prefers another module: RFC1155-SMI::enterprises comes back as
  // SNMPv2-SMI::enterprises. Arcs after the known object stay as numbers, such as the row index in
  // ifOperStatus.3.
  const Case cases[] = {
      {"sysName.0", "1.3.6.1.2.1.1.5.0", "SNMPv2-MIB::sysName.0"},
      {"SNMPv2-MIB::sysDescr.0", "1.3.6.1.2.1.1.1.0", "SNMPv2-MIB::sysDescr.0"},
      // IF-MIB over RFC1213-MIB, though both define it; the old name still resolves.
      {"ifOperStatus.3", "1.3.6.1.2.1.2.2.1.8.3", "IF-MIB::ifOperStatus.3"},
      {"RFC1213-MIB::atPhysAddress.2.1.10.0.0.1", "1.3.6.1.2.1.3.1.1.2.2.1.10.0.0.1",
       "RFC1213-MIB::atPhysAddress.2.1.10.0.0.1"},
      {"hrStorageUsed", "1.3.6.1.2.1.25.2.3.1.6", "HOST-RESOURCES-MIB::hrStorageUsed"},
      {"ipForwardDest", "1.3.6.1.2.1.4.24.2.1.1", "IP-FORWARD-MIB::ipForwardDest"},
      {"tcpConnState.1.2", "1.3.6.1.2.1.6.13.1.1.1.2", "TCP-MIB::tcpConnState.1.2"},
      {"entPhysicalDescr", "1.3.6.1.2.1.47.1.1.1.1.2", "ENTITY-MIB::entPhysicalDescr"},
      {"dot3StatsFCSErrors", "1.3.6.1.2.1.10.7.2.1.3", "EtherLike-MIB::dot3StatsFCSErrors"},
      {"dot1dTpFdbAddress", "1.3.6.1.2.1.17.4.3.1.1", "BRIDGE-MIB::dot1dTpFdbAddress"},
      {"snmpEngineID.0", "1.3.6.1.6.3.10.2.1.1.0", "SNMP-FRAMEWORK-MIB::snmpEngineID.0"},
      {"enterprises.99999.5", "1.3.6.1.4.1.99999.5", "SNMPv2-SMI::enterprises.99999.5"},
      {"RFC1155-SMI::enterprises", "1.3.6.1.4.1", "SNMPv2-SMI::enterprises"},
      {"zeroDotZero", "0.0", "SNMPv2-SMI::zeroDotZero"},
      {"netSnmpAgentOIDs", "1.3.6.1.4.1.8072.3.2", "NET-SNMP-MIB::netSnmpAgentOIDs"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto oid = store->resolve(c.text);
    ASSERT_TRUE(oid.has_value());
    EXPECT_EQ(mib::dotted(*oid), c.oid);
    EXPECT_EQ(store->format(*oid), c.formatted);
  }
  // Names are matched by case, and a module given in front is binding: sysName exists, but not in
  // IF-MIB, so there is no fallback to the bare name.
  for (const char* bad : {"sysname.0", "noSuchObject", "IF-MIB::sysName", "NO-MODULE::ifIndex"}) {
    EXPECT_FALSE(store->resolve(bad).has_value()) << bad;
  }
}

TEST(MibBuiltin, CarriesSyntaxesIndexesAndNamedNumbers) {
  const auto store = mib::builtin();
  const mib::Node* status = store->find("ifOperStatus");
  ASSERT_NE(status, nullptr);
  EXPECT_EQ(status->module, "IF-MIB");
  EXPECT_EQ(status->kind, mib::Kind::column);
  EXPECT_EQ(status->syntax, "INTEGER");
  EXPECT_EQ(status->access, "read-only");
  EXPECT_EQ(status->status, "current");
  // Ends the test before the element access below if the list is too short.
  ASSERT_GE(status->named_numbers.size(), 7u);
  EXPECT_EQ(status->named_numbers[0].label, "up");
  EXPECT_EQ(status->named_numbers[0].value, 1);

  // A notification's OBJECTS, in their order.
  const mib::Node* link_down = store->find("IF-MIB::linkDown");
  ASSERT_NE(link_down, nullptr);
  EXPECT_EQ(link_down->kind, mib::Kind::notification);
  EXPECT_EQ(link_down->objects,
            (std::vector<std::string>{"IF-MIB::ifIndex", "IF-MIB::ifAdminStatus", "IF-MIB::ifOperStatus"}));
  EXPECT_TRUE(link_down->index.empty());

  const mib::Node* name = store->find("SNMPv2-MIB::sysName");
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(name->kind, mib::Kind::scalar);
  EXPECT_EQ(name->syntax, "OCTET STRING");
  EXPECT_EQ(name->textual_convention, "DisplayString");
  EXPECT_EQ(name->access, "read-write");

  const mib::Node* type = store->find("ifType");
  ASSERT_NE(type, nullptr);
  EXPECT_EQ(type->textual_convention, "IANAifType");

  // AUGMENTS carries the augmented row's index.
  const mib::Node* ifx = store->find("ifXEntry");
  ASSERT_NE(ifx, nullptr);
  EXPECT_EQ(ifx->kind, mib::Kind::row);
  // ifXEntry has no INDEX of its own; the name listed is that of ifEntry, with its module.
  EXPECT_EQ(join(ifx->index), "IF-MIB::ifIndex");
  EXPECT_EQ(store->find("ifTable")->kind, mib::Kind::table);
  EXPECT_EQ(store->find("SNMPv2-MIB::coldStart")->kind, mib::Kind::notification);
  EXPECT_EQ(store->find("IF-MIB::ifGeneralInformationGroup")->kind, mib::Kind::group);
  EXPECT_EQ(store->find("hrStorageUsed")->syntax, "Integer32");
  EXPECT_EQ(store->find("sysUpTime")->syntax, "TimeTicks");
  EXPECT_EQ(store->find("ifHCInOctets")->syntax, "Counter64");
  EXPECT_EQ(store->find("ifSpeed")->syntax, "Gauge32");
  EXPECT_EQ(store->find("ipAdEntAddr")->syntax, "IpAddress");
  EXPECT_EQ(store->find("sysObjectID")->syntax, "OBJECT IDENTIFIER");
  // The module has to be given for objects of the old MIB that are looked up there on purpose; a
  // bare name leaves the choice of module to the table.
  EXPECT_EQ(store->find("RFC1213-MIB::atNetAddress")->syntax, "IpAddress");
  EXPECT_EQ(store->find("RFC1213-MIB::atNetAddress")->status, "deprecated");
  EXPECT_EQ(store->find("agentxDefaultTimeout")->units, "seconds");

  // A fixed-size string in an index, and an IMPLIED one.
  const mib::Node* mac = store->find("dot1dTpFdbAddress");
  ASSERT_NE(mac, nullptr);
  // With a fixed size of 6 the index holds no length in front of the octets. That is why
  // index_text below can take six arcs as one address: 26 is 1a, 43 is 2b, up to 94, which is 5e.
  EXPECT_EQ(mac->fixed_size, 6u);
  const mib::Node* fdb = store->find("dot1dTpFdbEntry");
  ASSERT_NE(fdb, nullptr);
  EXPECT_EQ(mib::index_text(*store, *fdb, {0, 26, 43, 60, 77, 94}), "00:1a:2b:3c:4d:5e");
  const mib::Node* vacm = store->find("vacmSecurityToGroupEntry");
  ASSERT_NE(vacm, nullptr);
  EXPECT_EQ(join(vacm->index), "SNMP-VIEW-BASED-ACM-MIB::vacmSecurityModel SNMP-VIEW-BASED-ACM-MIB::vacmSecurityName");
  const mib::Node* view = store->find("vacmViewTreeFamilyEntry");
  ASSERT_NE(view, nullptr);
  // Without IMPLIED a string of variable length in an index is preceded by its length; with it, as
  // for snmpTargetAddrEntry below, the string runs to the end of the OID. The flag decides how the
  // arcs are split, so both cases are checked.
  EXPECT_FALSE(view->implied);
  const mib::Node* target = store->find("snmpTargetAddrEntry");
  ASSERT_NE(target, nullptr);
  EXPECT_TRUE(target->implied);
}

// Runs the script that reads the compiled modules and returns its lines.
std::vector<std::string> compiled_objects(const std::string& modules) {
  // The script's error output is merged into its normal output, so that if Python or a module is
  // missing the message arrives as a line and can be shown by the caller. The module names go
  // through the shell, separated by blanks.
  const std::string command =
      "/usr/bin/python3 " BROWSER_SOURCE_DIR "/tests/mib/pysnmp_objects.py " + modules + " 2>&1";
  // pclose runs on each way out of the function; for a null pipe the deleter is not called.
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  std::vector<std::string> lines;
  // An empty result makes the caller's check of the line count fail.
  if (!pipe) return lines;
  char buf[8192];
  std::string line;
  // fgets returns at most 8191 characters at a time, so a longer line comes in pieces. They are
  // collected in line until the newline is seen, and only then is the line stored, without it.
  while (fgets(buf, sizeof buf, pipe.get()) != nullptr) {
    line += buf;
    if (!line.empty() && line.back() == '\n') {
      line.pop_back();
      lines.push_back(line);
      line.clear();
    }
  }
  return lines;
}

// Splits a line of the script into its fields: module, name, number, index and named numbers.
// getline yields nothing for an empty field at the very end, so the result is filled up to five,
// and callers can read f[3] and f[4] of any line.
std::vector<std::string> split_tabs(const std::string& line) {
  std::vector<std::string> out;
  std::string part;
  std::istringstream in(line);
  while (std::getline(in, part, '\t')) out.push_back(part);
  while (out.size() < 5) out.emplace_back();
  return out;
}

TEST(MibBuiltin, HoldsWhatTheModuleTextsDefine) {
  const auto store = mib::builtin();
  // A text that does not resolve becomes an empty list of arcs, so it shows up as a failed
  // comparison for that row and the remaining rows are still checked.
  const auto oid = [&](const char* text) { return mib::dotted(store->resolve(text).value_or(mib::Arcs{})); };
  // The whole RFC1213-MIB, net-snmp's own modules, snmpCommunityGroup, the roots.
  const struct {
    const char* text;
    const char* oid;
  } names[] = {
      {"RFC1213-MIB::sysDescr.0", "1.3.6.1.2.1.1.1.0"},
      {"RFC1213-MIB::egpNeighAddr", "1.3.6.1.2.1.8.5.1.2"},
      {"SNMP-COMMUNITY-MIB::snmpCommunityGroup", "1.3.6.1.6.3.18.2.2.1"},
      {"UCD-SNMP-MIB::memTotalReal.0", "1.3.6.1.4.1.2021.4.5.0"},
      {"NET-SNMP-TC::linux", "1.3.6.1.4.1.8072.3.2.10"},
      {"NET-SNMP-EXTEND-MIB::nsExtendOutput1Line", "1.3.6.1.4.1.8072.1.3.2.3.1.1"},
      {"UCD-DISKIO-MIB::diskIODevice", "1.3.6.1.4.1.2021.13.15.1.1.2"},
      {"iso", "1"},
      {"ccitt", "0"},
      {"joint-iso-ccitt", "2"},
      {"iso.3.6.1.2.1.1.5.0", "1.3.6.1.2.1.1.5.0"},
      {"iso.org.dod.internet.mgmt.mib-2.system.sysName.0", "1.3.6.1.2.1.1.5.0"},
      {".iso.org.dod.internet.private.enterprises.8072", "1.3.6.1.4.1.8072"},
      {"SNMPv2-SMI::iso.3.6", "1.3.6"},
  };
  for (const auto& n : names) EXPECT_EQ(oid(n.text), n.oid) << n.text;
  // Each word on the path has to be known; iso and org are, but an unknown third one fails the
  // whole text.
  EXPECT_FALSE(store->resolve("iso.org.nosuch.1"));
  std::size_t rfc1213 = 0;
  for (const mib::Node* n : store->every_node()) rfc1213 += n->module == "RFC1213-MIB" ? 1 : 0;
  // An exact count, so that a node lost from this module or added to it is noticed. It has to
  // change along with the module's content.
  EXPECT_EQ(rfc1213, 201u);
  // Index columns are not-accessible, as their modules say.
  for (const char* column : {"SNMPv2-MIB::sysORIndex", "SNMP-VIEW-BASED-ACM-MIB::vacmSecurityModel",
                             "SNMP-USER-BASED-SM-MIB::usmUserEngineID", "SNMP-TARGET-MIB::snmpTargetAddrName",
                             "IF-MIB::ifRcvAddressAddress"}) {
    const mib::Node* n = store->find(column);
    ASSERT_NE(n, nullptr) << column;
    EXPECT_EQ(n->access, "not-accessible") << column;
  }
}

// The compiled table searched in place answers as a store built from its nodes
// (the one a loaded MIB file gives, whose built-in part is made of the same table).
TEST(MibBuiltin, TheCompiledTableAnswersAsAStoreOfItsNodes) {
  const auto compiled = mib::builtin();
  mib::LoadOptions options;
  // Only the one file below is to be loaded, so that MIB files installed on the machine do not
  // change the result.
  options.default_path = false;
  options.files = {BROWSER_SOURCE_DIR "/tests/mib/data/vendor/BRELLIX-TEST-MIB.txt"};
  // The reader is a program of its own, taken from the build folder, so it has to be built before
  // this test runs.
  options.reader = BROWSER_BINARY_DIR "/mib/snmp-browser-mib-reader";
  const auto built = mib::load(options);
  // The loaded store has the built-in nodes and those of the vendor file, hence more.
  EXPECT_GT(built->nodes().size(), compiled->nodes().size());
  std::size_t checked = 0;
  for (const mib::Node* n : compiled->every_node()) {
    const std::string qualified = n->module + "::" + n->name;
    const mib::Node* b = built->find(qualified);
    ASSERT_NE(b, nullptr) << qualified;
    EXPECT_EQ(mib::dotted(b->oid), mib::dotted(n->oid)) << qualified;
    // A name can be defined in several modules. The bare name may then lead to another node than
    // n: for ifOperStatus of RFC1213-MIB it gives the one in IF-MIB. What counts is that both
    // stores choose the same module, so the two answers are compared with each other and not with
    // n.
    const mib::Node* by_name = compiled->find(n->name);
    const mib::Node* built_by_name = built->find(n->name);
    ASSERT_NE(by_name, nullptr) << n->name;
    EXPECT_EQ(by_name->module, built_by_name->module) << n->name;
    EXPECT_EQ(compiled->format(n->oid), built->format(n->oid)) << qualified;
    // (the vendor module adds a child to the nodes above its own)
    const mib::Arcs vendor{1, 3, 6, 1, 4, 1, 99999};
    // Leaves out the nodes on the way to 1.3.6.1.4.1.99999, where the counts may differ:
    // 1.3.6.1.4.1 is skipped, while 1.3.6.1.2.1 differs in the fifth arc and is compared. The
    // length is tested first because std::equal reads as many arcs of vendor as n has, which must
    // not be more than seven.
    if (n->oid.size() > vendor.size() || !std::equal(n->oid.begin(), n->oid.end(), vendor.begin())) {
      EXPECT_EQ(compiled->children(n->oid).size(), built->children(n->oid).size()) << qualified;
    }
    ++checked;
  }
  // Guards against a loop that ran over few nodes or none and so proved nothing.
  EXPECT_GT(checked, 20000u);
  // A file's notification carries its OBJECTS through the reader.
  const mib::Node* alarm = built->find("BRELLIX-TEST-MIB::brellixAlarm");
  ASSERT_NE(alarm, nullptr);
  EXPECT_EQ(alarm->objects, std::vector<std::string>{"BRELLIX-TEST-MIB::brellixSensorLevel"});
  // The second argument limits the hits. A search can be a number with a dot at its end or, as
  // below, part of a name in another case than the object's.
  EXPECT_EQ(compiled->search("1.3.6.1.2.1.2.2.1.", 5).size(), 5u);
  EXPECT_EQ(compiled->search("ifoperstat", 10).size(), built->search("ifoperstat", 10).size());
}

TEST(MibBuiltin, CarriesDisplayHintsAndLimits) {
  const auto store = mib::builtin();
  // ranges limits the value of a number and sizes the length of a string, so each row fills one of
  // the two at most. An empty list means that the object states no limit.
  struct Case {
    const char* name;
    const char* hint;
    std::vector<mib::Range> ranges;
    std::vector<mib::Range> sizes;
  };
  // sysServices shows a range of values, sysDescr and ifAlias a range of lengths. ifAdminStatus
  // has named numbers, and these are not repeated as ranges.
  const Case cases[] = {
      {"IF-MIB::ifPhysAddress", "1x:", {}, {}},
      {"SNMPv2-MIB::sysDescr", "255a", {}, {{0, 255}}},
      {"SNMPv2-MIB::sysServices", "", {{0, 127}}, {}},
      {"IF-MIB::ifAdminStatus", "", {}, {}},
      {"IF-MIB::ifAlias", "255a", {}, {{0, 64}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const mib::Node* n = store->find(c.name);
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->display_hint, c.hint);
    EXPECT_EQ(n->ranges, c.ranges);
    EXPECT_EQ(n->sizes, c.sizes);
  }
}

TEST(MibBuiltin, AgreesWithTheCompiledModules) {
  const auto store = mib::builtin();
  // The modules whose text Debian ships (SNMPv2-MIB, the SNMP-*-MIB framework,
  // RFC1213-MIB, net-snmp's own) are made from those texts and checked against
  // them in builtin_texts_test.cpp; the rest come from the compiled modules.
  const auto lines = compiled_objects(
      "IF-MIB IP-MIB IP-FORWARD-MIB TCP-MIB UDP-MIB HOST-RESOURCES-MIB ENTITY-MIB BRIDGE-MIB "
      "EtherLike-MIB IANAifType-MIB Q-BRIDGE-MIB DISMAN-EVENT-MIB RMON-MIB Printer-MIB");
  // Too few lines mean that the script failed; the first one is shown, as it may hold the error
  // message. Without this check an empty output would pass.
  ASSERT_GT(lines.size(), 1000u) << (lines.empty() ? "no output" : lines.front());
  std::size_t checked = 0;
  for (const std::string& line : lines) {
    // The fields in use: f[0] module, f[1] name, f[2] number, f[3] index, f[4] named numbers.
    const auto f = split_tabs(line);
    SCOPED_TRACE(line);
    const std::string qualified = f[0] + "::" + f[1];
    const mib::Node* n = store->find(qualified);
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(mib::dotted(n->oid), f[2]);
    std::vector<std::string> named;
    // Builds the script's notation, for example "up(1)", with the entries in the table's order; a
    // different order fails the comparison.
    for (const auto& nn : n->named_numbers) named.push_back(nn.label + "(" + std::to_string(nn.value) + ")");
    EXPECT_EQ(join(named), f[4]);
    // The index is compared for rows only, the kind of node that an INDEX or AUGMENTS clause
    // belongs to.
    if (n->kind == mib::Kind::row) {
      EXPECT_EQ(join(n->index), f[3]);
    }
    // The name gives the number and the number gives a name that gives it back.
    const auto oid = store->resolve(qualified);
    ASSERT_TRUE(oid.has_value());
    EXPECT_EQ(mib::dotted(*oid), f[2]);
    // format may answer with another module's name for the same number, so the way back is judged
    // by the number and not by the name.
    const auto back = store->resolve(store->format(*oid));
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, *oid);
    ++checked;
  }
  EXPECT_EQ(checked, lines.size());
}

}  // namespace
