// The tests' own table, BROWSER-TABLE-TEST-MIB::btTable (tests/support/mibs/),
// served by snmpd through `override` lines: three rows indexed by a string,
// a named-number column, a column the agent never sends (btAddress), a column
// the MIB does not know (9) for one row, and a scalar right after the table.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "mib/store.h"

namespace testsupport {

// 1.3.6.1.4.1.99999.18.1 and its entry .1
extern const mib::Arcs kTestTable;
extern const mib::Arcs kTestEntry;

// snmpd.conf lines that serve the table (for SnmpdOptions::extra_config).
std::vector<std::string> test_table_config();

// The module's objects as a store of their own, for tests that do not load
// the module file.
std::shared_ptr<const mib::Store> test_table_store();

// The module file.
std::string test_table_mib_file();

// The CSV the table gives (values as the walk's lines print them).
std::string test_table_csv();

}  // namespace testsupport
