// MIB files are parsed by the reader program, in a process of its own: a text
// that crashes the parser, hangs it or eats its memory costs only that file,
// what the reader gave is kept in a cache, and whatever a MIB folder holds
// besides modules is reported instead of read.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "mib/load.h"
#include "mib/store.h"
#include "agents.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;

// BROWSER_SOURCE_DIR and BROWSER_BINARY_DIR have to be string literals, since they are joined to
// the paths here by the compiler.
const std::string data = BROWSER_SOURCE_DIR "/tests/mib/data";
const std::string reader = BROWSER_BINARY_DIR "/mib/snmp-browser-mib-reader";
// Takes the real reader's place where a test needs a failure on demand. A file it reads well is
// expected to yield an object called fakeObject in that file's module.
const std::string fake_reader = BROWSER_BINARY_DIR "/tests/mib/mib_fake_reader";

using testsupport::TempDir;

// Replaces whatever the file held, which the cache tests rely on to change a module in place.
// Binary mode keeps newlines and NUL bytes as given, and the stream is closed on return, so a load
// that follows sees the whole text.
void write_file(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

// A small SMIv2 module: `object` at enterprises.<arc>.1, Integer32 or the given syntax.
std::string module_text(const std::string& module, const std::string& object, unsigned arc,
                        const std::string& imports = "", const std::string& syntax = "Integer32") {
  // `imports` lands right after "FROM SNMPv2-SMI" and before the semicolon, so it must begin with
  // a space and hold whole "X FROM M" clauses. With ("C-MIB", "cValue", 99987), cValueMib is
  // enterprises.99987 and cValue is its child 1, so cValue.0 resolves to 1.3.6.1.4.1.99987.1.0.
  return module + " DEFINITIONS ::= BEGIN\nIMPORTS MODULE-IDENTITY, OBJECT-TYPE, Integer32, enterprises FROM SNMPv2-SMI" +
         imports + ";\n" + object + "Mib MODULE-IDENTITY LAST-UPDATED \"202601010000Z\" ORGANIZATION \"B\" " +
         "CONTACT-INFO \"c\" DESCRIPTION \"d\" ::= { enterprises " + std::to_string(arc) + " }\n" + object +
         " OBJECT-TYPE\n  SYNTAX " + syntax + "\n  MAX-ACCESS read-only\n  STATUS current\n  DESCRIPTION \"x\"\n" +
         "  ::= { " + object + "Mib 1 }\nEND\n";
}

// Besides explaining failures, this text is compared between two loads in the cache tests, so the
// order of the problems counts as well as their wording.
std::string problems_text(const mib::Store& store) {
  std::string out;
  for (const auto& p : store.problems()) out += p.file + ":" + std::to_string(p.line) + ": " + p.message + "\n";
  return out;
}

// The problems that name `file`.
std::vector<mib::Problem> problems_of(const mib::Store& store, const std::string& file) {
  // The path is matched exactly, so a caller must spell it as the load did: the folder given in
  // the options joined with the file's name.
  std::vector<mib::Problem> out;
  for (const auto& p : store.problems()) {
    if (p.file == file) out.push_back(p);
  }
  return out;
}

// A name that does not resolve becomes the dotted form of an empty OID, so a test fails on the
// comparison instead of reading an empty optional.
std::string resolved(const mib::Store& store, const std::string& name) {
  return mib::dotted(store.resolve(name).value_or(mib::Arcs{}));
}

// With the default path off, a test's outcome depends on the folders and files it names and on the
// built-in modules, not on what MIBs the machine has installed.
mib::LoadOptions options_for(const std::vector<std::string>& dirs, const std::vector<std::string>& files = {}) {
  mib::LoadOptions o;
  o.dirs = dirs;
  o.files = files;
  o.default_path = false;
  o.reader = reader;
  return o;
}

// Nine files with near-identical texts go through one load. Good files stand before and after the
// failing ones, so the test also shows that loading goes on after a failure.
TEST(MibReader, TheParsersFailuresCostOnlyTheirFile) {
  TempDir dir;
  // Different misbehaviour can end in the same report: garbage and quitting count as a crash, and
  // both hanging and spinning as a time-out.
  const struct {
    const char* file;
    const char* failure;  // nullptr: read
  } files[] = {
      {"a-good.txt", nullptr},          {"b-good.txt", nullptr},         {"crash-1.txt", "crash"},
      {"garbage-1.txt", "crash"},       {"hang-1.txt", "time-out"},      {"memory-1.txt", "memory"},
      {"quit-1.txt", "crash"},          {"spin-1.txt", "time-out"},      {"z-good.txt", nullptr},
  };
  // This loop and the checking loop below both count from 1 in table order, which ties a file to
  // its module: a-good.txt holds M1-MIB and z-good.txt holds M9-MIB.
  int n = 0;
  for (const auto& f : files) write_file(dir / f.file, "M" + std::to_string(++n) + "-MIB DEFINITIONS ::= BEGIN END\n");
  auto options = options_for({dir.path()});
  options.reader = fake_reader;
  // Two of the files are expected to run until this limit, so it is kept short to keep the test
  // quick.
  options.time_limit = std::chrono::milliseconds(300);
  // 64u << 20 is 67108864 bytes, or 64 MB.
  options.memory_limit = 64u << 20;
  const auto store = mib::load(options);
  SCOPED_TRACE(problems_text(*store));
  n = 0;
  for (const auto& f : files) {
    SCOPED_TRACE(f.file);
    const std::string module = "M" + std::to_string(++n) + "-MIB";
    const auto problems = problems_of(*store, dir / f.file);
    if (f.failure == nullptr) {
      EXPECT_TRUE(problems.empty());
      EXPECT_NE(store->find(module + "::fakeObject"), nullptr);
      continue;
    }
    // Fatal on purpose, because the lines after it index problems[0].
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].message, std::string("MIB parser failed (") + f.failure + ")");
    EXPECT_EQ(problems[0].kind, mib::ProblemKind::not_loaded);
    // The problem still names the module, although the parser gave no usable answer for the file.
    EXPECT_EQ(problems[0].module, module);
    EXPECT_EQ(store->find(module + "::fakeObject"), nullptr);
  }
  // The folder defines no sysName, so this resolves through the built-in modules, which the
  // failures must leave intact.
  EXPECT_EQ(resolved(*store, "sysName.0"), "1.3.6.1.2.1.1.5.0");
}

