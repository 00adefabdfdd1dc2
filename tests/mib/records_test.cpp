// The format the MIB reader answers in and the cache keeps: every field of a
// node, a problem and a cache entry comes back as written, a stream decodes in
// pieces of any size, and whatever is malformed or of another version fails to
// decode instead of harming the reader of it.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "mib/records.h"

namespace {

using mib::records::CacheEntry;
using mib::records::Dependency;
using mib::records::FileResult;
using mib::records::ReaderEvent;
using mib::records::StreamDecoder;

// A node with every field set, none to its default.
mib::Node full_node() {
  // A field added to mib::Node needs a value here that differs from its default, and a check in
  // expect_same. Otherwise a codec that drops it would still pass the round trip.
  mib::Node n;
  n.module = "BRELLIX-TEST-MIB";
  n.name = "brellixSensorLevel";
  // The last arc is 4294967295, the largest unsigned 32-bit value, so an arc read back as signed
  // or cut to fewer bits shows up.
  n.oid = {1, 3, 6, 1, 4, 1, 99999, 1, 2, 1, 4294967295u};
  n.kind = mib::Kind::column;
  n.syntax = "INTEGER";
  n.textual_convention = "BrellixLevel";
  // The values run from -2147483648 to the largest signed 64-bit number, so both the sign and the
  // full eight bytes have to survive.
  n.named_numbers = {{-2147483648ll, "low"}, {0, "quiet"}, {9223372036854775807ll, "loud"}};
  n.fixed_size = 6;
  n.access = "read-create";
  n.status = "deprecated";
  n.units = "dB";
  n.index = {"BRELLIX-TEST-MIB::brellixSensorMac", "IF-MIB::ifIndex"};
  n.implied = true;
  n.description = "Line one,\nline two \"quoted\" and\ttabbed.\0 with a NUL";
  // Assigning a C string stops at its first NUL, so the NUL is put in by push_back, which counts
  // it in the string's size. It comes back only if text is carried by length and not up to a
  // terminator.
  n.description.push_back('\0');
  n.display_hint = "d-2";
  // These cover both ends of the signed 64-bit range, plus {0, 0}, a range of one value whose min
  // equals its max.
  n.ranges = {{INT64_MIN, -1}, {0, 0}, {5, INT64_MAX}};
  n.sizes = {{0, 255}, {6, 6}};
  n.objects = {"IF-MIB::ifIndex", "BRELLIX-TEST-MIB::brellixSensorLevel"};
  return n;
}

// Compares field by field, so a failure names the field that differs. The EXPECT checks carry on
// after a mismatch; only the size check before the loop stops the function.
void expect_same(const mib::Node& a, const mib::Node& b) {
  EXPECT_EQ(a.module, b.module);
  EXPECT_EQ(a.name, b.name);
  EXPECT_EQ(a.oid, b.oid);
  EXPECT_EQ(a.kind, b.kind);
  EXPECT_EQ(a.syntax, b.syntax);
  EXPECT_EQ(a.textual_convention, b.textual_convention);
  // The sizes must agree before the loop indexes both vectors by the same i. A failed ASSERT
  // returns from this helper only, and the calling test goes on.
  ASSERT_EQ(a.named_numbers.size(), b.named_numbers.size());
  for (std::size_t i = 0; i < a.named_numbers.size(); ++i) {
    EXPECT_EQ(a.named_numbers[i].value, b.named_numbers[i].value);
    EXPECT_EQ(a.named_numbers[i].label, b.named_numbers[i].label);
  }
  EXPECT_EQ(a.fixed_size, b.fixed_size);
  EXPECT_EQ(a.access, b.access);
  EXPECT_EQ(a.status, b.status);
  EXPECT_EQ(a.units, b.units);
  EXPECT_EQ(a.index, b.index);
  EXPECT_EQ(a.implied, b.implied);
  EXPECT_EQ(a.description, b.description);
  EXPECT_EQ(a.display_hint, b.display_hint);
  EXPECT_EQ(a.ranges, b.ranges);
  EXPECT_EQ(a.sizes, b.sizes);
  EXPECT_EQ(a.objects, b.objects);
}

FileResult full_result() {
  FileResult r;
  r.path = "/mibs/BRELLIX-TEST-MIB.txt";
  r.modules = {{"BRELLIX-TEST-MIB", false}, {"BRELLIX-V1-MIB", true}};
  Dependency file_dep;
  file_dep.module = "BRELLIX-TC";
  file_dep.from = Dependency::From::file;
  file_dep.path = "/mibs/BRELLIX-TC.txt";
  // The five numbers all differ, so two swapped fields would be noticed, and -4 needs a signed
  // field.
  file_dep.stamp = {1, 2, 3, -4, 5};
  Dependency builtin_dep;
  builtin_dep.module = "SNMPv2-TC";
  builtin_dep.from = Dependency::From::builtin;
  Dependency missing_dep;
  missing_dep.module = "NO-SUCH-MIB";
  missing_dep.from = Dependency::From::missing;
  r.dependencies = {file_dep, builtin_dep, missing_dep};
  // Only module, name and oid are set. As this node follows the full one in the list, values left
  // over from decoding its neighbour would show up here as fields that should be default.
  mib::Node plain;
  plain.module = "BRELLIX-TEST-MIB";
  plain.name = "brellix";
  plain.oid = {1, 3, 6, 1, 4, 1, 99999};
  r.nodes = {full_node(), plain};
  r.problems = {{"/mibs/BRELLIX-TEST-MIB.txt", 12, "BRELLIX-V2-MIB not loaded: syntax error", mib::ProblemKind::not_loaded,
                 "BRELLIX-V2-MIB"},
                {"", 0, "no file, no line", mib::ProblemKind::bad_source, ""}};
  return r;
}

void expect_same(const FileResult& a, const FileResult& b) {
  EXPECT_EQ(a.path, b.path);
  EXPECT_EQ(a.modules, b.modules);
  EXPECT_EQ(a.dependencies, b.dependencies);
  ASSERT_EQ(a.nodes.size(), b.nodes.size());
  // Picks the mib::Node overload above. A fatal failure inside it ends that one comparison, and
  // the loop goes on to the next node.
  for (std::size_t i = 0; i < a.nodes.size(); ++i) expect_same(a.nodes[i], b.nodes[i]);
  ASSERT_EQ(a.problems.size(), b.problems.size());
  for (std::size_t i = 0; i < a.problems.size(); ++i) {
    EXPECT_EQ(a.problems[i].file, b.problems[i].file);
    EXPECT_EQ(a.problems[i].line, b.problems[i].line);
    EXPECT_EQ(a.problems[i].message, b.problems[i].message);
    EXPECT_EQ(a.problems[i].kind, b.problems[i].kind);
    EXPECT_EQ(a.problems[i].module, b.problems[i].module);
  }
}

TEST(MibRecords, ANodeWithEveryFieldSetComesBackWhole) {
  const mib::Node n = full_node();
  const auto back = mib::records::decode_node(mib::records::encode_node(n));
  // Must be an ASSERT: the next line dereferences the optional, which is undefined when it is
  // empty.
  ASSERT_TRUE(back.has_value());
  expect_same(n, *back);
}

TEST(MibRecords, ACacheEntryComesBackWhole) {
  CacheEntry e;
  e.stamp = {11, 22, 33, 44, 55};
  // The eight bytes all differ and the top bit is set, so a wrong byte order or a detour through a
  // signed or narrower type changes the value.
  e.content_hash = 0xFEDCBA9876543210ull;
  e.builtin_signature = 7;
  // Three names are declared while the result lists two modules; BRELLIX-V2-MIB appears there only
  // in a problem. The two lists therefore have to be stored apart, not derived from one another.
  e.declared_modules = {"BRELLIX-TEST-MIB", "BRELLIX-V1-MIB", "BRELLIX-V2-MIB"};
  e.world = 99;
  e.result = full_result();
  const auto back = mib::records::decode_cache_entry(mib::records::encode(e));
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->stamp, e.stamp);
  EXPECT_EQ(back->content_hash, e.content_hash);
  EXPECT_EQ(back->builtin_signature, e.builtin_signature);
  EXPECT_EQ(back->declared_modules, e.declared_modules);
  EXPECT_EQ(back->world, e.world);
  expect_same(e.result, back->result);
}

