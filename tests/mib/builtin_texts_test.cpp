// The built-in table against every module text Debian ships that the table also
// holds (erlang-snmp's IETF modules, net-snmp's own in libsnmp-base): each text
// read by the MIB loader must give the same objects, object by object.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "mib/load.h"
#include "mib/store.h"

namespace {

namespace fs = std::filesystem;

// Module name -> file of every module text Debian ships that the table holds.
std::map<std::string, std::string> debian_texts(const mib::Store& builtin) {
  std::map<std::string, std::string> out;
  std::set<std::string> modules;
  for (const mib::Node* n : builtin.nodes()) modules.insert(n->module);
  const auto add = [&](const fs::path& dir, const std::string& ext) {
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
      const fs::path& p = it->path();
      if (p.extension() != ext) continue;
      const std::string module = p.stem().string();
      if (modules.count(module) != 0) out.emplace(module, p.string());
    }
  };
  std::error_code ec;
  for (fs::directory_iterator it("/usr/lib/erlang/lib", ec), end; !ec && it != end; it.increment(ec)) {
    if (it->path().filename().string().rfind("snmp-", 0) != 0) continue;
    add(it->path() / "mibs", ".mib");
    add(it->path() / "mibs" / "v1", ".mib");
  }
  add("/usr/share/snmp/mibs", ".txt");
  return out;
}

std::string named(const std::vector<mib::NamedNumber>& numbers) {
  std::string out;
  for (const auto& n : numbers) out += n.label + "(" + std::to_string(n.value) + ") ";
  return out;
}

std::string ranges(const std::vector<mib::Range>& rs) {
  std::string out;
  for (const auto& r : rs) out += std::to_string(r.min) + ".." + std::to_string(r.max) + " ";
  return out;
}

TEST(MibBuiltinTexts, EveryDebianModuleTextGivesTheSameObjects) {
  const auto builtin = mib::builtin();
  const auto texts = debian_texts(*builtin);
  // erlang-snmp's IETF modules and net-snmp's own: both packages must be there.
  for (const char* module : {"RFC1213-MIB", "SNMPv2-MIB", "SNMP-COMMUNITY-MIB", "UCD-SNMP-MIB", "NET-SNMP-MIB"}) {
    ASSERT_EQ(texts.count(module), 1u) << module << ": install erlang-snmp and libsnmp-base (scripts/deps.sh)";
  }
  mib::LoadOptions options;
  options.default_path = false;
  for (const auto& [module, file] : texts) options.files.push_back(file);
  options.reader = BROWSER_BINARY_DIR "/mib/snmp-browser-mib-reader";
  const auto loaded = mib::load(options);
  // Debian's texts have a few faults of their own, which the loader reports.
  for (const auto& p : loaded->problems()) std::printf("%s:%d: %s\n", p.file.c_str(), p.line, p.message.c_str());

  std::size_t checked = 0;
  std::map<std::string, std::size_t> per_module;
  for (const mib::Node* from_text : loaded->every_node()) {
    if (texts.count(from_text->module) == 0) continue;
    const std::string qualified = from_text->module + "::" + from_text->name;
    SCOPED_TRACE(qualified);
    const mib::Node* n = builtin->find(qualified);
    ASSERT_NE(n, nullptr) << "missing from the built-in table";
    EXPECT_EQ(mib::dotted(n->oid), mib::dotted(from_text->oid));
    EXPECT_EQ(n->kind, from_text->kind);
    EXPECT_EQ(n->syntax, from_text->syntax);
    EXPECT_EQ(n->textual_convention, from_text->textual_convention);
    EXPECT_EQ(n->access, from_text->access);
    // libsmi gives SMIv1's "deprecated" as "obsolete"; the table keeps the text's word.
    if (!(n->status == "deprecated" && from_text->status == "obsolete")) {
      EXPECT_EQ(n->status, from_text->status);
    }
    EXPECT_EQ(n->units, from_text->units);
    EXPECT_EQ(named(n->named_numbers), named(from_text->named_numbers));
    EXPECT_EQ(n->display_hint, from_text->display_hint);
    EXPECT_EQ(ranges(n->ranges), ranges(from_text->ranges));
    EXPECT_EQ(ranges(n->sizes), ranges(from_text->sizes));
    EXPECT_EQ(n->fixed_size, from_text->fixed_size);
    EXPECT_EQ(n->index, from_text->index);
    EXPECT_EQ(n->implied, from_text->implied);
    ++checked;
    ++per_module[from_text->module];
  }
  // And nothing in the table that the texts do not define.
  for (const mib::Node* n : builtin->every_node()) {
    // The roots of the tree are no module's.
    if (texts.count(n->module) == 0 || n->oid.size() == 1) continue;
    EXPECT_NE(loaded->find(n->module + "::" + n->name), nullptr) << n->module << "::" << n->name;
  }
  EXPECT_GT(checked, 900u);
  EXPECT_EQ(per_module["RFC1213-MIB"], 201u);
}

}  // namespace