// A chain of imports deeper than 64 modules is not given to the parser (whose
// own recursion gives out a few hundred down): each file too deep says why;
// the 64 at the chain's end load.
TEST(MibReader, AnImportChainDeeperThan64IsRefusedWithAReason) {
  TempDir dir;
  constexpr int kChain = 100;
  // The zero padding makes alphabetical order the same as chain order. A name such as CHAIN007-MIB
  // takes 12 characters and the ending NUL, which fits the 16 bytes.
  const auto name = [](int i) {
    char text[16];
    std::snprintf(text, sizeof text, "CHAIN%03d-MIB", i);
    return std::string(text);
  };
  for (int i = 1; i <= kChain; ++i) {
    const std::string object = "chain" + std::to_string(i);
    // Each module imports from the next one, and the last gets an empty clause, which ends the
    // chain.
    const std::string imports = i < kChain ? " " + name(i + 1) + "Mib FROM " + name(i + 1) : "";
    std::string text = module_text(name(i), object, 60000 + static_cast<unsigned>(i), imports);
    write_file(dir / (name(i) + ".txt"), text);
  }
  const auto store = mib::load(options_for({dir.path()}));
  // Module i starts a chain of 100 - i + 1 modules. Module 36 is 65 deep and is refused, while
  // module 37 is exactly 64 deep and loads, so the limit itself is still accepted.
  const int refused = kChain - 64;
  for (int i = 1; i <= kChain; ++i) {
    SCOPED_TRACE(name(i));
    const auto problems = problems_of(*store, dir / (name(i) + ".txt"));
    if (i > refused) {
      EXPECT_NE(store->find(name(i) + "::chain" + std::to_string(i)), nullptr) << problems_text(*store);
      continue;
    }
    ASSERT_EQ(problems.size(), 1u) << problems_text(*store);
    EXPECT_EQ(problems[0].kind, mib::ProblemKind::not_loaded);
    // For module 1 the message gives a depth of 100 and names modules 1 to 4. The highest refused
    // module is 36, so the i + 3 used here stays within the chain.
    EXPECT_EQ(problems[0].message, name(i) + " not loaded: its imports go " + std::to_string(kChain - i + 1) +
                                       " modules deep (" + name(i) + ", " + name(i + 1) + ", " + name(i + 2) + ", " +
                                       name(i + 3) + ", ...), more than the 64 read");
    EXPECT_EQ(store->find(name(i) + "::chain" + std::to_string(i)), nullptr);
  }
}

