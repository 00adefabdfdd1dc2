// Vendors' MIB texts with common mistakes: a module the parser gives up on is
// read again from a copy with the mistakes repaired, each repair a warning at
// its line, the module "loaded with repairs". The corpus in data/repairs is
// checked against what net-snmp's snmptranslate reads of it.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "agents.h"
#include "mib/load.h"
#include "mib/modules.h"
#include "mib/store.h"
#include "recordings.h"
#include "repair.h"
#include "temp_dir.h"

namespace {

const std::string corpus = BROWSER_SOURCE_DIR "/tests/mib/data/repairs";
const std::string reader = BROWSER_BINARY_DIR "/mib/snmp-browser-mib-reader";
const mib::Arcs kCorpusRoot{1, 3, 6, 1, 4, 1, 99997};

std::shared_ptr<const mib::Store> load(const std::vector<std::string>& files, const testsupport::TempDir& cache) {
  mib::LoadOptions options;
  options.files = files;
  options.default_path = false;
  options.cache_dir = cache.path();
  options.reader = reader;
  return mib::load(options);
}

std::vector<std::string> corpus_files() {
  std::vector<std::string> out;
  for (const std::string& f : testsupport::files_under(corpus)) {
    if (testsupport::ends_with(f, ".txt")) out.push_back(f);
  }
  return out;
}

const mib::ModuleSummary* module_named(const mib::ModuleList& list, const std::string& name) {
  for (const auto& m : list.modules) {
    if (m.name == name) return &m;
  }
  return nullptr;
}

TEST(MibRepairs, ModulesWithVendorsMistakesLoadWithRepairs) {
  testsupport::TempDir cache;
  const auto store = load(corpus_files(), cache);
  const mib::ModuleList list = mib::list_modules(*store);
  struct Case {
    std::string module;
    std::string state;
    std::vector<std::string> warnings;  // "LINE: message"
  };
  const Case cases[] = {
      {"REPAIR-ORDER-MIB",
       "loaded with repairs",
       {"23: REPAIR-ORDER-MIB repaired: DESCRIPTION put before DEFVAL in the OBJECT-TYPE roLevel",
        "33: REPAIR-ORDER-MIB repaired: DESCRIPTION put before REFERENCE in the OBJECT-TYPE roTimeout",
        "48: REPAIR-ORDER-MIB repaired: DESCRIPTION put before INDEX in the OBJECT-TYPE roEntry"}},
      {"REPAIR-COMMA-MIB",
       "loaded with repairs",
       {"5: REPAIR-COMMA-MIB repaired: a comma put between OBJECT-TYPE and Integer32 in the imports",
        "7: REPAIR-COMMA-MIB repaired: a comma before FROM taken out of the imports"}},
      {"REPAIR-ENUM-MIB",
       "loaded with repairs",
       {"18: REPAIR-ENUM-MIB repaired: a comma before a closing brace taken out",
        "25: REPAIR-ENUM-MIB repaired: a comma before a closing brace taken out",
        "32: REPAIR-ENUM-MIB repaired: a comma before a closing brace taken out"}},
      {"REPAIR-IDENTITY-MIB",
       "loaded with repairs",
       {"8: REPAIR-IDENTITY-MIB repaired: LAST-UPDATED \"202501020000Z\" added to the MODULE-IDENTITY repairIdentity"}},
      // The parser reads underscores: warnings, no repair.
      {"REPAIR-UNDERSCORE-MIB",
       "loaded with 4 warnings",
       {"16: identifier `ru_objects' must not contain an underscore",
        "18: identifier `ru_level' must not contain an underscore",
        "19: identifier `low_level' must not contain an underscore",
        "23: identifier `ru_objects' must not contain an underscore"}},
      // Without mistakes of its own, it imports from a module that has them.
      {"REPAIR-IMPORTER-MIB", "loaded", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.module);
    const mib::ModuleSummary* m = module_named(list, c.module);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(mib::module_state(*m), c.state);
    EXPECT_FALSE(m->read_in_part);
    std::vector<std::string> warnings;
    for (const mib::Problem& p : m->warnings) warnings.push_back(std::to_string(p.line) + ": " + p.message);
    EXPECT_EQ(warnings, c.warnings);
  }
  EXPECT_TRUE(list.failures.empty()) << mib::problem_line(list.failures.front());
  // The objects the mistakes stood in front of.
  for (const char* name : {"roLevel", "roTimeout", "roName", "rcLoad", "reMode", "reGroup", "riCount", "rimUse"}) {
    EXPECT_NE(store->find(name), nullptr) << name;
  }
  EXPECT_EQ(store->find("REPAIR-ORDER-MIB::roTimeout")->units, "seconds");
  EXPECT_EQ(store->find("REPAIR-ENUM-MIB::reMode")->named_numbers.size(), 3u);
  EXPECT_EQ(store->find("REPAIR-IMPORTER-MIB::rimUse")->textual_convention, "RcPercent");

  // What we read is what net-snmp reads (it takes underscores with -Pu).
  const std::string dirs = corpus + ":/usr/share/snmp/mibs:" + testsupport::erlang_mibs_dir();
  const std::string tree = testsupport::run_command({"snmptranslate", "-Pu", "-M", dirs, "-m", "ALL", "-Tz"});
  std::map<std::string, std::string> netsnmp;
  const std::regex pair("^\"([^\"]+)\"\\s+\"([0-9.]+)\"$");
  std::istringstream lines(tree);
  const std::string root = mib::dotted(kCorpusRoot) + ".";
  for (std::string line; std::getline(lines, line);) {
    std::smatch m;
    if (std::regex_match(line, m, pair) && m[2].str().rfind(root, 0) == 0) netsnmp[m[1]] = m[2];
  }
  std::map<std::string, std::string> ours;
  for (const mib::Node* n : store->nodes()) {
    if (n->oid.size() > kCorpusRoot.size() && std::equal(kCorpusRoot.begin(), kCorpusRoot.end(), n->oid.begin())) {
      ours[n->name] = mib::dotted(n->oid);
    }
  }
  EXPECT_EQ(ours, netsnmp);
  EXPECT_GE(ours.size(), 20u);
}

// A module with a mistake the repairs do not mend before the ones they do
// stays as the parser left it: no repair is said, nothing is changed.
TEST(MibRepairs, WhatTheRepairsDoNotMendStaysAFailure) {
  testsupport::TempDir dir;
  std::ifstream in(corpus + "/REPAIR-ORDER-MIB.txt");
  std::stringstream text;
  text << in.rdbuf();
  std::string broken = text.str();
  broken.replace(broken.find("ORGANIZATION"), 12, "ORGANISATION");
  const std::string path = dir / "REPAIR-ORDER-MIB.txt";
  std::ofstream(path) << broken;
  testsupport::TempDir cache;
  const auto store = load({path}, cache);
  for (const mib::Problem& p : store->problems()) {
    EXPECT_EQ(p.message.find("repaired:"), std::string::npos) << p.message;
  }
  EXPECT_EQ(store->find("roLevel"), nullptr);
  EXPECT_FALSE(store->problems().empty());
}

// The repairs find nothing in the module texts Debian ships, and keep every
// line of a text where it was.
TEST(MibRepairs, NothingToRepairInGoodTexts) {
  std::size_t texts = 0;
  for (const std::string& dir : {std::string("/usr/share/snmp/mibs"), testsupport::erlang_mibs_dir()}) {
    for (const std::string& path : testsupport::files_under(dir)) {
      const std::string text = testsupport::file_text(path);
      const auto repaired = mib::detail::repair_vendor_mistakes(text);
      EXPECT_TRUE(repaired.repairs.empty()) << path << ":" << repaired.repairs.front().line << ": "
                                            << repaired.repairs.front().what;
      EXPECT_EQ(repaired.text, text) << path;
      ++texts;
    }
  }
  EXPECT_GT(texts, 30u);
  for (const std::string& path : corpus_files()) {
    const std::string text = testsupport::file_text(path);
    const std::string repaired = mib::detail::repair_vendor_mistakes(text).text;
    EXPECT_EQ(std::count(repaired.begin(), repaired.end(), '\n'), std::count(text.begin(), text.end(), '\n')) << path;
  }
}

}  // namespace
