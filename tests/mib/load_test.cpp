// MIB files read through the MIB library: modules by file, by directory and
// through MIBDIRS, with the built-in modules standing in for the files a module
// imports; and what cannot be read.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "mib/index.h"
#include "mib/load.h"
#include "mib/store.h"

namespace {

// The tests below compare a problem's file with paths built from this prefix, character for
// character, so a loader that normalised or shortened the paths it is given would fail them.
const std::string data = BROWSER_SOURCE_DIR "/tests/mib/data";
const std::string reader = BROWSER_BINARY_DIR "/mib/snmp-browser-mib-reader";

// Loads with MIBDIRS as given (nullptr: unset), restoring it afterwards.
std::shared_ptr<const mib::Store> load_with(const mib::LoadOptions& options, const char* mibdirs = nullptr) {
  const char* old = std::getenv("MIBDIRS");
  // The text is copied before the environment changes, because setenv and unsetenv may invalidate
  // the pointer getenv returned. After this line, old is compared with nullptr and not read
  // through.
  const std::string saved = old != nullptr ? old : "";
  if (mibdirs != nullptr) {
    setenv("MIBDIRS", mibdirs, 1);
  } else {
    unsetenv("MIBDIRS");
  }
  mib::LoadOptions with_reader = options;
  // Fills in the reader from the build tree when the caller names none; a reader set in the
  // options is kept.
  if (with_reader.reader.empty()) with_reader.reader = reader;
  auto store = mib::load(with_reader);
  // Tests the pointer rather than the saved text, so a variable that was set but empty comes back
  // as set and empty, and one that was unset is unset again.
  if (old != nullptr) {
    setenv("MIBDIRS", saved.c_str(), 1);
  } else {
    unsetenv("MIBDIRS");
  }
  return store;
}

// Joins the problems as file:line: message, one to a line. The tests pass it to SCOPED_TRACE, so a
// failed expectation also shows what the loader complained about.
std::string problems_text(const mib::Store& store) {
  std::string out;
  for (const auto& p : store.problems()) out += p.file + ":" + std::to_string(p.line) + ": " + p.message + "\n";
  return out;
}

// Holds what must be true of the vendor module however it was reached, so the by-file,
// by-directory and MIBDIRS loads are all held to the same result. It returns void because the
// ASSERT macros leave a function with a plain return; a failed one ends this function and not the
// test that called it.
void expect_vendor_module(const mib::Store& store) {
  SCOPED_TRACE(problems_text(store));
  // An unknown name becomes an empty list of arcs, which shows up as a text mismatch instead of
  // the test dereferencing an empty optional.
  EXPECT_EQ(mib::dotted(store.resolve("brellixName.0").value_or(mib::Arcs{})), "1.3.6.1.4.1.99999.1.1.0");
  EXPECT_EQ(mib::dotted(store.resolve("BRELLIX-TEST-MIB::brellixSensorLevel").value_or(mib::Arcs{})),
            "1.3.6.1.4.1.99999.1.2.1.3");
  // The first eleven arcs are the column, 1.3.6.1.4.1.99999.1.2.1.3. The next six are the MAC
  // address, printed in hex: 0, 26, 43, 60, 77, 94 give 00:1a:2b:3c:4d:5e. The last arc, 7, is the
  // port. No length arc precedes the address, because its size is fixed.
  EXPECT_EQ(store.format({1, 3, 6, 1, 4, 1, 99999, 1, 2, 1, 3, 0, 26, 43, 60, 77, 94, 7}),
            "BRELLIX-TEST-MIB::brellixSensorLevel.00:1a:2b:3c:4d:5e.7");

  const mib::Node* name = store.find("BRELLIX-TEST-MIB::brellixName");
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(name->kind, mib::Kind::scalar);
  EXPECT_EQ(name->syntax, "OCTET STRING");
  EXPECT_EQ(name->textual_convention, "DisplayString");
  EXPECT_EQ(name->access, "read-write");
  EXPECT_EQ(name->status, "current");
  EXPECT_EQ(name->description, "The device's name.");
  // What the MIB says of values: the hint of the convention, the refined SIZE, a value range.
  EXPECT_EQ(name->display_hint, "255a");
  // A SIZE goes to sizes and a value range to ranges, so a string with a SIZE has no ranges. The
  // 64 is the object's own limit, which takes the place of the 255 that DisplayString allows.
  EXPECT_EQ(name->sizes, (std::vector<mib::Range>{{0, 64}}));
  EXPECT_TRUE(name->ranges.empty());
  EXPECT_EQ(store.find("brellixSensorMac")->display_hint, "1x:");
  // A single size is kept as a range with equal ends, 6..6; fixed_size, checked further down,
  // gives the same 6 as one number.
  EXPECT_EQ(store.find("brellixSensorMac")->sizes, (std::vector<mib::Range>{{6, 6}}));
  EXPECT_EQ(store.find("brellixSensorPort")->ranges, (std::vector<mib::Range>{{1, 64}}));

  const mib::Node* row = store.find("brellixSensorEntry");
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->kind, mib::Kind::row);
  // Asserted, not just expected, because the two lines after it index the vector and would read
  // past its end if it were shorter.
  ASSERT_EQ(row->index.size(), 2u);
  EXPECT_EQ(row->index[0], "BRELLIX-TEST-MIB::brellixSensorMac");
  EXPECT_EQ(row->index[1], "BRELLIX-TEST-MIB::brellixSensorPort");
  // index_text takes just the arcs after the column, here seven: six for the address and one for
  // the port. It must print the same text that format puts after the column's name.
  EXPECT_EQ(mib::index_text(store, *row, {0, 26, 43, 60, 77, 94, 7}), "00:1a:2b:3c:4d:5e.7");
  EXPECT_EQ(store.find("brellixSensorMac")->fixed_size, 6u);
  EXPECT_EQ(store.find("brellixSensorTable")->kind, mib::Kind::table);