// The reader gets none of this process's environment, which may hold a
// community or pass phrases: PATH, LC_ALL and a HOME of no folder only.
TEST(MibReader, TheReaderGetsNoneOfTheEnvironment) {
  TempDir dir;
  write_file(dir / "env-1.txt", "ENV-MIB DEFINITIONS ::= BEGIN END\n");
  ::setenv("SNMP_COMMUNITY", "Reader-secret-31", 1);
  ::setenv("SNMP_AUTH_PASSWORD", "Reader-secret-32", 1);
  auto options = options_for({dir.path()});
  options.reader = fake_reader;
  // The load has to run while both variables are set. The test inspects no environment itself: it
  // takes a file read without a problem as the sign that the reader saw neither of them.
  const auto store = mib::load(options);
  ::unsetenv("SNMP_COMMUNITY");
  ::unsetenv("SNMP_AUTH_PASSWORD");
  EXPECT_TRUE(problems_of(*store, dir / "env-1.txt").empty()) << problems_text(*store);
  EXPECT_NE(store->find("ENV-MIB::fakeObject"), nullptr);
}

// Inside its sandbox the reader reads files, takes memory and writes its
// answer; it cannot write, make or remove a file, open a socket, run a
// program, signal another process or map code.
TEST(MibReader, TheReaderIsSandboxed) {
  TempDir dir;
  const std::string file = dir / "text.txt";
  write_file(file, "x");
  // Starts at a value that is neither success nor the skip status, so a run that never sets it
  // cannot pass.
  int status = -1;
  std::string err;
  const std::string out = testsupport::run_command(
      {BROWSER_BINARY_DIR "/tests/mib/mib_sandbox_probe", file, dir.path()}, &status, &err);
  // Status 3 is the probe's way of saying that only resource limits apply on this system, in which
  // case the denials below cannot be expected.
  if (status == 3) GTEST_SKIP() << "the reader runs with resource limits only here: " << out;
  ASSERT_EQ(status, 0) << out << err;
  const std::vector<std::string> expected = {
      "allowed read a file",
      "allowed allocate memory",
      "denied open a file to write: Operation not permitted",
      "denied open a file to change: Operation not permitted",
      "denied make a folder: Operation not permitted",
      "denied make a link: Operation not permitted",
      "denied remove a file: Operation not permitted",
      "denied open a socket: Operation not permitted",
      "denied map executable memory: Operation not permitted",
      "denied signal another process: Operation not permitted",
      "denied run a program: Operation not permitted",
  };
  // The whole output is compared at once, so a missing, extra or reordered line fails as surely as
  // an operation with the wrong outcome.
  std::string want;
  for (const std::string& line : expected) want += line + "\n";
  EXPECT_EQ(out, want);
  // The output is only the probe's own account, so the folder is looked at too: the file must
  // still be there and nothing new may have been made.
  EXPECT_TRUE(fs::exists(file));
  EXPECT_FALSE(fs::exists(dir / "written"));
  EXPECT_FALSE(fs::exists(dir / "made"));
}

