// The list of modules: where each came from, its objects, its warnings, and
// what could not be loaded, told apart from a module loaded with warnings.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "mib/load.h"
#include "mib/modules.h"

namespace {

const std::string data = BROWSER_SOURCE_DIR "/tests/mib/data";
const std::string reader = BROWSER_BINARY_DIR "/mib/snmp-browser-mib-reader";

const mib::ModuleSummary* module(const mib::ModuleList& list, const std::string& name) {
  for (const auto& m : list.modules) {
    if (m.name == name) return &m;
  }
  return nullptr;
}

std::string failures_text(const mib::ModuleList& list) {
  std::string out;
  for (const auto& p : list.failures) out += mib::problem_line(p) + "\n";
  return out;
}

mib::Node node(const std::string& module, const std::string& name, mib::Arcs oid) {
  mib::Node n;
  n.module = module;
  n.name = name;
  n.oid = std::move(oid);
  return n;
}

// Warnings count for their module; a module read in part and what names no
// loaded module are failures.
TEST(MibModules, WarningsGoWithTheirModuleAndTheRestAreFailures) {
  using K = mib::ProblemKind;
  const mib::Store store(
      {node("BUILT-MIB", "builtA", {1, 3, 6, 1, 9, 1}), node("BUILT-MIB", "builtB", {1, 3, 6, 1, 9, 2}),
       node("FIRST-MIB", "first", {1, 3, 6, 1, 8, 1}), node("SECOND-MIB", "second", {1, 3, 6, 1, 8, 2})},
      {
          {"/m/two.txt", 3, "said of the file", K::warning, {}},               // the file's first module
          {"/m/two.txt", 9, "SECOND-MIB read in part: syntax error", K::warning, "SECOND-MIB"},
          {"/m/two.txt", 12, "said of the second", K::warning, "SECOND-MIB"},
          {"/m/other.txt", 1, "BUILT-MIB from another file", K::warning, "BUILT-MIB"},  // not the one loaded
          {"/m/none.txt", 0, "holds no MIB module", K::warning, {}},           // nothing loaded from it
          {"/m/bad.txt", 4, "BAD-MIB not loaded: syntax error", K::not_loaded, "BAD-MIB"},
          {"/m/gone", 0, "no such folder", K::bad_source, {}},
      },
      {{"FIRST-MIB", "/m/two.txt"}, {"SECOND-MIB", "/m/two.txt"}, {"EMPTY-MIB", "/m/empty.txt"}});
  const mib::ModuleList list = mib::list_modules(store);

  const struct {
    const char* name;
    const char* file;
    std::size_t objects;
    const char* state;
  } cases[] = {
      {"BUILT-MIB", "", 2, "loaded"},
      {"EMPTY-MIB", "/m/empty.txt", 0, "loaded"},  // a module of conventions only
      {"FIRST-MIB", "/m/two.txt", 1, "loaded with 1 warning"},
      {"SECOND-MIB", "/m/two.txt", 1, "loaded in part, with 1 warning"},  // objects of it are lost
  };
  ASSERT_EQ(list.modules.size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    const mib::ModuleSummary& m = list.modules[i];  // by name
    EXPECT_EQ(m.name, cases[i].name);
    EXPECT_EQ(m.file, cases[i].file);
    EXPECT_EQ(m.objects, cases[i].objects);
    EXPECT_EQ(mib::module_state(m), cases[i].state);
  }
  EXPECT_EQ(list.warnings, 2u);
  EXPECT_EQ(failures_text(list),
            "/m/two.txt:9: SECOND-MIB read in part: syntax error\n"
            "/m/other.txt:1: BUILT-MIB from another file\n"
            "/m/none.txt: holds no MIB module\n"
            "/m/bad.txt:4: BAD-MIB not loaded: syntax error\n"
            "/m/gone: no such folder\n");
  mib::ModuleSummary three;
  three.warnings.resize(3);
  EXPECT_EQ(mib::module_state(three), "loaded with 3 warnings");
  three.read_in_part = mib::Problem{};
  three.warnings.clear();
  EXPECT_EQ(mib::module_state(three), "loaded in part");
}

// net-snmp's NET-SNMP-PASS-MIB uses Counter64 and Opaque without importing
// them: two warnings, its objects loaded all the same. Not a failure.
TEST(MibModules, NetSnmpsPassMibIsLoadedWithWarningsNotFailed) {
  mib::LoadOptions options;
  options.reader = reader;
  const auto store = mib::load(options);
  const mib::ModuleList list = mib::list_modules(*store);
  SCOPED_TRACE(failures_text(list));
  const mib::ModuleSummary* pass = module(list, "NET-SNMP-PASS-MIB");
  ASSERT_NE(pass, nullptr);
  EXPECT_EQ(pass->file.rfind("/usr/share/snmp/mibs/", 0), 0u) << pass->file;
  EXPECT_GT(pass->objects, 0u);
  EXPECT_FALSE(pass->warnings.empty());
  EXPECT_EQ(mib::module_state(*pass).rfind("loaded with ", 0), 0u);
  for (const auto& p : list.failures) EXPECT_EQ(p.file.find("NET-SNMP-PASS-MIB"), std::string::npos);
  // The built-in modules that no file replaces say so.
  const mib::ModuleSummary* if_mib = module(list, "IF-MIB");
  ASSERT_NE(if_mib, nullptr);
  EXPECT_GT(if_mib->objects, 0u);
}

// Files of the user: a module with a missing import loads with warnings, a
// broken one and a file that is no module are failures; a file's module
// replaces the built-in one and is said to come from the file.
TEST(MibModules, WhereEachModuleCameFromAndWhatFailed) {
  mib::LoadOptions options;
  options.reader = reader;
  options.dirs = {data + "/bad"};
  options.files = {data + "/override/TCP-MIB.txt", BROWSER_SOURCE_DIR "/README.md"};
  options.default_path = false;
  const auto store = mib::load(options);
  const mib::ModuleList list = mib::list_modules(*store);
  const std::string failures = failures_text(list);
  SCOPED_TRACE(failures);

  const mib::ModuleSummary* missing = module(list, "MISSING-IMPORT-MIB");
  ASSERT_NE(missing, nullptr);
  EXPECT_EQ(missing->file, data + "/bad/MISSING-IMPORT-MIB.txt");
  EXPECT_FALSE(missing->warnings.empty());
  EXPECT_EQ(module(list, "BROKEN-MIB"), nullptr);
  EXPECT_NE(failures.find(data + "/bad/BROKEN-MIB.txt:"), std::string::npos);
  EXPECT_NE(failures.find(BROWSER_SOURCE_DIR "/README.md: holds no MIB module"), std::string::npos);
  EXPECT_EQ(failures.find("MISSING-IMPORT-MIB"), std::string::npos);

  const mib::ModuleSummary* tcp = module(list, "TCP-MIB");
  ASSERT_NE(tcp, nullptr);
  EXPECT_EQ(tcp->file, data + "/override/TCP-MIB.txt");
  const mib::ModuleSummary* snmpv2 = module(list, "SNMPv2-MIB");
  ASSERT_NE(snmpv2, nullptr);
  EXPECT_EQ(snmpv2->file, "");
  EXPECT_TRUE(std::is_sorted(list.modules.begin(), list.modules.end(),
                             [](const auto& a, const auto& b) { return a.name < b.name; }));
}

}  // namespace