TEST(MibRecords, ARequestComesBackWhole) {
  mib::records::ReaderRequest r;
  r.work_dir = "/tmp/work";
  r.cpu_seconds = 3;
  r.memory_bytes = 123456789;
  r.modules = {{"IF-MIB", "/mibs/IF-MIB.txt"}, {"UCD-SNMP-MIB", "/usr/share/snmp/mibs/UCD-SNMP-MIB.txt"}};
  // The two files differ in the number of modules and in the careful flag, so a flag or list
  // attached to the wrong file is caught.
  r.files = {{"/mibs/IF-MIB.txt", {"IF-MIB"}, false}, {"/mibs/two.txt", {"A-MIB", "B-MIB"}, true}};
  const auto back = mib::records::decode_request(mib::records::encode(r));
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->work_dir, r.work_dir);
  EXPECT_EQ(back->cpu_seconds, r.cpu_seconds);
  EXPECT_EQ(back->memory_bytes, r.memory_bytes);
  ASSERT_EQ(back->modules.size(), 2u);
  EXPECT_EQ(back->modules[1].name, "UCD-SNMP-MIB");
  EXPECT_EQ(back->modules[1].path, r.modules[1].path);
  ASSERT_EQ(back->files.size(), 2u);
  EXPECT_EQ(back->files[1].modules, (std::vector<std::string>{"A-MIB", "B-MIB"}));
  EXPECT_TRUE(back->files[1].careful);
  EXPECT_FALSE(back->files[0].careful);
}