// The texts that crashed the parser in the caller's process, and broken
// modules of the same kind: reported, and the rest of what is loaded is there.
const struct {
  const char* file;
  const char* problem;  // the start of the problem that names it
  // In this table a warning goes with a module read in part, and not_loaded with a file that
  // contributed no module.
  mib::ProblemKind kind;
} crashers[] = {
    {"cut-in-sequence.txt", "CUT-SEQUENCE-MIB not loaded: syntax error", mib::ProblemKind::not_loaded},
    {"repeated-after-cut-description.txt", "REPEATED-MIB read in part: ", mib::ProblemKind::warning},
    {"repeated-after-truncated.txt", "NET-SNMP-AGENT-MIB not loaded: syntax error", mib::ProblemKind::not_loaded},
    {"tc-cut-off.txt", "MIB parser failed (crash)", mib::ProblemKind::not_loaded},
    {"tc-on-unimported-counter.txt", "MIB parser failed (crash)", mib::ProblemKind::not_loaded},
    {"unterminated-oid-value.txt", "UNTERMINATED-OID-MIB read in part: syntax error", mib::ProblemKind::warning},
};

// Only the start of the message is compared, as the rest may carry details of the parser's. The
// file may have other problems besides; at least one must match, and each that matches must be of
// the given kind.
void expect_crasher_reported(const mib::Store& store, const std::string& file, const std::string& problem,
                             mib::ProblemKind kind) {
  SCOPED_TRACE(file);
  bool found = false;
  for (const auto& p : problems_of(store, file)) {
    if (p.message.rfind(problem, 0) == 0) {
      found = true;
      EXPECT_EQ(p.kind, kind);
    }
  }
  EXPECT_TRUE(found) << problems_text(store);
}

TEST(MibReader, CrashingTextsInAFolderCostOnlyThemselves) {
  // Both folders go into one load, so the vendor module has to survive next to all the crashing
  // texts at once.
  const auto store = mib::load(options_for({data + "/crashers", data + "/vendor"}));
  SCOPED_TRACE(problems_text(*store));
  for (const auto& c : crashers) expect_crasher_reported(*store, data + "/crashers/" + c.file, c.problem, c.kind);
  EXPECT_EQ(resolved(*store, "brellixName.0"), "1.3.6.1.4.1.99999.1.1.0");
  EXPECT_EQ(resolved(*store, "sysName.0"), "1.3.6.1.2.1.1.5.0");
}

// A module the parser fails on is read before the files that import it, and
// once: they load without it rather than failing on it again.
TEST(MibReader, AModuleThatCrashesTheParserIsReadOnceNotForEachImporter) {
  // The failing file is named z-ucd.txt so that it sorts after its importers. Reading it first
  // therefore has to come from the imports and not from the order of names.
  TempDir dir;
  fs::copy_file(data + "/crashers/tc-cut-off.txt", dir / "z-ucd.txt");
  for (const char* m : {"A", "B"}) {
    write_file(dir / (std::string(m) + "-USER-MIB.txt"),
               module_text(std::string(m) + "-USER-MIB", std::string("user") + m, m[0] == 'A' ? 61001 : 61002,
                           " Float FROM UCD-SNMP-MIB"));
  }
  const auto store = mib::load(options_for({dir.path()}));
  SCOPED_TRACE(problems_text(*store));
  expect_crasher_reported(*store, dir / "z-ucd.txt", "MIB parser failed (crash)", mib::ProblemKind::not_loaded);
  for (const char* m : {"A", "B"}) {
    const std::string file = dir / (std::string(m) + "-USER-MIB.txt");
    // An importer may well have a problem of its own about the missing import. What it must not
    // have is a parser failure, which would mean the broken text was parsed again on its behalf.
    for (const auto& p : problems_of(*store, file)) EXPECT_EQ(p.message.find("MIB parser failed"), std::string::npos);
    EXPECT_NE(store->find(std::string(m) + "-USER-MIB::user" + m), nullptr);
  }
}

