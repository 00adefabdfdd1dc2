// Engine IDs in words, from the forms RFC 3411 gives and from hostile octets.
#include <gtest/gtest.h>

#include <vector>

#include "discover/engine_id.h"

namespace {

TEST(DiscoverEngineId, Formats) {
  const struct {
    std::vector<std::uint8_t> id;
    std::optional<std::uint32_t> enterprise;
    const char* carries;
  } cases[] = {
      {{0x80, 0x00, 0x1f, 0x88, 0x04, 'c', 'o', 'r', 'e'}, 8072, "text \"core\""},
      {{0x80, 0x00, 0x00, 0x09, 0x01, 198, 18, 1, 10}, 9, "IPv4 198.18.1.10"},
      {{0x80, 0x00, 0x00, 0x09, 0x03, 0, 0x11, 0x22, 0x33, 0x44, 0x55}, 9, "MAC 00:11:22:33:44:55"},
      {{0x80, 0x00, 0x1f, 0x88, 0x80, 0xde, 0xad}, 8072, "format 128: dead"},
      {{0x80, 0x00, 0x1f, 0x88, 0x05, 0x01}, 8072, "octets 01"},
      // An IPv4 format with the wrong length: the octets as they are.
      {{0x80, 0x00, 0x00, 0x09, 0x01, 1, 2}, 9, "octets 010102"},
      // The older form: no format byte.
      {{0x00, 0x00, 0x00, 0x09, 0xaa, 0xbb}, 9, "octets aabb"},
      {{0x01, 0x02}, std::nullopt, "octets 0102"},
      // Control characters in a text never reach a terminal.
      {{0x80, 0x00, 0x1f, 0x88, 0x04, 0x1b, '[', '2', 'J'}, 8072, "text \"?[2J\""},
  };
  for (const auto& c : cases) {
    const auto e = discover::decode_engine_id(c.id);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->enterprise, c.enterprise) << e->hex;
    EXPECT_EQ(e->carries, c.carries) << e->hex;
  }
  EXPECT_EQ(discover::decode_engine_id(std::vector<std::uint8_t>{0x80, 0x00, 0x1f, 0x88, 0x04, 'a'})->hex,
            "80001f880461");
  EXPECT_FALSE(discover::decode_engine_id({}));
}

}  // namespace
