// libFuzzer target over table index decoding (mib::decode_index and
// mib::index_text): a row whose INDEX objects the input chooses, or a row of
// the built-in table, and the index arcs of one of its instances.
//
// The input:
//   byte 0:     bit 4 set: a built-in row, picked by the next two bytes (big-endian,
//               modulo the number of rows);
//               else bits 0-2: the number of INDEX objects less one (1..8),
//               bit 3: the last one is IMPLIED, and then one byte per INDEX
//               object: low nibble the syntax (kSyntaxes below; the last entries
//               cannot index or are unknown), high nibble the SIZE of the
//               fixed-size OCTET STRING kind
//   the rest:   the arcs, each as base-128 digits with the high bit set on all
//               but the last (as in a BER sub-identifier; at most 5 digits, the
//               value cut to 32 bits)
//
// Decoding must never crash, must give one text per INDEX object, and
// index_text must agree with it. Where it succeeds, the printed index typed back
// (mib::encode_index, as a user types it) must give the input's arcs: the
// printed index loses nothing and reads only one way.
//
// The seeds in corpus/index are written by this file built without libFuzzer
// and with INDEX_FUZZ_WRITE_SEEDS defined:
//   python3 mib/tools/compile_builtin.py mib/data/builtin.txt /tmp/builtin_table.inc
//   c++ -std=c++20 -DINDEX_FUZZ_WRITE_SEEDS -Imib/include -Imib/src -I/tmp fuzz/table_index_fuzz.cpp mib/src/*.cpp \
//     $(pkg-config --libs libsmi)
//   ./a.out fuzz/corpus/index
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "mib/index.h"
#include "mib/load.h"
#include "mib/store.h"

namespace {

using mib::Arcs;

struct Syntax {
  const char* base;
  bool fixed;  // an OCTET STRING with one SIZE
};

constexpr Syntax kSyntaxes[] = {
    {"INTEGER", false},          {"Integer32", false},    {"Unsigned32", false}, {"Gauge32", false},
    {"TimeTicks", false},        {"Counter32", false},    {"IpAddress", false},  {"OCTET STRING", false},
    {"OCTET STRING", true},      {"OBJECT IDENTIFIER", false}, {"BITS", false},  {"Opaque", false},
    {"Counter64", false},  // cannot index
    {"", false},           // a node without a syntax
    {nullptr, false},      // an INDEX object the store does not know
};
constexpr std::size_t kSyntaxCount = sizeof kSyntaxes / sizeof kSyntaxes[0];

const Arcs kRowOid = {1, 3, 6, 1, 4, 1, 99999, 1, 1};

// The synthetic row and columns the header bytes ask for; `at` moves past them.
std::optional<std::vector<mib::Node>> read_row(const std::uint8_t* data, std::size_t size, std::size_t& at) {
  if (size < 1) return std::nullopt;
  const std::size_t count = 1 + (data[0] & 7);
  if (size < 1 + count) return std::nullopt;
  std::vector<mib::Node> nodes;
  mib::Node& row = nodes.emplace_back();
  row.module = "FUZZ-MIB";
  row.name = "fuzzEntry";
  row.oid = kRowOid;
  row.kind = mib::Kind::row;
  row.implied = (data[0] & 8) != 0;
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t b = data[1 + i];
    const Syntax& s = kSyntaxes[(b & 0x0F) % kSyntaxCount];
    const std::string name = "fuzzIndex" + std::to_string(i);
    nodes.front().index.push_back("FUZZ-MIB::" + name);
    if (s.base == nullptr) continue;
    mib::Node col;
    col.module = "FUZZ-MIB";
    col.name = name;
    col.oid = kRowOid;
    col.oid.push_back(static_cast<std::uint32_t>(i + 1));
    col.kind = mib::Kind::column;
    col.syntax = s.base;
    if (s.fixed) col.fixed_size = b >> 4;
    nodes.push_back(col);
  }
  at = 1 + count;
  return nodes;
}

// The built-in rows that have an INDEX.
const std::vector<const mib::Node*>& builtin_rows() {
  static const std::vector<const mib::Node*> rows = [] {
    std::vector<const mib::Node*> out;
    for (const mib::Node* n : mib::builtin()->nodes())
      if (n->kind == mib::Kind::row && !n->index.empty()) out.push_back(n);
    return out;
  }();
  return rows;
}

Arcs read_arcs(const std::uint8_t* data, std::size_t size, std::size_t at) {
  Arcs arcs;
  while (at < size) {
    std::uint64_t v = 0;
    for (int digits = 0; at < size && digits < 5; ++digits) {
      const std::uint8_t b = data[at++];
      v = (v << 7) | (b & 0x7F);
      if ((b & 0x80) == 0) break;
    }
    arcs.push_back(static_cast<std::uint32_t>(v));
  }
  return arcs;
}

}  // namespace

namespace {

// The index arcs of `row` through decoding and the round trip; true when they decoded.
bool check(const mib::Store& store, const mib::Node& row, const Arcs& arcs) {
  const auto parts = mib::decode_index(store, row, arcs);
  const std::string text = mib::index_text(store, row, arcs);
  if (!parts) {
    if (text != mib::dotted(arcs)) __builtin_trap();
    return false;
  }
  if (parts->size() != row.index.size()) __builtin_trap();
  std::string joined;
  // An empty part (an IMPLIED OBJECT IDENTIFIER of no arcs) is left out.
  for (const std::string& part : *parts) {
    if (!part.empty()) joined += (joined.empty() ? "" : ".") + part;
  }
  if (text != joined) __builtin_trap();
  const auto back = mib::encode_index(store, row, text);
  if (!back || *back != arcs) __builtin_trap();
  return true;
}

// One input; true when the index decoded.
bool run(const std::uint8_t* data, std::size_t size) {
  if (size >= 3 && (data[0] & 0x10) != 0) {
    const auto& rows = builtin_rows();
    if (rows.empty()) return false;
    const mib::Node& row = *rows[((std::size_t{data[1]} << 8) | data[2]) % rows.size()];
    return check(*mib::builtin(), row, read_arcs(data, size, 3));
  }
  std::size_t at = 0;
  const auto nodes = read_row(data, size, at);
  if (!nodes) return false;
  const mib::Store store(*nodes);
  const mib::Node* row = store.find(kRowOid);
  if (row == nullptr) __builtin_trap();
  return check(store, *row, read_arcs(data, size, at));
}

}  // namespace