TEST(MibReader, ACrashingTextNamedAsAFileCostsOnlyItself) {
  // Each text gets a load of its own, named as a file with no folders given, so one crash cannot
  // hide behind another. The good module is named after it and must still load.
  for (const auto& c : crashers) {
    const std::string file = data + "/crashers/" + c.file;
    const auto store = mib::load(options_for({}, {file, data + "/vendor/BRELLIX-TEST-MIB.txt"}));
    expect_crasher_reported(*store, file, c.problem, c.kind);
    EXPECT_EQ(resolved(*store, "brellixName.0"), "1.3.6.1.4.1.99999.1.1.0");
    EXPECT_EQ(resolved(*store, "ifOperStatus.3"), "1.3.6.1.2.1.2.2.1.8.3");
  }
}

TEST(MibReader, AFolderHoldingNoModulesIsReportedEntryByEntry) {
  TempDir dir;
  // Named like the modules a module imports, so that a parser looking for
  // those would open them.
  ASSERT_EQ(::mkfifo((dir / "SNMPv2-SMI").c_str(), 0600), 0);
  // Reading /dev/zero never reaches an end, and opening a FIFO that has no writer blocks, so
  // either entry would stall a reader that opened it without checking its type.
  fs::create_symlink("/dev/zero", dir / "SNMPv2-TC");
  // A link to itself, which the system reports as too many levels of symbolic links; the next one
  // points at a file that does not exist.
  fs::create_symlink("LOOP-MIB.txt", dir / "LOOP-MIB.txt");
  fs::create_symlink(dir / "NO-SUCH-FILE.txt", dir / "DANGLING-MIB.txt");
  {
    // The inner scope closes the stream, and so writes out its buffer, before the file is resized.
    // The text opens like a real module, which leaves the size as the reason to turn it down.
    std::ofstream huge(dir / "HUGE-MIB.txt", std::ios::binary);
    huge << "HUGE-MIB DEFINITIONS ::= BEGIN\n";
  }
  // 100u << 20 is 104857600, the number of bytes the expected message quotes.
  fs::resize_file(dir / "HUGE-MIB.txt", 100u << 20);  // sparse: 100 MB that cost no disk
  write_file(dir / "NUL-MIB.txt", std::string(3000, '\0'));
  write_file(dir / "NOT-A-MIB.txt", "Just some notes.\n");
  write_file(dir / "UNREADABLE-MIB.txt", module_text("UNREADABLE-MIB", "unreadable", 99981));
  ::chmod((dir / "UNREADABLE-MIB.txt").c_str(), 0);
  fs::create_directory(dir / "sub");
  fs::copy_file(data + "/vendor/BRELLIX-TEST-MIB.txt", dir / "BRELLIX-TEST-MIB.txt");

  const auto store = mib::load(options_for({dir.path()}));
  SCOPED_TRACE(problems_text(*store));
  EXPECT_EQ(resolved(*store, "brellixName.0"), "1.3.6.1.4.1.99999.1.1.0");
  // Finding this object shows that SNMPv2-TC came from the built-in modules, not from the device
  // link of that name in the folder.
  EXPECT_NE(store->find("BRELLIX-TEST-MIB::brellixSensorEnabled"), nullptr);  // a TruthValue of SNMPv2-TC
  const struct {
    const char* name;
    const char* message;
  } entries[] = {
      {"SNMPv2-SMI", "not a MIB file: a FIFO"},
      {"SNMPv2-TC", "not a MIB file: a character device"},
      {"LOOP-MIB.txt", "cannot read: Too many levels of symbolic links"},
      {"DANGLING-MIB.txt", "no such file"},
      {"HUGE-MIB.txt", "not a MIB file: 104857600 bytes is too large for a MIB module"},
      {"NUL-MIB.txt", "not a MIB file: it holds NUL bytes"},
      {"NOT-A-MIB.txt", "holds no MIB module"},
      {"UNREADABLE-MIB.txt", "cannot read: Permission denied"},
  };
  for (const auto& e : entries) {
    SCOPED_TRACE(e.name);
    // Permission bits do not stop root, so the expected message would not appear when the tests
    // run as root.
    if (std::string(e.name) == "UNREADABLE-MIB.txt" && ::geteuid() == 0) continue;  // root reads it anyway
    const auto problems = problems_of(*store, dir / e.name);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].message, e.message);
    EXPECT_EQ(problems[0].kind, mib::ProblemKind::warning);
  }
  // A subfolder is passed over without a word, unlike the other odd entries.
  EXPECT_TRUE(problems_of(*store, dir / "sub").empty());
}

