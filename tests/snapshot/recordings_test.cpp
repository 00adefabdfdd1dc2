// Snapshots from other tools: every recording in snmpsim's examples, and walks
// of snmpd in each of snmpwalk's output forms the reader takes, are read whole.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "agents.h"
#include "recordings.h"
#include "snapshot/read.h"

namespace {

using snapshot::Binding;
using snapshot::Type;

// The examples that cannot be read, each with the reason and the error it gives.
const std::map<std::string, std::string> kUnreadable = {
    // A broken recording: its ifName column gives the INTEGER tag a text.
    // snmpsimd itself answers noSuchInstance there and ends its walks.
    {"hp_perf.snmprec.gz", "1063: bad value \"Fa3/0/1\" for tag 2"},
    // Every value comes from elsewhere when asked (an SQL table, other files).
    {"variation/sql.snmprec", "empty: no object in the file"},
    {"variation/multiplex.snmprec", "empty: no object in the file"},
};

// The lines of a text that hold an object, by the file's form.
std::size_t object_lines(const std::string& text, const std::string& path) {
  std::istringstream in(text);
  std::size_t n = 0;
  for (std::string line; std::getline(in, line);) {
    if (testsupport::ends_with(path, ".snmpwalk.gz")) {
      n += line.rfind(".", 0) == 0 && line.find(" = ") != std::string::npos &&
           line.find("No more variables left") == std::string::npos;
    } else if (testsupport::ends_with(path, ".sapwalk.gz")) {
      n += !line.empty() && line[0] >= '0' && line[0] <= '9';
    } else {
      n += !line.empty() && line[0] != '#' && line.find('|') != std::string::npos;
    }
  }
  return n;
}

TEST(Recordings, EverySnmpsimExampleIsRead) {
  std::size_t files = 0;
  for (const std::string& path : testsupport::files_under(testsupport::kSnmpsimExamples)) {
    const bool recording = testsupport::ends_with(path, ".snmprec") || testsupport::ends_with(path, ".snmprec.gz") ||
                           testsupport::ends_with(path, ".snmpwalk.gz") || testsupport::ends_with(path, ".sapwalk.gz");
    if (!recording) continue;
    ++files;
    const std::string name = path.substr(std::string(testsupport::kSnmpsimExamples).size() + 1);
    SCOPED_TRACE(name);
    const std::string text = testsupport::file_text(path);
    const snapshot::ReadResult r = snapshot::read_text(text, name);
    if (const auto it = kUnreadable.find(name); it != kUnreadable.end()) {
      EXPECT_FALSE(r.snapshot);
      EXPECT_NE(r.error.text().find(it->second), std::string::npos) << r.error.text();
      continue;
    }
    ASSERT_TRUE(r.snapshot) << r.error.text();
    // Every object line is a binding, or one the notes count as left out.
    std::size_t left_out = 0;
    for (const std::string& note : r.notes) left_out += std::stoul(note);
    EXPECT_EQ(r.snapshot->bindings.size() + left_out, object_lines(text, path));
  }
  EXPECT_GT(files, 30u);
}

// snmpd with a contact of two lines (CR LF between them), walked in each form.
TEST(Recordings, WalksOfSnmpdInEveryFormTheReaderTakes) {
  testsupport::SnmpdOptions options;
  options.writable_system = true;
  options.extra_config = {"rwcommunity private 127.0.0.1"};
  testsupport::SnmpdAgent agent(options);
  int status = 0;
  testsupport::run_command({"snmpset", "-v2c", "-c", "private", agent.address(), "1.3.6.1.2.1.1.4.0", "s",
                            "first line\r\nsecond line"},
                           &status);
  ASSERT_EQ(status, 0);

  const auto walk = [&](const std::vector<std::string>& form, bool with_mibs) {
    std::vector<std::string> argv{"snmpbulkwalk", "-v2c", "-c", "public", "-Cr25", "-Cc"};
    // Without MIBs the values are as sent; with them net-snmp applies the
    // MIBs' hints and labels.
    if (with_mibs) argv.insert(argv.end(), {"-M", "/usr/share/snmp/mibs:" + testsupport::erlang_mibs_dir(), "-m", "ALL"});
    else argv.insert(argv.end(), {"-m", ""});
    argv.insert(argv.end(), form.begin(), form.end());
    argv.insert(argv.end(), {agent.address(), ".1"});
    return testsupport::run_command(argv);
  };
  const std::vector<std::vector<std::string>> forms = {
      {"-On"}, {"-On", "-Oe"}, {"-On", "-Ot"}, {"-On", "-Ox"}, {"-On", "-OU"}, {"-ObentU"},
  };
  std::vector<Binding> system_group;  // of the first walk: the same in every form
  for (const bool with_mibs : {false, true}) {
    for (const auto& form : forms) {
      std::string shown;
      for (const auto& f : form) shown += f + " ";
      SCOPED_TRACE(shown + (with_mibs ? "with MIBs" : "without MIBs"));
      const std::string text = walk(form, with_mibs);
      const snapshot::ReadResult r = snapshot::read_text(text, "walk.txt");
      ASSERT_TRUE(r.snapshot) << r.error.text();
      EXPECT_GT(r.snapshot->bindings.size(), 5000u);
      bool float_seen = false;
      std::vector<Binding> system;
      for (const Binding& b : r.snapshot->bindings) {
        // laLoadFloat: net-snmp's Float in an Opaque.
        const snapshot::Oid la_load_float{1, 3, 6, 1, 4, 1, 2021, 10, 1, 6};
        if (b.oid.size() == 11 && std::equal(la_load_float.begin(), la_load_float.end(), b.oid.begin())) {
          EXPECT_EQ(b.type, Type::kOpaque);
          EXPECT_EQ(b.bytes.substr(0, 3), std::string("\x9f\x78\x04", 3));
          float_seen = true;
        }
        const snapshot::Oid system_oid{1, 3, 6, 1, 2, 1, 1};
        if (b.oid.size() == 9 && std::equal(system_oid.begin(), system_oid.end(), b.oid.begin()) && b.oid[7] != 3) {
          system.push_back(b);
        }
      }
      EXPECT_TRUE(float_seen);
      if (system_group.empty()) {
        system_group = system;
        ASSERT_GE(system_group.size(), 6u);
        EXPECT_EQ(system_group[2].bytes, "first line\r\nsecond line");  // sysContact.0
      } else if (!with_mibs) {
        // With MIBs sysObjectID and sysORID are printed by name and read as text.
        EXPECT_EQ(system, system_group);
      }
    }
  }
}

}  // namespace
