// One rule per kind of output for control characters, line breaks and bytes
// that are no text: the result lines, the value on one line (watched values,
// snapshots compared, notifications exported), the names form, a CSV cell and
// JSON, for the same values side by side.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mib/load.h"
#include "present/csv.h"
#include "present/json.h"
#include "present/names.h"
#include "present/result_line.h"
#include "present/text.h"
#include "present/utf.h"
#include "snmp/vb.h"

namespace {

snmp::Vb octets(std::string_view bytes) {
  // sysDescr.0: a DisplayString the built-in MIB knows, shown as the text it holds.
  snmp::Vb vb(snmp::Oid(std::vector<std::uint32_t>{1, 3, 6, 1, 2, 1, 1, 1, 0}));
  vb.set_octets(snmp::sNMP_SYNTAX::OCTETS, std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
  return vb;
}

std::string csv_cell(std::string_view text) {
  std::string out;
  present::append_csv_field(out, text);
  return out;
}

std::string json_of(const snmp::Vb& vb, const mib::Store* names = nullptr) {
  std::string out = "{\"kind\":\"binding\"";
  present::append_json_binding_members(out, vb, names);
  return out + "}";
}

TEST(OutputRules, EachKindOfOutputHasOneRuleForTheSameValue) {
  const auto store = mib::builtin();
  const struct {
    const char* name;
    std::string bytes;
    const char* result_line;  // after "Oid = 1.3.6.1.2.1.1.1.0  Value = "
    const char* one_line;
    const char* names_form;   // sysDescr.0's value in names form (a DisplayString: ASCII)
    const char* names_plain;  // the value of an object the MIB does not know, in names form
    const char* csv;          // sysDescr.0's names form as a CSV cell
    const char* json_value;   // the members after "type"
  } cases[] = {
      {"line feed", "a\nb", "a\nb\n", "a\\nb", "a\\nb", "a\\nb", "a\\nb", "\"value\":\"a\\nb\""},
      {"NUL", std::string("a\0b", 3), "  61 00 62                                           a.b\n\n", "61 00 62",
       "a\\x00b", "61 00 62", "a\\x00b", "\"value\":\"61 00 62\",\"hex\":\"610062\""},
      {"ESC", "a\x1b[0m", "  61 1B 5B 30 6D                                     a.[0m\n\n", "61 1B 5B 30 6D",
       "a\\x1b[0m", "61 1B 5B 30 6D", "a\\x1b[0m", "\"value\":\"61 1B 5B 30 6D\",\"hex\":\"611b5b306d\""},
      {"UTF-8 over 0x7F", "caf\xc3\xa9", "  63 61 66 C3 A9                                     caf..\n\n",
       "63 61 66 C3 A9", "caf\\xc3\\xa9", "caf\xc3\xa9", "caf\\xc3\\xa9", "\"value\":\"caf\xc3\xa9\""},
      {"a byte over 0x7F that is no UTF-8", "caf\xe9", "  63 61 66 E9                                        caf.\n\n",
       "63 61 66 E9", "caf\\xe9", "63 61 66 E9", "caf\\xe9", "\"value\":\"63 61 66 E9\",\"hex\":\"636166e9\""},
      {"a comma and quotes", "say \"hi\", twice", "say \"hi\", twice\n", "say \"hi\", twice", "say \"hi\", twice",
       "say \"hi\", twice", "\"say \"\"hi\"\", twice\"", "\"value\":\"say \\\"hi\\\", twice\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const snmp::Vb vb = octets(c.bytes);
    EXPECT_EQ(present::utf8_lone_surrogates_replaced(present::result_binding_line(vb)),
              std::string("Oid = 1.3.6.1.2.1.1.1.0  Value = ") + c.result_line);
    EXPECT_EQ(present::one_line_value(vb), c.one_line);
    const std::string named = present::value_text(*store, vb);
    EXPECT_EQ(named, c.names_form);
    snmp::Vb unknown = vb;
    unknown.set_oid(snmp::Oid(std::vector<std::uint32_t>{1, 3, 6, 1, 4, 1, 99999, 1}));
    EXPECT_EQ(present::value_text(*store, unknown), c.names_plain);
    EXPECT_EQ(csv_cell(named), c.csv);
    EXPECT_EQ(json_of(vb), std::string("{\"kind\":\"binding\",\"oid\":\"1.3.6.1.2.1.1.1.0\",\"type\":\"OCTET STRING\",") +
                               c.json_value + "}");
  }
}

// The rules on text that reaches them as it is (a units text, a name, a field).
TEST(OutputRules, TextByTheOneLineAndTheJsonRule) {
  const struct {
    std::string text;
    const char* one_line;
    const char* json;
  } cases[] = {
      {"a\nb\r\tc", "a\\nb\\r\\tc", "\"a\\nb\\r\\tc\""},
      {std::string("\0\x1b\x7f", 3), "\\x00\\x1b\\x7f", "\"\\u0000\\u001b\\u007f\""},
      {"\xc2\x85", "\\xc2\\x85", "\"\\u0085\""},  // a C1 control
      {"\xe9t\xc3\xa9", "\\xe9t\xc3\xa9", "\"\\ufffdt\xc3\xa9\""},
      {"\"\\", "\"\\", "\"\\\"\\\\\""},
      {"\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80", "\"\xf0\x9f\x98\x80\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.one_line);
    EXPECT_EQ(present::one_line(c.text), c.one_line);
    std::string json;
    present::append_json_string(json, c.text);
    EXPECT_EQ(json, c.json);
  }
  // A CSV record is one line whatever its fields hold.
  std::string record;
  present::append_csv_record(record, "a,b", "line\nfeed", "plain");
  EXPECT_EQ(record, "\"a,b\",line\\nfeed,plain\r\n");
}

TEST(OutputRules, JsonValuesOfEveryKind) {
  namespace S = snmp::sNMP_SYNTAX;
  const auto store = mib::builtin();
  const auto at = [](std::vector<std::uint32_t> oid) { return snmp::Vb(snmp::Oid(std::move(oid))); };
  snmp::Vb status = at({1, 3, 6, 1, 2, 1, 2, 2, 1, 8, 3});
  status.set_int32(-1);
  EXPECT_EQ(json_of(status, store.get()),
            "{\"kind\":\"binding\",\"oid\":\"1.3.6.1.2.1.2.2.1.8.3\",\"name\":\"IF-MIB::ifOperStatus.3\","
            "\"type\":\"INTEGER\",\"value\":-1}");
  snmp::Vb ticks = at({1, 3, 6, 1, 2, 1, 1, 3, 0});
  ticks.set_uint32(S::TIMETICKS, 123456);
  EXPECT_EQ(json_of(ticks), "{\"kind\":\"binding\",\"oid\":\"1.3.6.1.2.1.1.3.0\",\"type\":\"TimeTicks\",\"value\":123456}");
  snmp::Vb big = at({1, 3, 6, 1, 2, 1, 31, 1, 1, 1, 6, 2});
  big.set_counter64(18446744073709551615u);
  EXPECT_EQ(json_of(big),
            "{\"kind\":\"binding\",\"oid\":\"1.3.6.1.2.1.31.1.1.1.6.2\",\"type\":\"Counter64\","
            "\"value\":18446744073709551615}");
  snmp::Vb object = at({1, 3, 6, 1, 2, 1, 1, 2, 0});
  object.set_oid_value(snmp::Oid(std::vector<std::uint32_t>{1, 3, 6, 1, 4, 1, 8072}));
  EXPECT_EQ(json_of(object),
            "{\"kind\":\"binding\",\"oid\":\"1.3.6.1.2.1.1.2.0\",\"type\":\"OBJECT IDENTIFIER\","
            "\"value\":\"1.3.6.1.4.1.8072\"}");
  snmp::Vb address = at({1, 3, 6, 1, 2, 1, 4, 20, 1, 1, 10, 0, 0, 1});
  address.set_ipaddress({10, 0, 0, 1});
  EXPECT_EQ(json_of(address),
            "{\"kind\":\"binding\",\"oid\":\"1.3.6.1.2.1.4.20.1.1.10.0.0.1\",\"type\":\"IpAddress\",\"value\":\"10.0.0.1\"}");
  snmp::Vb missing = at({1, 3, 6, 1, 2, 1, 1, 99, 0});
  missing.set_exception(S::NOSUCHOBJECT);
  EXPECT_EQ(json_of(missing), "{\"kind\":\"binding\",\"oid\":\"1.3.6.1.2.1.1.99.0\",\"type\":\"noSuchObject\",\"value\":null}");
}

TEST(Utf, OneConversionWithItsSurrogateRule) {
  const std::pair<std::u16string, std::string> to_utf8[] = {
      {u"", ""},
      {u"abc 1.2", "abc 1.2"},
      {u"\u00e9", "\xc3\xa9"},
      {u"\u20ac", "\xe2\x82\xac"},
      {u"\U0001F600", "\xf0\x9f\x98\x80"},                   // a pair is one character
      {std::u16string(1, u'\xd83d') + u"a", "\xef\xbf\xbd" "a"},  // a lone surrogate is U+FFFD
      {std::u16string(1, u'\0') + u"a", std::string("\0a", 2)},
  };
  for (const auto& [text, bytes] : to_utf8) EXPECT_EQ(present::utf8_lone_surrogates_replaced(text), bytes) << bytes;
  EXPECT_EQ(present::utf16_invalid_bytes_replaced("a\xe9" "b\xf0\x9f\x98\x80"), u"a\ufffd" "b\U0001F600");
  EXPECT_EQ(present::utf16_if_valid("\xf0\x9f\x98\x80"), std::u16string(u"\U0001F600"));
  for (const char* bad : {"\xe9", "\xc0\xaf", "\xed\xa0\x80", "\xf4\x90\x80\x80", "\xe2\x82"}) {
    EXPECT_FALSE(present::utf16_if_valid(bad)) << bad;
  }
}

}  // namespace