// cycleA and cycleB are each defined under the other, and cycleSelf and selfLoop under themselves,
// so none of them ever reaches a root and none has an OID. cycleFine sits in the same module to
// show that the rest of it is kept.
TEST(MibReader, CyclicOidDefinitionsEndTheWalkWithAProblem) {
  TempDir dir;
  write_file(dir / "CYCLE-MIB.txt",
             "CYCLE-MIB DEFINITIONS ::= BEGIN\n"
             "IMPORTS enterprises FROM SNMPv2-SMI;\n"
             "cycleA OBJECT IDENTIFIER ::= { cycleB 1 }\n"
             "cycleB OBJECT IDENTIFIER ::= { cycleA 1 }\n"
             "cycleSelf OBJECT IDENTIFIER ::= { cycleSelf 1 }\n"
             "cycleFine OBJECT IDENTIFIER ::= { enterprises 99982 }\n"
             "END\n");
  write_file(dir / "SELF-MIB.txt",
             "SELF-MIB DEFINITIONS ::= BEGIN\nselfLoop OBJECT IDENTIFIER ::= { selfLoop 1 }\nEND\n");
  const auto store = mib::load(options_for({dir.path()}));
  SCOPED_TRACE(problems_text(*store));
  EXPECT_EQ(resolved(*store, "cycleFine"), "1.3.6.1.4.1.99982");
  for (const char* name : {"cycleA", "cycleB", "cycleSelf", "selfLoop"}) EXPECT_EQ(store->find(name), nullptr) << name;
  EXPECT_FALSE(problems_of(*store, dir / "CYCLE-MIB.txt").empty());
  EXPECT_FALSE(problems_of(*store, dir / "SELF-MIB.txt").empty());
}

TEST(MibReader, AModuleThatTakesTooLongIsCutOff) {
  TempDir dir;
  std::string text = "BIG-MIB DEFINITIONS ::= BEGIN\nIMPORTS OBJECT-TYPE, Integer32, enterprises FROM SNMPv2-SMI;\n";
  // 8000 objects make the text long enough that parsing it is expected to outlast the 100 ms limit
  // set below.
  for (int i = 1; i <= 8000; ++i) {
    text += "big" + std::to_string(i) + " OBJECT-TYPE SYNTAX Integer32 MAX-ACCESS read-only STATUS current " +
            "DESCRIPTION \"Object " + std::to_string(i) + " of many.\" ::= { enterprises 99983 " + std::to_string(i) +
            " }\n";
  }
  write_file(dir / "BIG-MIB.txt", text + "END\n");
  auto options = options_for({dir.path()});
  options.time_limit = std::chrono::milliseconds(100);
  const auto store = mib::load(options);
  const auto problems = problems_of(*store, dir / "BIG-MIB.txt");
  ASSERT_EQ(problems.size(), 1u) << problems_text(*store);
  EXPECT_EQ(problems[0].message, "MIB parser failed (time-out)");
  // No part of a module that was cut off is kept, not even its first object.
  EXPECT_EQ(store->find("big1"), nullptr);
  EXPECT_EQ(resolved(*store, "sysName.0"), "1.3.6.1.2.1.1.5.0");
}

TEST(MibReader, WithoutTheReaderFilesAreReportedAndNothingIsKept) {
  TempDir dir, cache;
  write_file(dir / "ALONE-MIB.txt", module_text("ALONE-MIB", "aloneValue", 99984));
  auto options = options_for({dir.path()});
  // A cache is set up so that the second load would show it if the first had stored its failure.
  options.cache_dir = cache.path();
  options.reader = dir / "no-such-reader";
  const auto store = mib::load(options);
  const auto problems = problems_of(*store, dir / "ALONE-MIB.txt");
  ASSERT_EQ(problems.size(), 1u) << problems_text(*store);
  // Only the start is compared, because what follows depends on why the program could not be
  // started.
  EXPECT_EQ(problems[0].message.rfind("not read: the MIB reader " + options.reader + " could not be started", 0), 0u)
      << problems[0].message;
  EXPECT_EQ(resolved(*store, "sysName.0"), "1.3.6.1.2.1.1.5.0");

  options.reader = reader;
  mib::LoadReport report;
  const auto again = mib::load(options, &report);
  // The file has not changed, so a count of 1 shows that the failed attempt left no cache entry
  // standing in for a result.
  EXPECT_EQ(report.parsed, 1u);
  EXPECT_EQ(resolved(*again, "aloneValue.0"), "1.3.6.1.4.1.99984.1.0");
}