// Header first, then a begin and a result for files 0 and 1, then the end. That makes five events,
// since the header yields none; the second result has only a path, with its lists empty.
std::string reader_stream() {
  return mib::records::header() + mib::records::encode_begin(0) + mib::records::encode_result(0, full_result()) +
         mib::records::encode_begin(1) + mib::records::encode_result(1, FileResult{"/mibs/empty.txt", {}, {}, {}, {}}) +
         mib::records::encode_end();
}

TEST(MibRecords, AStreamDecodesInPiecesOfAnySize) {
  const std::string stream = reader_stream();
  // Pieces of 1 byte cut inside a record's tag and length, 3 and 7 let the cuts fall at shifting
  // places, and the last size hands over the whole stream at once.
  for (std::size_t piece : {std::size_t{1}, std::size_t{3}, std::size_t{7}, std::size_t{4096}, stream.size()}) {
    SCOPED_TRACE(piece);
    // A decoder keeps unread bytes and its state between calls, so each piece size starts with a
    // new one.
    StreamDecoder decoder;
    std::vector<ReaderEvent> events;
    bool done = false;
    for (std::size_t at = 0; at < stream.size() && !done; at += piece) {
      // substr shortens the last piece when fewer than `piece` bytes remain.
      decoder.feed(std::string_view(stream).substr(at, piece));
      // One piece may complete several records, or none, so next() is called until it asks for
      // more bytes. With the whole stream fed at once, this single loop yields all five events.
      for (auto s = decoder.next(); s != StreamDecoder::State::more; s = decoder.next()) {
        // Besides reporting the failure, this ends the test. A malformed decoder stays malformed
        // and never answers `more`, so the loop would not finish.
        ASSERT_NE(s, StreamDecoder::State::malformed);
        if (s == StreamDecoder::State::done) {
          // The break leaves only the inner loop; this flag stops the outer one.
          done = true;
          break;
        }
        events.push_back(decoder.event());
      }
    }
    // The end record first arrives as an event, and done comes from a later next() call. Both must
    // happen without bytes beyond the stream, because the loop feeds none.
    EXPECT_TRUE(done);
    ASSERT_EQ(events.size(), 5u);
    EXPECT_EQ(events[0].kind, ReaderEvent::Kind::begin);
    EXPECT_EQ(events[1].kind, ReaderEvent::Kind::result);
    EXPECT_EQ(events[1].file, 0u);
    expect_same(events[1].result, full_result());
    // Index 3 is the second file's result: begin, result, begin, result, end.
    EXPECT_EQ(events[3].result.path, "/mibs/empty.txt");
    EXPECT_EQ(events[4].kind, ReaderEvent::Kind::end);
  }
}

// Replaces the bytes at `at` in a copy of `text`.
std::string patched(std::string text, std::size_t at, std::string_view bytes) {
  // Overwrites as many bytes as it puts in, so the length stays the same and later offsets do not
  // move.
  text.replace(at, bytes.size(), bytes);
  return text;
}

// One field (tag, length, value) as the format writes it.
std::string field(std::uint8_t tag, std::string_view value) {
  std::string out(1, static_cast<char>(tag));
  const auto n = static_cast<std::uint32_t>(value.size());
  // Writes the length in four bytes, highest first: 300 becomes 00 00 01 2C. So field(2, "a") is
  // the six bytes 02 00 00 00 01 61.
  for (int i = 3; i >= 0; --i) out.push_back(static_cast<char>((n >> (8 * i)) & 0xFF));
  out.append(value);
  return out;
}