  const mib::Node* level = store.find("brellixSensorLevel");
  ASSERT_NE(level, nullptr);
  EXPECT_EQ(level->kind, mib::Kind::column);
  EXPECT_EQ(level->syntax, "INTEGER");
  EXPECT_EQ(level->textual_convention, "BrellixLevel");
  ASSERT_EQ(level->named_numbers.size(), 3u);
  EXPECT_EQ(level->named_numbers[2].label, "loud");
  EXPECT_EQ(level->named_numbers[2].value, 3);
  const mib::Node* reads = store.find("brellixSensorReads");
  EXPECT_EQ(reads->syntax, "Counter64");
  EXPECT_EQ(reads->units, "reads");
  const mib::Node* enabled = store.find("brellixSensorEnabled");
  EXPECT_EQ(enabled->textual_convention, "TruthValue");
  EXPECT_EQ(enabled->access, "read-create");
  // The labels are those of TruthValue, true first; they reach the object through its textual
  // convention.
  ASSERT_EQ(enabled->named_numbers.size(), 2u);
  EXPECT_EQ(enabled->named_numbers[0].label, "true");

  // AUGMENTS a built-in row: its index comes from the built-in table.
  const mib::Node* port = store.find("brellixPortEntry");
  ASSERT_NE(port, nullptr);
  ASSERT_EQ(port->index.size(), 1u);
  EXPECT_EQ(port->index[0], "IF-MIB::ifIndex");
  EXPECT_EQ(store.find("brellixPortLoad")->syntax, "Gauge32");
  EXPECT_EQ(store.find("brellixAlarm")->kind, mib::Kind::notification);
  EXPECT_EQ(store.find("brellixGroup")->kind, mib::Kind::group);