TEST(MibReader, WorkFoldersAreRemovedAfterEveryLoad) {
  TempDir tmp, dir;
  write_file(dir / "hang-1.txt", "HANG-MIB DEFINITIONS ::= BEGIN END\n");
  const char* old = std::getenv("TMPDIR");
  // Copied because the setenv below may invalidate the pointer that getenv returned.
  const std::string saved = old != nullptr ? old : "";
  // Temporary folders now go into an empty folder of the test's own, where anything left behind is
  // easy to see. The old value is put back before the checks, so later tests are not affected.
  setenv("TMPDIR", tmp.path().c_str(), 1);
  // A crash, a time-out and a load that goes well.
  auto options = options_for({data + "/crashers", data + "/vendor"});
  (void)mib::load(options);
  options = options_for({dir.path()});
  options.reader = fake_reader;
  options.time_limit = std::chrono::milliseconds(100);
  (void)mib::load(options);
  if (old != nullptr) {
    setenv("TMPDIR", saved.c_str(), 1);
  } else {
    unsetenv("TMPDIR");
  }
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(tmp.path())) left.push_back(e.path().filename().string());
  // The message after << is evaluated only when the check fails, so front() is not called on an
  // empty list.
  EXPECT_TRUE(left.empty()) << left.front();
}

// The cache: what the reader gave is read back while the files are unchanged.
class MibCache : public ::testing::Test {
 protected:
  // B-MIB takes its syntax from A-TC-MIB, while C-MIB depends on neither. The tests use this to
  // tell a change that spreads to an importer from one that does not.
  void SetUp() override {
    write_file(mibs / "A-TC-MIB.txt", tc_text("low(1), high(2)"));
    write_file(mibs / "B-MIB.txt", module_text("B-MIB", "bLevel", 99986, " ALevel FROM A-TC-MIB", "ALevel"));
    write_file(mibs / "C-MIB.txt", module_text("C-MIB", "cValue", 99987));
    options = options_for({mibs.path()});
    options.cache_dir = cache.path();
  }

  static std::string tc_text(const std::string& labels) {
    return "A-TC-MIB DEFINITIONS ::= BEGIN\nIMPORTS TEXTUAL-CONVENTION FROM SNMPv2-TC;\n"
           "ALevel ::= TEXTUAL-CONVENTION\n  STATUS current\n  DESCRIPTION \"A level.\"\n  SYNTAX INTEGER { " +
           labels + " }\nEND\n";
  }

  // Loads with the fixture's current options, so a test can change them between calls. The counts
  // in `report` are expected to describe the latest load only, not a running total.
  std::shared_ptr<const mib::Store> load() { return mib::load(options, &report); }

  // GoogleTest builds a new fixture for each test, so each one starts with an empty cache.
  TempDir mibs, cache;
  mib::LoadOptions options;
  mib::LoadReport report;
};

