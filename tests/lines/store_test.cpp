/*
 * Checks that what is kept for display comes back unchanged: SNMP bindings put into
 * lines::Bindings, and lines of text put into lines::Store with or without a binding. The store is
 * filled by append and append_continuation and read by line number. A second numbering, by row,
 * skips the continuation lines; the last test checks that row_line and rows_before agree on it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lines/store.h"

namespace {

snmp::Vb vb_of(const char* oid) { return snmp::Vb(snmp::Oid(oid)); }

// Every kind of value comes back as it went in: the same syntax, value and
// printable form.
TEST(LinesBindings, EveryKindComesBackAsItWas) {
  std::vector<snmp::Vb> all;
  // A generic lambda because each setter passed in has a type of its own. Each value gets a fresh
  // binding, so nothing is left over from the one before.
  auto add = [&](auto set) {
    snmp::Vb vb = vb_of("1.3.6.1.2.1.1.1.0");
    set(vb);
    all.push_back(vb);
  };
  add([](snmp::Vb& v) { v.set_null(); });
  add([](snmp::Vb& v) { v.set_int32(-5); });
  add([](snmp::Vb& v) { v.set_int32(INT32_MIN); });
  add([](snmp::Vb& v) { v.set_int64(INT64_MIN); });
  add([](snmp::Vb& v) { v.set_int64(INT64_MAX); });
  add([](snmp::Vb& v) { v.set_uint32(snmp::sNMP_SYNTAX::TIMETICKS, 4294967295u); });
  add([](snmp::Vb& v) { v.set_uint32(snmp::sNMP_SYNTAX::CNTR32, 7); });
  add([](snmp::Vb& v) { v.set_uint32(snmp::sNMP_SYNTAX::GAUGE32, 0); });
  add([](snmp::Vb& v) { v.set_counter64(UINT64_MAX); });
  // The zero octet in the middle would cut the value short if it were kept as a C string, and 0xff
  // is no valid UTF-8.
  add([](snmp::Vb& v) { v.set_octets(snmp::sNMP_SYNTAX::OCTETS, {'a', 0, 0xff}); });
  add([](snmp::Vb& v) { v.set_octets(snmp::sNMP_SYNTAX::OPAQUE, {}); });
  add([](snmp::Vb& v) { v.set_oid_value(snmp::Oid("1.3.6.1.4.1.8072.3.2.10")); });
  add([](snmp::Vb& v) { v.set_ipaddress({127, 0, 0, 1}); });
  add([](snmp::Vb& v) { v.set_exception(snmp::sNMP_SYNTAX::ENDOFMIBVIEW); });
  // An IP address has four octets; with three the binding is malformed, and both that mark and the
  // syntax have to survive.
  add([](snmp::Vb& v) { v.set_malformed(snmp::sNMP_SYNTAX::IPADDR, {1, 2, 3}); });
  all.push_back(snmp::Vb());  // no OID at all

  lines::Bindings kept;
  for (const auto& vb : all) kept.push_back(vb);
  ASSERT_EQ(kept.size(), all.size());
  for (std::size_t i = 0; i < all.size(); ++i) {
    const snmp::Vb back = kept[i];
    SCOPED_TRACE(i);
    EXPECT_EQ(back.get_oid().valid(), all[i].get_oid().valid());
    EXPECT_EQ(back.get_oid().arcs(), all[i].get_oid().arcs());
    EXPECT_EQ(back.get_syntax(), all[i].get_syntax());
    EXPECT_EQ(back.malformed(), all[i].malformed());
    // Which alternative the value holds is checked apart from the syntax, since the two could
    // differ while the printed text is the same.
    EXPECT_EQ(back.value().index(), all[i].value().index());
    EXPECT_EQ(back.get_printable_value(), all[i].get_printable_value());
  }
}

// Texts in any script (and a lone surrogate) come back unit for unit; lines
// larger than a chunk and many lines across chunks stay where they were put.
TEST(LinesStore, TextsComeBackUnitForUnit) {
  lines::Store store;
  // Three million UTF-16 units, 6,000,000 bytes, in a single line.
  const std::u16string big(3'000'000, u'x');
  const std::vector<std::u16string> texts{u"", u"Oid = 1.3.6.1.2.1.1.5.0", u"caf\u00e9 \u20ac \U0001F600",
                                          std::u16string(1, char16_t(0xd800)) + u"x", big};
  for (const auto& text : texts) store.append(text);
  for (int i = 0; i < 200000; ++i) store.append(u"line " + std::u16string(1, char16_t(u'a' + i % 26)));
  ASSERT_EQ(store.size(), texts.size() + 200000);
  // Read only after the 200000 further lines went in, so growth of the store must not have
  // disturbed the first ones.
  for (std::size_t i = 0; i < texts.size(); ++i) EXPECT_EQ(store.text(i), texts[i]) << i;
  // 199999 % 26 is 7, so the last line ends in 'h'.
  EXPECT_EQ(store.text(texts.size() + 199999), u"line " + std::u16string(1, char16_t(u'a' + 199999 % 26)));
  store.clear();
  EXPECT_TRUE(store.empty());
  EXPECT_EQ(store.rows(), 0u);
}

// A binding's line knows its binding; its value's further lines are left out
// of the names form's rows, every other line is a row.
TEST(LinesStore, BindingsAndRowsOfTheNamesForm) {
  lines::Store store;
  snmp::Vb descr = vb_of("1.3.6.1.2.1.1.1.0");
  // The newline makes the value take two lines of text, which are appended below as continuations.
  descr.set_octets(snmp::sNMP_SYNTAX::OCTETS, {'a', '\n', 'b'});
  snmp::Vb name = vb_of("1.3.6.1.2.1.1.5.0");
  name.set_octets(snmp::sNMP_SYNTAX::OCTETS, {'h'});
  store.append(u"heading");
  store.append(u"Oid = 1.3.6.1.2.1.1.1.0", &descr);
  store.append_continuation(u"Value = a");
  store.append_continuation(u"b");
  store.append(u"Oid = 1.3.6.1.2.1.1.5.0", &name);
  store.append(u"End of walk");

  EXPECT_EQ(store.size(), 6u);
  EXPECT_FALSE(store.binding(0));
  ASSERT_TRUE(store.binding(1));
  EXPECT_EQ(store.binding(1)->get_printable_oid(), "1.3.6.1.2.1.1.1.0");
  // A continuation has no binding of its own; only the line that was appended with one does.
  EXPECT_FALSE(store.binding(2));
  EXPECT_TRUE(store.continues(3));
  EXPECT_EQ(store.binding(4)->get_printable_value(), "h");
  // A line number past the end gives no binding.
  EXPECT_FALSE(store.binding(99));

  ASSERT_EQ(store.rows(), 4u);
  const std::vector<std::size_t> starts{0, 1, 4, 5};
  for (std::size_t row = 0; row < starts.size(); ++row) EXPECT_EQ(store.row_line(row), starts[row]);
  const std::vector<std::size_t> before{0, 1, 2, 2, 2, 3, 4};
  for (std::size_t n = 0; n <= 6; ++n) EXPECT_EQ(store.rows_before(n), before[n]) << n;
}

}  // namespace