  // The built-in modules are all still there.
  EXPECT_EQ(store.format({1, 3, 6, 1, 2, 1, 2, 2, 1, 8, 3}), "IF-MIB::ifOperStatus.3");
  // Limited to problems in the vendor file itself, since a load that also reads the default
  // directories may report faults in other files.
  for (const auto& p : store.problems()) {
    EXPECT_EQ(p.file.find("BRELLIX-TEST-MIB"), std::string::npos) << p.file << ":" << p.line << ": " << p.message;
  }
}

TEST(MibLoad, ReadsAVendorModuleByFileByDirectoryAndThroughMibdirs) {
  {
    SCOPED_TRACE("by file");
    mib::LoadOptions options;
    options.files = {data + "/vendor/BRELLIX-TEST-MIB.txt"};
    options.default_path = false;
    expect_vendor_module(*load_with(options));
  }
  {
    SCOPED_TRACE("by directory");
    mib::LoadOptions options;
    options.dirs = {data + "/vendor"};
    options.default_path = false;
    expect_vendor_module(*load_with(options));
  }
  {
    SCOPED_TRACE("through MIBDIRS");
    mib::LoadOptions options;
    // default_path stays as LoadOptions has it here, unlike in the two blocks above, so the folder
    // comes from the environment variable and from nowhere in the options.
    expect_vendor_module(*load_with(options, (data + "/vendor").c_str()));
    // "+" adds to the default directories.
    const auto store = load_with(options, ("+" + data + "/vendor").c_str());
    expect_vendor_module(*store);
    EXPECT_EQ(mib::dotted(store->resolve("memTotalReal.0").value_or(mib::Arcs{})), "1.3.6.1.4.1.2021.4.5.0");
  }
}

TEST(MibLoad, ReadsNetSnmpsModulesFromTheDefaultDirectory) {
  const auto store = load_with(mib::LoadOptions{});
  SCOPED_TRACE(problems_text(*store));
  EXPECT_EQ(mib::dotted(store->resolve("memTotalReal.0").value_or(mib::Arcs{})), "1.3.6.1.4.1.2021.4.5.0");
  EXPECT_EQ(store->format({1, 3, 6, 1, 4, 1, 2021, 4, 5, 0}), "UCD-SNMP-MIB::memTotalReal.0");
  const mib::Node* total = store->find("UCD-SNMP-MIB::memTotalReal");
  ASSERT_NE(total, nullptr);
  EXPECT_EQ(total->syntax, "Integer32");
  EXPECT_EQ(total->units, "kB");
  const mib::Node* names = store->find("UCD-SNMP-MIB::prNames");
  ASSERT_NE(names, nullptr);
  EXPECT_EQ(names->textual_convention, "DisplayString");
  // The built-in modules stand in for the IETF files Debian lacks.
  for (const auto& p : store->problems()) {
    // These two phrases mark an import that was not found and a name left without a place. Other
    // problems are tolerated, as the installed texts have faults of their own.
    EXPECT_EQ(p.message.find("failed to locate"), std::string::npos) << p.file << ":" << p.line << ": " << p.message;
    EXPECT_EQ(p.message.find("does not resolve"), std::string::npos) << p.file << ":" << p.line << ": " << p.message;
  }
}

TEST(MibLoad, AModuleFromAFileReplacesTheBuiltInOneOfItsName) {
  mib::LoadOptions options;
  options.files = {data + "/override/TCP-MIB.txt"};
  options.default_path = false;
  const auto store = load_with(options);
  SCOPED_TRACE(problems_text(*store));
  EXPECT_NE(store->find("TCP-MIB::tcpStandIn"), nullptr);
  // The replacement is whole, not a merge: an object that the built-in TCP-MIB has and the file
  // lacks is gone from this store.
  EXPECT_EQ(store->find("TCP-MIB::tcpRtoAlgorithm"), nullptr);
  // Shows that the name does exist in the built-in table, so its absence above comes from the
  // replacement, and that loading left the built-in store itself unchanged.
  EXPECT_NE(mib::builtin()->find("TCP-MIB::tcpRtoAlgorithm"), nullptr);
}

