// What an operator pastes into the MIB panel's search, against the built-in
// modules: names in any case, with a module and an index, instance OIDs by
// their longest known prefix, whole result lines.
#include <gtest/gtest.h>

#include "mib/load.h"
#include "mib/pasted.h"

namespace {

TEST(FindPasted, NamesInAnyCaseIndexesInstanceOidsAndLines) {
  const auto store = mib::builtin();
  struct Case {
    const char* text;
    const char* object;  // MODULE::name, or "" for none
    mib::Arcs index;
  };
  const Case cases[] = {
      {"IF-MIB::ifDescr", "IF-MIB::ifDescr", {}},
      {"if-mib::IFDESCR", "IF-MIB::ifDescr", {}},
      {"ifdescr", "IF-MIB::ifDescr", {}},
      {"ifdescr.3", "IF-MIB::ifDescr", {3}},
      {"  IF-MIB::ifDescr.3 ", "IF-MIB::ifDescr", {3}},
      {"1.3.6.1.2.1.2.2.1.2.3", "IF-MIB::ifDescr", {3}},
      {".1.3.6.1.2.1.2.2.1.2.3", "IF-MIB::ifDescr", {3}},
      {"Oid = 1.3.6.1.2.1.1.5.0  Value = host", "SNMPv2-MIB::sysName", {0}},
      {"Oid = SNMPv2-MIB::sysName.0  Value = a  b", "SNMPv2-MIB::sysName", {0}},
      {"sysname.0", "SNMPv2-MIB::sysName", {0}},
      {"ifDescr.x", "IF-MIB::ifDescr", {}},  // an index that does not fit: the object alone
      {"1.3.6.1.4.1.99999.7", "SNMPv2-SMI::enterprises", {99999, 7}},
      {"noSuchObjectName", "", {}},
      {"other-mib::ifdescr", "", {}},
      {"", "", {}},
      {"::", "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto found = mib::find_pasted(*store, c.text);
    if (*c.object == '\0') {
      EXPECT_FALSE(found);
      continue;
    }
    ASSERT_TRUE(found);
    ASSERT_NE(found->node, nullptr);
    EXPECT_EQ(found->node->module + "::" + found->node->name, c.object);
    EXPECT_EQ(found->index, c.index);
  }
}

}  // namespace
