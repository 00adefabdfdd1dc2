// The lines of a block as the output sink keeps them: a writer's block cut
// the quick way (pieces it marks plain are taken as they are) gives exactly
// the lines the same text gives when it is searched line by line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ops/result_lines.h"
#include "recording_window.h"

namespace {

snmp::Vb text_vb(const char* oid, const std::string& value) {
  snmp::Vb vb{snmp::Oid(oid)};
  vb.set_octets(snmp::sNMP_SYNTAX::OCTETS, std::vector<std::uint8_t>(value.begin(), value.end()));
  return vb;
}

// Writes the bindings of one walk answer into a block.
class Writer final : public ops::LineWriter {
 public:
  ops::Block block;
  bool deliver(ops::Block& b) override {
    block = b;
    return false;
  }
};

std::vector<std::string> texts(const std::vector<ops::Line>& lines) {
  std::vector<std::string> out;
  for (const ops::Line& l : lines) out.push_back(testsupport::narrow(std::u16string(l.text)));
  return out;
}

TEST(ResultLines, PlainPiecesAreCutAsTheSearchCutsThem) {
  snmp::Vb counter{snmp::Oid("1.3.6.1.2.1.2.2.1.10.1")};
  counter.set_uint32(snmp::sNMP_SYNTAX::CNTR32, 4294967295u);
  snmp::Vb oid_value{snmp::Oid("1.3.6.1.2.1.1.2.0")};
  oid_value.set_oid_value(snmp::Oid("1.3.6.1.4.1.8072"));
  snmp::Vb empty_oid{snmp::Oid("1.3.6.1.2.1.1.2.1")};
  empty_oid.set_oid_value(snmp::Oid(std::vector<std::uint32_t>{}));
  snmp::Vb null{snmp::Oid("1.3.6.1.4.1.1")};
  snmp::Vb ticks{snmp::Oid("1.3.6.1.2.1.1.3.0")};
  ticks.set_uint32(snmp::sNMP_SYNTAX::TIMETICKS, 123456);
  const std::vector<snmp::Vb> bindings = {
      text_vb("1.3.6.1.2.1.1.1.0", "plain text"),
      text_vb("1.3.6.1.2.1.1.4.0", "trailing space "),
      text_vb("1.3.6.1.2.1.1.5.0", ""),
      text_vb("1.3.6.1.2.1.1.6.0", "two\nlines\r\n"),
      text_vb("1.3.6.1.2.1.1.7.0", "carriage\rreturn"),
      text_vb("1.3.6.1.2.1.2.2.1.6.1", std::string("\x00\x1b\x21\x0a\xff\x10", 6)),  // a hex dump
      counter, oid_value, empty_oid, null, ticks,
  };
  Writer writer;
  writer.walk_bindings(bindings);
  (void)writer.hand_over();
  std::vector<ops::Line> quick;
  ops::split_lines(writer.block, quick);
  const ops::Block unmarked = ops::Block::of_text(writer.block.text);
  std::vector<ops::Line> searched;
  ops::split_lines(unmarked, searched);
  EXPECT_EQ(texts(quick), texts(searched));
  // Each binding's first line carries it, its further lines carry none.
  std::vector<std::int32_t> marks;
  for (const ops::Line& l : quick) marks.push_back(l.binding);
  EXPECT_EQ(marks, (std::vector<std::int32_t>{0, 1, 2, 3, ops::kContinues, 4, 5, 6, 7, 8, 9, 10}));
}

}  // namespace