TEST(MibLoad, TheCurrentModuleWinsOverItsSmiV1Ancestor) {
  mib::LoadOptions options;
  options.files = {data + "/v1/RFC1213-MIB.txt"};
  options.default_path = false;
  const auto store = load_with(options);
  SCOPED_TRACE(problems_text(*store));
  EXPECT_TRUE(store->problems().empty());
  // Read from the file (the built-in RFC1213-MIB has no ifOperStatus) ...
  const mib::Node* old = store->find("RFC1213-MIB::ifOperStatus");
  ASSERT_NE(old, nullptr);
  EXPECT_EQ(old->status, "mandatory");
  // SMIv1 has no Counter32; its Counter type is reported under the SMIv2 name.
  EXPECT_EQ(store->find("RFC1213-MIB::ifInOctets")->syntax, "Counter32");
  // ... yet IF-MIB's name is the one printed and found.
  EXPECT_EQ(store->format({1, 3, 6, 1, 2, 1, 2, 2, 1, 8, 3}), "IF-MIB::ifOperStatus.3");
  // A bare name follows the same precedence as printing. The older definition stays reachable when
  // its module is written out, as in the lookup above.
  EXPECT_EQ(store->find("ifOperStatus")->module, "IF-MIB");
}

TEST(MibLoad, ABrokenModuleAndAMissingImportLoadWhatTheyCan) {
  mib::LoadOptions options;
  options.dirs = {data + "/bad"};
  options.default_path = false;
  const auto store = load_with(options);
  const std::string problems = problems_text(*store);
  SCOPED_TRACE(problems);

  EXPECT_NE(store->find("MISSING-IMPORT-MIB::missingPlain"), nullptr);
  EXPECT_EQ(mib::dotted(store->resolve("missingPlain.0").value_or(mib::Arcs{})), "1.3.6.1.4.1.99998.1.0");
  // Flags gathered over the whole list, because the order of the problems and the presence of
  // others do not matter here.
  bool names_missing = false;
  bool names_broken = false;
  for (const auto& p : store->problems()) {
    // The line is that of the import in the data file, so adding or removing lines above it there
    // means changing the 8.
    if (p.file == data + "/bad/MISSING-IMPORT-MIB.txt" && p.line == 8 &&
        p.message.find("NO-SUCH-MIB") != std::string::npos) {
      names_missing = true;
    }
    if (p.file == data + "/bad/BROKEN-MIB.txt" && p.line > 20) names_broken = true;
  }
  EXPECT_TRUE(names_missing);
  EXPECT_TRUE(names_broken);
  // libsmi leaves a module that breaks off half-built: none of it is taken.
  EXPECT_EQ(store->find("BROKEN-MIB::brokenFirst"), nullptr);
  // The built-in modules are unharmed.
  EXPECT_EQ(mib::dotted(store->resolve("sysName.0").value_or(mib::Arcs{})), "1.3.6.1.2.1.1.5.0");
}

TEST(MibLoad, WhatIsNoModuleIsAProblemNotAFailure) {
  mib::LoadOptions options;
  options.files = {data + "/no-such-file.txt", BROWSER_SOURCE_DIR "/README.md", "/dev/null"};
  options.dirs = {data + "/no-such-dir"};
  options.default_path = false;
  const auto store = load_with(options);
  // Just a lower bound; the exact message for these kinds of source is checked in
  // NamedFilesAndFoldersThatAreNoMibSourceAreBadSources.
  EXPECT_GE(store->problems().size(), 2u);
  EXPECT_NE(store->find("SNMPv2-MIB::sysName"), nullptr);
}

}  // namespace