TEST_F(MibCache, ASecondLoadOfUnchangedFilesReadsNoMibText) {
  const auto first = load();
  SCOPED_TRACE(problems_text(*first));
  EXPECT_EQ(report.parsed, 3u);
  EXPECT_EQ(report.cached, 0u);
  ASSERT_NE(first->find("B-MIB::bLevel"), nullptr);
  // The two labels are defined in A-TC-MIB, so what is cached for B-MIB holds data from another
  // file.
  EXPECT_EQ(first->find("B-MIB::bLevel")->named_numbers.size(), 2u);

  // No reader at all: a load that needed one would fail.
  options.reader = mibs / "no-such-reader";
  const auto second = load();
  EXPECT_EQ(report.parsed, 0u);
  // Zero here means that unchanged files are recognised without reading their contents.
  EXPECT_EQ(report.read_texts, 0u);
  EXPECT_EQ(report.cached, 3u);
  // Problems have to come back from the cache too, or a second load would hide what the first one
  // reported.
  EXPECT_EQ(problems_text(*second), problems_text(*first));
  EXPECT_EQ(resolved(*second, "cValue.0"), "1.3.6.1.4.1.99987.1.0");
  ASSERT_NE(second->find("B-MIB::bLevel"), nullptr);
  EXPECT_EQ(second->find("B-MIB::bLevel")->textual_convention, "ALevel");
  EXPECT_EQ(second->find("B-MIB::bLevel")->named_numbers.size(), 2u);
}

TEST_F(MibCache, OnlyAChangedFileIsReadAgainAndThoseThatImportIt) {
  (void)load();
  // Another object in C-MIB: C-MIB alone is read again.
  write_file(mibs / "C-MIB.txt", module_text("C-MIB", "cOther", 99987));
  auto store = load();
  EXPECT_EQ(report.parsed, 1u);
  EXPECT_EQ(report.read_texts, 1u);
  EXPECT_EQ(resolved(*store, "cOther.0"), "1.3.6.1.4.1.99987.1.0");
  EXPECT_EQ(store->find("cValue"), nullptr);

  // Touched, not changed: its text is read (to be sure), nothing is parsed.
  const auto later = fs::last_write_time(mibs / "B-MIB.txt") + std::chrono::seconds(5);
  // Five seconds is far more than the resolution of file times, so the change is sure to be
  // noticed.
  fs::last_write_time(mibs / "B-MIB.txt", later);
  store = load();
  EXPECT_EQ(report.parsed, 0u);
  EXPECT_EQ(report.read_texts, 1u);
  store = load();
  // The new time was noted by the load before, so the text is not read a second time just to find
  // it unchanged.
  EXPECT_EQ(report.read_texts, 0u);

  // A third label in the convention: A-TC-MIB and B-MIB, which uses it, are read again.
  write_file(mibs / "A-TC-MIB.txt", tc_text("low(1), high(2), loud(3)"));
  store = load();
  // B-MIB's own text is the same as before; it counts as changed because a module it imports did.
  // C-MIB stays cached, which keeps the count at 2.
  EXPECT_EQ(report.parsed, 2u);
  ASSERT_NE(store->find("B-MIB::bLevel"), nullptr);
  EXPECT_EQ(store->find("B-MIB::bLevel")->named_numbers.size(), 3u);
}

TEST_F(MibCache, AnEntryThatDoesNotDecodeIsReadAgain) {
  (void)load();
  std::vector<fs::path> entries;
  for (const auto& e : fs::recursive_directory_iterator(cache.path())) {
    if (e.path().extension() == ".mibcache") entries.push_back(e.path());
  }
  // One entry for each module file. The order in which the folder lists them is unspecified, which
  // does not matter because all three are damaged and all three must be parsed again.
  ASSERT_EQ(entries.size(), 3u);
  // One entry of another version, one cut short, one garbage.
  {
    std::fstream f(entries[0], std::ios::in | std::ios::out | std::ios::binary);
    // Opening for both reading and writing keeps the rest of the entry, so only the two bytes at
    // offsets 4 and 5 change and the length stays the same.
    f.seekp(4);
    f.write("\x7F\x7F", 2);
  }
  fs::resize_file(entries[1], fs::file_size(entries[1]) / 2);
  write_file(entries[2].string(), "garbage");
  const auto store = load();
  EXPECT_EQ(report.parsed, 3u);
  EXPECT_EQ(resolved(*store, "cValue.0"), "1.3.6.1.4.1.99987.1.0");
  (void)load();
  // The load before must have replaced the damaged entries with good ones, or this one would have
  // to parse again.
  EXPECT_EQ(report.parsed, 0u);
}

}  // namespace