TEST(MibRecords, WhatIsMalformedDoesNotDecode) {
  const std::string node = mib::records::encode_node(full_node());
  // Sixteen bytes make four arcs of four bytes each, a well-formed OID for the cases that break
  // something else.
  const std::string four_arcs(16, '\1');
  // Cases either damage the full node or build a small one from tags 1 to 4 (module, name, OID,
  // kind) with one thing wrong. Patching at offset 1 overwrites the first field's length with
  // 2147483647. The size case holds two eight-byte numbers, min 2 and max 1.
  const struct {
    const char* what;
    std::string bytes;
  } nodes[] = {
      {"cut short", node.substr(0, node.size() - 1)},
      {"a length past the end", patched(node, 1, std::string("\x7F\xFF\xFF\xFF", 4))},
      {"an unknown field", node + field(99, "x")},
      {"a name given twice", node + field(2, "again")},
      {"a name that is no identifier", field(1, "M") + field(2, "a.b") + field(3, four_arcs) + field(4, "\1")},
      {"a module that is no identifier", field(1, "M\n") + field(2, "a") + field(3, four_arcs) + field(4, "\1")},
      {"no OID", field(1, "M") + field(2, "a") + field(4, "\1")},
      {"an OID of odd length", field(1, "M") + field(2, "a") + field(3, "\1\2\3") + field(4, "\1")},
      {"an OID of 129 arcs", field(1, "M") + field(2, "a") + field(3, std::string(129 * 4, '\1')) + field(4, "\1")},
      {"a kind out of range", field(1, "M") + field(2, "a") + field(3, four_arcs) + field(4, "\x7F")},
      {"no kind", field(1, "M") + field(2, "a") + field(3, four_arcs)},
      {"an index without a module", field(1, "M") + field(2, "a") + field(3, four_arcs) + field(4, "\1") +
                                        field(12, "ifIndex")},
      {"a named number without a label", field(1, "M") + field(2, "a") + field(3, four_arcs) + field(4, "\1") +
                                             field(7, field(1, std::string(8, '\0')))},
      {"a flag that is no flag", field(1, "M") + field(2, "a") + field(3, four_arcs) + field(4, "\1") + field(13, "\2")},
      {"a range of 15 bytes", field(1, "M") + field(2, "a") + field(3, four_arcs) + field(4, "\1") +
                                  field(16, std::string(15, '\0'))},
      {"a size whose min is above its max", field(1, "M") + field(2, "a") + field(3, four_arcs) + field(4, "\1") +
                                                field(17, std::string(7, '\0') + "\2" + std::string(7, '\0') + "\1")},
      {"a display hint given twice", node + field(15, "1x:")},
  };
  for (const auto& c : nodes) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(mib::records::decode_node(c.bytes).has_value());
  }

  CacheEntry e;
  e.result = full_result();
  const std::string entry = mib::records::encode(e);
  // The untouched entry must decode, or the refusals below would prove nothing about the changes
  // made to it.
  EXPECT_TRUE(mib::records::decode_cache_entry(entry).has_value());
  // The magic takes bytes 0 to 3 and the version bytes 4 and 5. The version patch passes its
  // length of 2 explicitly, because a string built from the bare literal would stop at the leading
  // NUL and be empty.
  const struct {
    const char* what;
    std::string bytes;
  } entries[] = {
      {"empty", ""},
      {"another version", patched(entry, 4, std::string("\0\x7F", 2))},
      {"another magic", patched(entry, 0, "XBMR")},
      {"cut short", entry.substr(0, entry.size() / 2)},
      {"something after it", entry + field('C', "")},
      {"a stream instead", reader_stream()},
  };
  for (const auto& c : entries) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(mib::records::decode_cache_entry(c.bytes).has_value());
  }

  const std::string stream = reader_stream();
  // Most cases put one bad record after a good header. The oversized one gives a length of
  // 2147483647 and no value, so it has to be refused on the length alone.
  const struct {
    const char* what;
    std::string bytes;
  } streams[] = {
      {"another version", patched(stream, 4, std::string("\0\x7F", 2))},
      {"an unknown record", mib::records::header() + field('X', "")},
      {"a record over the largest", mib::records::header() + std::string("R\x7F\xFF\xFF\xFF", 5)},
      {"a begin of 3 bytes", mib::records::header() + field('B', "abc")},
      {"a result without its file", mib::records::header() + field('R', field(2, "/x"))},
      {"an end with bytes", mib::records::header() + field('E', "x")},
  };
  for (const auto& c : streams) {
    SCOPED_TRACE(c.what);
    StreamDecoder decoder;
    // Nothing more is fed after this, so a decoder that answers `more` and waits for further bytes
    // fails the case too.
    decoder.feed(c.bytes);
    auto s = decoder.next();
    while (s == StreamDecoder::State::event) s = decoder.next();
    EXPECT_EQ(s, StreamDecoder::State::malformed);
    // Asking again must not resume at some later byte: once malformed, the decoder gives no
    // further events.
    EXPECT_EQ(decoder.next(), StreamDecoder::State::malformed) << "a malformed stream stays so";
  }
}

}  // namespace
