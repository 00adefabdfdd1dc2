// The store's lookups, typed-OID resolution and table index decoding, on a small
// hand-made tree.
#include <gtest/gtest.h>

#include "mib/index.h"
#include "mib/store.h"

namespace {

using mib::Arcs;
using mib::Kind;
using mib::Node;

Node node(std::string module, std::string name, Arcs oid, Kind kind = Kind::node, std::string syntax = "") {
  Node n;
  n.module = std::move(module);
  n.name = std::move(name);
  n.oid = std::move(oid);
  n.kind = kind;
  n.syntax = std::move(syntax);
  return n;
}

std::vector<Node> tree() {
  std::vector<Node> nodes;
  nodes.push_back(node("SNMPv2-SMI", "iso", {1}));
  nodes.push_back(node("SNMPv2-SMI", "enterprises", {1, 3, 6, 1, 4, 1}));
  nodes.push_back(node("SNMPv2-MIB", "sysName", {1, 3, 6, 1, 2, 1, 1, 5}, Kind::scalar, "OCTET STRING"));
  // Defined twice: the later module is the one printed and found by plain name.
  nodes.push_back(node("RFC1213-MIB", "ifOperStatus", {1, 3, 6, 1, 2, 1, 2, 2, 1, 8}, Kind::column, "INTEGER"));
  nodes.push_back(node("IF-MIB", "ifOperStatus", {1, 3, 6, 1, 2, 1, 2, 2, 1, 8}, Kind::column, "INTEGER"));
  nodes.push_back(node("IF-MIB", "ifIndex", {1, 3, 6, 1, 2, 1, 2, 2, 1, 1}, Kind::column, "INTEGER"));
  // A row indexed by an integer, an address, a fixed-size string, a variable string
  // and an IMPLIED object identifier.
  Node row = node("T-MIB", "tEntry", {1, 3, 6, 1, 4, 1, 9, 1, 1}, Kind::row);
  row.index = {"IF-MIB::ifIndex", "T-MIB::tAddr", "T-MIB::tMac", "T-MIB::tName", "T-MIB::tOid"};
  row.implied = true;
  nodes.push_back(row);
  nodes.push_back(node("T-MIB", "tAddr", {1, 3, 6, 1, 4, 1, 9, 1, 1, 2}, Kind::column, "IpAddress"));
  Node mac = node("T-MIB", "tMac", {1, 3, 6, 1, 4, 1, 9, 1, 1, 3}, Kind::column, "OCTET STRING");
  mac.fixed_size = 2;
  nodes.push_back(mac);
  nodes.push_back(node("T-MIB", "tName", {1, 3, 6, 1, 4, 1, 9, 1, 1, 4}, Kind::column, "OCTET STRING"));
  nodes.push_back(node("T-MIB", "tOid", {1, 3, 6, 1, 4, 1, 9, 1, 1, 5}, Kind::column, "OBJECT IDENTIFIER"));
  return nodes;
}

TEST(MibStore, ResolvesWhatUsersType) {
  const mib::Store store(tree());
  const struct {
    const char* text;
    std::optional<Arcs> oid;
  } cases[] = {
      {"1.3.6.1", Arcs{1, 3, 6, 1}},
      {".1.3.6.1", Arcs{1, 3, 6, 1}},
      {"4294967295", Arcs{4294967295u}},
      {"sysName.0", Arcs{1, 3, 6, 1, 2, 1, 1, 5, 0}},
      {"SNMPv2-MIB::sysName.0", Arcs{1, 3, 6, 1, 2, 1, 1, 5, 0}},
      {"SNMPv2-MIB::sysName", Arcs{1, 3, 6, 1, 2, 1, 1, 5}},
      {"enterprises.99999.5", Arcs{1, 3, 6, 1, 4, 1, 99999, 5}},
      {"RFC1213-MIB::ifOperStatus.3", Arcs{1, 3, 6, 1, 2, 1, 2, 2, 1, 8, 3}},
      {"4294967296", std::nullopt},
      // Found by oid_text_fuzz: leading zeros are taken as the OID field takes them
      // (run::parse_oid_text), however many; only the value must fit 32 bits.
      {"0000000000000000000000000000000000000000000000.1", Arcs{0, 1}},
      {"sysName.00000000000", Arcs{1, 3, 6, 1, 2, 1, 1, 5, 0}},
      {"000000000004294967296", std::nullopt},
      {"1.3..6.1", std::nullopt},
      {"1.3.6.1.", std::nullopt},
      {"1.3.6.1.2.1.x", std::nullopt},
      {"..1", std::nullopt},
      {"", std::nullopt},
      {"sysname.0", std::nullopt},  // names are case-sensitive
      {"sysName.", std::nullopt},
      {"sysName..0", std::nullopt},
      {"IF-MIB::sysName.0", std::nullopt},
      {"::sysName", std::nullopt},
      {"SNMPv2-MIB::", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(store.resolve(c.text), c.oid) << c.text;

  std::string long_text = "1";
  for (int i = 1; i < 128; ++i) long_text += ".1";
  EXPECT_TRUE(store.resolve(long_text));
  EXPECT_FALSE(store.resolve(long_text + ".1"));
  EXPECT_FALSE(store.resolve("sysName" + long_text.substr(1)));  // 8 + 127 arcs
}

TEST(MibStore, FormatsByTheLongestKnownPrefixAndTheCurrentModule) {
  const mib::Store store(tree());
  EXPECT_EQ(store.format({1, 3, 6, 1, 2, 1, 2, 2, 1, 8, 3}), "IF-MIB::ifOperStatus.3");
  EXPECT_EQ(store.format({1, 3, 6, 1, 4, 1, 99999, 5}), "SNMPv2-SMI::enterprises.99999.5");
  EXPECT_EQ(store.format({1, 3, 6, 1, 2, 1, 1, 5}), "SNMPv2-MIB::sysName");
  EXPECT_EQ(store.format({2, 5}), "2.5");
  EXPECT_EQ(mib::Store().format({1, 3, 6}), "1.3.6");
  EXPECT_EQ(store.find("ifOperStatus")->module, "IF-MIB");
  EXPECT_EQ(store.find("RFC1213-MIB::ifOperStatus")->module, "RFC1213-MIB");
}

// A store keeps what it found for the instances of a walk; whatever came
// before, each OID gets the answer a store that saw nothing else gives.
TEST(MibStore, ALookupDoesNotDependOnTheLookupsBeforeIt) {
  const Arcs oids[] = {
      {1, 3, 6, 1, 2, 1, 2, 2, 1, 8, 3},      // a column: nothing lies below it
      {1, 3, 6, 1, 2, 1, 2, 2, 1, 8, 4},      // the next instance
      {1, 3, 6, 1, 2, 1, 2, 2, 1, 1, 3},      // the next column
      {1, 3, 6, 1, 2, 1, 2, 2, 1, 8},         // the column itself
      {1, 3, 6, 1, 2, 1, 2, 2, 1},            // above it: not known
      {1, 3, 6, 1, 4, 1, 9, 1, 1, 4, 7},      // below enterprises, which has nodes below it
      {1, 3, 6, 1, 4, 1, 99999, 5},           // enterprises after a node below it
      {1, 3, 6, 1, 4, 1, 9, 1, 1, 2, 10, 0},  // and a node below it again
      {1, 3, 6, 1, 2, 1, 1, 5, 0},
      {1, 3, 6, 1, 2, 1, 1, 5},
      {2, 5},
  };
  const mib::Store store(tree());
  for (int round = 0; round < 2; ++round) {
    for (const Arcs& oid : oids) {
      SCOPED_TRACE(mib::dotted(oid));
      const mib::Store fresh(tree());
      const mib::Lookup seen = store.lookup(oid), first = fresh.lookup(oid);
      EXPECT_EQ(seen.node == nullptr ? "" : seen.node->name, first.node == nullptr ? "" : first.node->name);
      EXPECT_EQ(seen.index, first.index);
      EXPECT_EQ(store.format(oid), fresh.format(oid));
    }
  }
}

TEST(MibStore, ChildrenAndSearchFollowOidOrder) {
  const mib::Store store(tree());
  const auto kids = store.children({1, 3, 6, 1, 4, 1, 9, 1, 1});
  ASSERT_EQ(kids.size(), 4u);
  EXPECT_EQ(kids.front()->name, "tAddr");
  EXPECT_EQ(kids.back()->name, "tOid");

  std::vector<std::string> names;
  for (const Node* n : store.search("IFOPER", 10)) names.push_back(n->name);
  EXPECT_EQ(names, std::vector<std::string>{"ifOperStatus"});
  names.clear();
  for (const Node* n : store.search("1.3.6.1.4.1.9.1.1.", 3)) names.push_back(n->name);
  EXPECT_EQ(names, (std::vector<std::string>{"tAddr", "tMac", "tName"}));
  EXPECT_TRUE(store.search("1.3..6", 10).empty());
}

TEST(MibIndex, DecodesByTheRowsIndexObjects) {
  const mib::Store store(tree());
  const Node& row = *store.find("tEntry");
  // ifIndex 7, 10.0.0.1, fixed 2-byte string, "ab" with its length, IMPLIED OID 1.3.
  const Arcs arcs{7, 10, 0, 0, 1, 0, 255, 2, 'a', 'b', 1, 3};
  EXPECT_EQ(mib::index_text(store, row, arcs), "7.10.0.0.1.00:ff.\"ab\".1.3");
  for (const char* typed : {"7.10.0.0.1.00:ff.\"ab\".1.3", "7.10.0.0.1.00:ff.\"ab\".\"1.3\"", "7.10.0.0.1.0.255.2.97.98.1.3"}) {
    EXPECT_EQ(mib::dotted(mib::encode_index(store, row, typed).value_or(Arcs{})), mib::dotted(arcs)) << typed;
  }

  const struct {
    Arcs arcs;
  } undecodable[] = {
      {{7, 10, 0, 0}},                               // too few
      {{7, 10, 0, 0, 256, 0, 255, 0}},               // an address byte over 255
      {{7, 10, 0, 0, 1, 0, 255, 5, 'a'}},            // a length past the end
      {{7, 10, 0, 0, 1, 0, 255, 1, 300}},            // a string byte over 255
      {{7, 10, 0, 0, 1, 0, 255, 4294967295u, 1, 1}},  // a huge length
  };
  for (const auto& c : undecodable) {
    EXPECT_FALSE(mib::decode_index(store, row, c.arcs)) << mib::dotted(c.arcs);
    EXPECT_EQ(mib::index_text(store, row, c.arcs), mib::dotted(c.arcs));
  }
  // Without IMPLIED, arcs left over make the index undecodable.
  Node plain = row;
  plain.implied = false;
  EXPECT_FALSE(mib::decode_index(store, plain, Arcs{7, 10, 0, 0, 1, 0, 255, 0, 1, 5, 9}));
  EXPECT_EQ(mib::index_text(store, plain, Arcs{7, 10, 0, 0, 1, 0, 255, 0, 1, 5}), "7.10.0.0.1.00:ff.\"\".1.5");
}

}  // namespace