namespace {

// The modules of one folder of tests/mib/data, and no default folder.
std::shared_ptr<const mib::Store> load_data_dir(const std::string& name) {
  mib::LoadOptions options;
  options.dirs = {data + "/" + name};
  options.default_path = false;
  return load_with(options);
}

TEST(MibLoad, AnObjectWithoutAKnownParentIsLeftOutNeverPlacedUnderZero) {
  const auto store = load_data_dir("orphan");
  SCOPED_TRACE(problems_text(*store));
  for (const char* name : {"ORPHAN-MIB::orphanMib", "ORPHAN-MIB::orphanTable", "ORPHAN-MIB::orphanEntry",
                           "ORPHAN-MIB::orphanIndex", "ORPHAN-MIB::orphanValue"}) {
    EXPECT_EQ(store->find(name), nullptr) << name;
    // Tried with an instance suffix as well, so that an object that find does not give cannot
    // still be reached through resolve.
    EXPECT_FALSE(store->resolve(std::string(name) + ".1").has_value()) << name;
  }
  // What has a place keeps it, also a place under 0 that the module gives itself.
  EXPECT_EQ(mib::dotted(store->resolve("orphanPlaced.0").value_or(mib::Arcs{})), "1.3.6.1.4.1.99989.1.0");
  EXPECT_EQ(mib::dotted(store->resolve("ORPHAN-MIB::orphanZero").value_or(mib::Arcs{})), "0.7");
  // Sweeps the whole store by module, which catches a leftover orphan under any name, not just the
  // five looked up above.
  for (const mib::Node* n : store->nodes()) {
    if (n->module == "ORPHAN-MIB") {
      EXPECT_TRUE(n->name == "orphanPlaced" || n->name == "orphanZero") << n->name;
    }
  }
  // One problem names the module, the file, the line and what is missing.
  bool named = false;
  for (const auto& p : store->problems()) {
    // The count follows from the names above: orphanMib is the one without a parent, and the
    // table, entry, index and value are the 4 below it. The rfind from position 0 tests for a
    // prefix, and the missing parent may stand anywhere in the message.
    if (p.file == data + "/orphan/ORPHAN-MIB.txt" && p.line == 11 &&
        p.message.rfind("ORPHAN-MIB::orphanMib and the 4 objects below it left out: ", 0) == 0 &&
        p.message.find("`orphanRoot'") != std::string::npos) {
      named = true;
      EXPECT_EQ(p.module, "ORPHAN-MIB");
    }
  }
  EXPECT_TRUE(named);
}

TEST(MibLoad, AModuleThatCannotBeReadIsSaidNotLoaded) {
  const auto store = load_data_dir("bad");
  SCOPED_TRACE(problems_text(*store));
  const std::string broken = data + "/bad/BROKEN-MIB.txt";
  std::vector<mib::Problem> not_loaded;
  for (const auto& p : store->problems()) {
    if (p.kind == mib::ProblemKind::not_loaded) not_loaded.push_back(p);
    // The module that misses an import loaded, with warnings.
    if (p.file == data + "/bad/MISSING-IMPORT-MIB.txt") {
      EXPECT_EQ(p.kind, mib::ProblemKind::warning) << p.message;
    }
  }
  // Exactly one of the folder's modules fails to load; the assertion also guards the [0] accesses
  // that follow.
  ASSERT_EQ(not_loaded.size(), 1u);
  EXPECT_EQ(not_loaded[0].file, broken);
  EXPECT_EQ(not_loaded[0].line, 28);
  EXPECT_EQ(not_loaded[0].module, "BROKEN-MIB");
  EXPECT_EQ(not_loaded[0].message.rfind("BROKEN-MIB not loaded: syntax error", 0), 0u) << not_loaded[0].message;
  // A name of the module says why it is unknown; a name of a module that
  // loaded, or of none, says nothing more.
  EXPECT_EQ(mib::unread_module(*store, "BROKEN-MIB::brokenFirst.0").value_or(""),
            "BROKEN-MIB could not be read: " + broken + ":28: syntax error, unexpected $end, expecting LOWERCASE_IDENTIFIER");
  // An unknown object in a module that did load gives no explanation, even though that module has
  // warnings.
  EXPECT_FALSE(mib::unread_module(*store, "MISSING-IMPORT-MIB::nothing").has_value());
  // Without the module prefix there is nothing to tie the name to the file that failed, so no
  // reason is given.
  EXPECT_FALSE(mib::unread_module(*store, "brokenFirst").has_value());
}

TEST(MibLoad, ACurrentDefinitionIsNotReplacedByAnSmiV1OrObsoleteOne) {
  const auto store = load_data_dir("precedence");
  SCOPED_TRACE(problems_text(*store));
  // Both files loaded ...
  ASSERT_NE(store->find("STANDARD-MIB::sysName"), nullptr);
  ASSERT_NE(store->find("OBSOLETE-SYSTEM-MIB::oldLocation"), nullptr);
  // This name has no current rival, so the older file's definition is the one that resolves.
  // Precedence settles clashes and does not discard the rest of the module.
  EXPECT_EQ(mib::dotted(store->resolve("stdOnly").value_or(mib::Arcs{})), "1.3.6.1.2.1.1.99");
  // ... yet the current SMIv2 definitions are printed and found.
  EXPECT_EQ(store->format({1, 3, 6, 1, 2, 1, 1, 5, 0}), "SNMPv2-MIB::sysName.0");
  EXPECT_EQ(store->format({1, 3, 6, 1, 2, 1, 1, 6, 0}), "SNMPv2-MIB::sysLocation.0");
  EXPECT_EQ(store->find("sysName")->module, "SNMPv2-MIB");
  EXPECT_EQ(store->find("system")->module, "SNMPv2-MIB");
  // Lookup by OID must choose the same module as lookup by name and printing do.
  EXPECT_EQ(store->find(mib::Arcs{1, 3, 6, 1, 2, 1, 1})->module, "SNMPv2-MIB");
}

TEST(MibLoad, NamedFilesAndFoldersThatAreNoMibSourceAreBadSources) {
  mib::LoadOptions options;
  // The second entry is a file given as a folder; the list of files below has the reverse, a
  // folder given as a file.
  options.dirs = {data + "/no-such-dir", data + "/vendor/BRELLIX-TEST-MIB.txt"};
  options.files = {data + "/no-such-file.txt", BROWSER_SOURCE_DIR "/README.md", data + "/vendor", "/dev/null"};
  options.default_path = false;
  const auto store = load_with(options);
  SCOPED_TRACE(problems_text(*store));
  // Pairs each bad source with its full message, which is compared whole and not by a fragment.
  const struct {
    std::string file;
    std::string message;
  } expected[] = {
      {data + "/no-such-dir", "no such folder"},
      {data + "/vendor/BRELLIX-TEST-MIB.txt", "not a folder"},
      {data + "/no-such-file.txt", "no such file"},
      {BROWSER_SOURCE_DIR "/README.md", "holds no MIB module"},
      {data + "/vendor", "not a MIB file: a folder"},
      {"/dev/null", "not a MIB file: a character device"},
  };
  for (const auto& e : expected) {
    SCOPED_TRACE(e.file);
    int found = 0;
    for (const auto& p : store->problems()) {
      if (p.file != e.file) continue;
      ++found;
      EXPECT_EQ(p.message, e.message);
      EXPECT_TRUE(mib::is_bad_source(p));
    }
    // One problem per source: a source reported twice, for instance by two stages of the load,
    // fails here.
    EXPECT_EQ(found, 1);
  }
  // Six sources and six problems. With the count per file above, this rules out a problem about
  // anything else.
  EXPECT_EQ(store->problems().size(), std::size(expected));
  EXPECT_NE(store->find("SNMPv2-MIB::sysName"), nullptr);

  // A default folder that does not exist, or names no folder, is no bad source.
  const auto quiet = load_with(mib::LoadOptions{}, (data + "/no-such-dir:" + BROWSER_SOURCE_DIR "/README.md").c_str());
  // Such folders may still be reported as problems, as long as is_bad_source is false for them.
  for (const auto& p : quiet->problems()) EXPECT_FALSE(mib::is_bad_source(p)) << p.file << ": " << p.message;
}

}  // namespace