#ifndef INDEX_FUZZ_WRITE_SEEDS

// The built-in table is read before the first input, outside libFuzzer's time limit.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  (void)builtin_rows();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  (void)run(data, size);
  return 0;
}

#else

#include <fstream>

namespace {

std::vector<std::uint8_t> digits(std::uint32_t v) {
  std::vector<std::uint8_t> out{static_cast<std::uint8_t>(v & 0x7F)};
  for (v >>= 7; v != 0; v >>= 7) out.insert(out.begin(), static_cast<std::uint8_t>(0x80 | (v & 0x7F)));
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  // Syntax numbers: 0 INTEGER, 6 IpAddress, 7 OCTET STRING, 8 fixed OCTET STRING (size in the
  // high nibble), 9 OBJECT IDENTIFIER, 10 BITS.
  const struct {
    const char* name;
    std::uint8_t head;
    std::vector<std::uint8_t> syntaxes;
    Arcs arcs;
  } seeds[] = {
      {"if_index", 0, {0}, {3}},
      {"ip_address", 0, {6}, {192, 168, 0, 1}},
      {"ip_net_to_media", 0, {0, 6}, {2, 10, 0, 0, 254}},
      {"vacm_group", 0, {0, 7}, {3, 5, 'a', 'd', 'm', 'i', 'n'}},
      {"vacm_implied_name", 8, {7}, {'p', 'u', 'b', 'l', 'i', 'c'}},
      {"mac_fixed", 0, {0, 8 | (6 << 4)}, {7, 0, 0x1a, 0x2b, 0x3c, 0x4d, 0x5e}},
      {"oid_counted", 0, {9}, {4, 1, 3, 6, 1}},
      {"mixed_implied_oid", 8, {0, 6, 8 | (2 << 4), 7, 9}, {7, 10, 0, 0, 1, 0, 255, 2, 'a', 'b', 1, 3}},
      {"bits_empty", 0, {10}, {0}},
      {"large_numbers", 0, {2, 4}, {4294967295u, 2147483648u}},
  };
  for (const auto& s : seeds) {
    std::ofstream out(std::string(argv[1]) + "/" + s.name + ".bin", std::ios::binary);
    std::vector<std::uint8_t> bytes{static_cast<std::uint8_t>(s.head | (s.syntaxes.size() - 1))};
    bytes.insert(bytes.end(), s.syntaxes.begin(), s.syntaxes.end());
    for (std::uint32_t a : s.arcs) {
      const auto d = digits(a);
      bytes.insert(bytes.end(), d.begin(), d.end());
    }
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!run(bytes.data(), bytes.size())) return 1;  // every seed decodes
  }
  // Rows of the built-in table, by their qualified names.
  const struct {
    const char* name;
    const char* row;
    Arcs arcs;
  } builtin_seeds[] = {
      {"builtin_if_entry", "IF-MIB::ifEntry", {3}},
      {"builtin_ip_net_to_media", "IP-MIB::ipNetToMediaEntry", {2, 10, 0, 0, 254}},
      {"builtin_ip_address_v6", "IP-MIB::ipAddressEntry",
       {2, 16, 0xfe, 0x80, 0, 0, 0, 0, 0, 0, 0x02, 0x1a, 0x2b, 0xff, 0xfe, 0x3c, 0x4d, 0x5e}},
      {"builtin_tcp_connection", "TCP-MIB::tcpConnectionEntry", {1, 4, 127, 0, 0, 1, 22, 1, 4, 127, 0, 0, 1, 50000}},
      {"builtin_vacm_access", "SNMP-VIEW-BASED-ACM-MIB::vacmAccessEntry", {2, 'r', 'o', 0, 3, 1}},
      {"builtin_target_addr_implied", "SNMP-TARGET-MIB::snmpTargetAddrEntry", {'t', 'r', 'a', 'p'}},
      {"builtin_usm_user", "SNMP-USER-BASED-SM-MIB::usmUserEntry",
       {9, 0x80, 0x00, 0x1f, 0x88, 0x04, 'f', 'u', 'z', 'z', 6, 'f', 'u', 'z', 'z', 'e', 'r'}},
  };
  const auto& rows = builtin_rows();
  for (const auto& s : builtin_seeds) {
    std::size_t at = 0;
    while (at < rows.size() && rows[at]->module + "::" + rows[at]->name != s.row) ++at;
    if (at == rows.size()) return 1;
    std::vector<std::uint8_t> bytes{0x10, static_cast<std::uint8_t>(at >> 8), static_cast<std::uint8_t>(at & 0xFF)};
    for (std::uint32_t a : s.arcs) {
      const auto d = digits(a);
      bytes.insert(bytes.end(), d.begin(), d.end());
    }
    std::ofstream out(std::string(argv[1]) + "/" + s.name + ".bin", std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!run(bytes.data(), bytes.size())) return 1;
  }
  return 0;
}

#endif
