// Our names against net-snmp's, on the objects of every recording in snmpsim's
// examples and of a walk of snmpd: every name we print is read by net-snmp's
// snmptranslate (with the module texts Debian ships loaded, which the built-in
// modules come from) as the OID it names, wherever net-snmp knows the module;
// and every name net-snmp prints (its default form, -Os, -Ob and -OX) is read by
// ours as the OID it printed. What cannot be exact is listed below with its
// reason, and checked to be only that; anything else fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "agents.h"
#include "recordings.h"
#include "mib/index.h"
#include "mib/load.h"
#include "mib/store.h"

namespace {

using mib::Arcs;
using testsupport::ends_with;
using testsupport::file_text;
using testsupport::files_under;

// The module texts net-snmp reads: its own (libsnmp-base) and erlang-snmp's IETF modules.
const char* const kNetSnmpMibs = "/usr/share/snmp/mibs";

// ---- the exceptions, each with its reason ----

// Names of ours that net-snmp refuses to read (it never reads them as another OID):
enum class Refusal {
  // A string index that is no text is printed as colon-separated hex bytes
  // (80:00:1f:88:...). net-snmp has no form of its own for such bytes (it prints
  // each as '.', losing it) and reads no hex.
  hex_bytes,
  // A string index longer than its object's SIZE (recorded agents hold such
  // rows): net-snmp prints it in quotes as we do, and then refuses to read its
  // own name ("Index out of range").
  over_size,
};
// Names of net-snmp's that ours reads as another OID:
//   net-snmp prints each byte of a string index that is no printable ASCII as
//   '.', so its name holds dots where the OID has other bytes; ours reads the
//   dots it shows (checked: the OIDs differ exactly there).

// The modules net-snmp knows: those its texts define.
std::set<std::string> netsnmp_modules(const std::vector<std::string>& dirs) {
  std::set<std::string> out;
  const std::regex begin(R"(^\s*([A-Za-z][A-Za-z0-9_-]*)\s+DEFINITIONS\s*::=\s*BEGIN)");
  for (const std::string& dir : dirs) {
    for (const std::string& path : files_under(dir)) {
      if (path.find("/v1/") != std::string::npos) continue;  // not on net-snmp's path
      std::istringstream in(file_text(path));
      for (std::string line; std::getline(in, line);) {
        std::smatch m;
        if (std::regex_search(line, m, begin)) out.insert(m[1]);
      }
    }
  }
  return out;
}

struct NetSnmp {
  std::string dirs;  // for -M
  // snmptranslate FORMAT on each text: its one line of output, or "" where it
  // refused. It stops at the first text it refuses, so the rest go again.
  std::vector<std::string> translate(const std::vector<std::string>& texts, const std::string& format) const {
    std::vector<std::string> out(texts.size());
    std::size_t at = 0;
    while (at < texts.size()) {
      const std::size_t end = std::min(texts.size(), at + 2000);
      std::vector<std::string> argv{"snmptranslate", "-M", dirs, "-m", "ALL", format};
      argv.insert(argv.end(), texts.begin() + static_cast<std::ptrdiff_t>(at), texts.begin() + static_cast<std::ptrdiff_t>(end));
      std::istringstream lines(testsupport::run_command(argv));
      std::size_t got = at;
      for (std::string line; std::getline(lines, line) && got < end;) {
        if (!line.empty()) out[got++] = line;
      }
      at = got < end ? got + 1 : end;  // past the refused one
    }
    return out;
  }
};

struct Corpus {
  std::vector<Arcs> oids;
  std::vector<std::string> sources;  // where each came from
};

void add_oid(Corpus& c, std::set<Arcs>& seen, std::string_view text, const std::string& source) {
  const auto arcs = mib::parse_dotted(text);
  if (!arcs || !seen.insert(*arcs).second) return;
  c.oids.push_back(*arcs);
  c.sources.push_back(source);
}

Corpus gather(const testsupport::SnmpdAgent& agent) {
  Corpus c;
  std::set<Arcs> seen;
  for (const std::string& path : files_under(testsupport::kSnmpsimExamples)) {
    const bool snmprec = ends_with(path, ".snmprec") || ends_with(path, ".snmprec.gz");
    const bool walk = ends_with(path, ".snmpwalk.gz") || ends_with(path, ".snmpwalk");
    if (!snmprec && !walk) continue;
    std::istringstream in(file_text(path));
    for (std::string line; std::getline(in, line);) {
      const std::size_t end = line.find(snmprec ? "|" : " = ");
      if (end != std::string::npos) add_oid(c, seen, std::string_view(line).substr(0, end), path);
    }
  }
  const std::string walk = testsupport::run_command(
      {"snmpbulkwalk", "-v2c", "-c", agent.community(), "-On", "-Cc", "-Cr25", "-t", "5", agent.address(), ".1"});
  std::istringstream in(walk);
  for (std::string line; std::getline(in, line);) {
    const std::size_t end = line.find(" = ");
    if (end != std::string::npos && !line.empty() && line[0] == '.') {
      add_oid(c, seen, std::string_view(line).substr(0, end), "snmpd walk");
    }
  }
  return c;
}

// Why net-snmp may refuse our name for `oid`, or nothing when it must read it.
std::optional<Refusal> expected_refusal(const mib::Store& store, const Arcs& oid) {
  const mib::Lookup known = store.lookup(oid);
  const mib::Node* row = known.node != nullptr ? store.row_of(*known.node) : nullptr;
  if (row == nullptr || known.index.empty()) return std::nullopt;
  const auto parts = mib::decode_index(store, *row, known.index);
  if (!parts) return std::nullopt;
  const auto& objects = store.index_objects(*row);
  static const std::regex hex("[0-9a-f]{2}(:[0-9a-f]{2})+");
  for (std::size_t i = 0; i < parts->size(); ++i) {
    const std::string& part = (*parts)[i];
    const mib::Node* object = objects[i];
    if (std::regex_match(part, hex)) return Refusal::hex_bytes;
    if (!part.empty() && (part[0] == '"' || part[0] == '\'') && object != nullptr && !object->sizes.empty()) {
      std::int64_t most = 0;
      for (const mib::Range& r : object->sizes) most = std::max(most, r.max);
      std::size_t length = 0;
      for (std::size_t k = 1; k + 1 < part.size(); ++k, ++length) {
        if (part[k] == '\\') ++k;
      }
      if (static_cast<std::int64_t>(length) > most) return Refusal::over_size;
    }
  }
  return std::nullopt;
}

// Whether `read` differs from `oid` only where net-snmp shows a byte that is no
// printable ASCII as '.'.
bool differs_by_dots(const Arcs& oid, const Arcs& read) {
  if (oid.size() != read.size() || oid == read) return false;
  for (std::size_t i = 0; i < oid.size(); ++i) {
    if (oid[i] == read[i]) continue;
    if (read[i] != '.' || (oid[i] >= 0x20 && oid[i] <= 0x7E)) return false;
  }
  return true;
}

std::string module_of(const std::string& name) {
  const std::size_t colons = name.find("::");
  return colons == std::string::npos ? std::string() : name.substr(0, colons);
}

TEST(NetSnmpNames, BothWaysOnRecordingsAndAWalkOfSnmpd) {
  const std::string erlang = testsupport::erlang_mibs_dir();
  ASSERT_FALSE(erlang.empty()) << "erlang-snmp's MIB texts are missing";
  const NetSnmp netsnmp{std::string(kNetSnmpMibs) + ":" + erlang};
  const std::set<std::string> known_modules = netsnmp_modules({kNetSnmpMibs, erlang});
  ASSERT_TRUE(known_modules.count("SNMP-VIEW-BASED-ACM-MIB") && known_modules.count("NET-SNMP-AGENT-MIB"));

  // A fixed engine ID: snmpd's random one sometimes holds a backslash, which
  // net-snmp prints unescaped inside a quoted index (a name it cannot read back
  // as the same OID either), so the corpus would change from run to run.
  testsupport::SnmpdOptions options;
  options.extra_config = {"engineID browser-names-test"};
  testsupport::SnmpdAgent agent(options);
  const Corpus corpus = gather(agent);
  ASSERT_GT(corpus.oids.size(), 50000u);
  const auto store = mib::builtin();

  // ---- ours, read by net-snmp ----
  std::vector<std::string> ours;
  std::vector<std::size_t> which;
  std::map<std::pair<std::string, Refusal>, std::size_t> refusal_samples;  // one per column and reason
  std::size_t compared = 0, refused_by_reason[2] = {0, 0};
  for (std::size_t i = 0; i < corpus.oids.size(); ++i) {
    const std::string name = store->format(corpus.oids[i]);
    if (known_modules.count(module_of(name)) == 0) continue;
    ++compared;
    if (const auto why = expected_refusal(*store, corpus.oids[i])) {
      ++refused_by_reason[static_cast<int>(*why)];
      refusal_samples.try_emplace({name.substr(0, name.find_first_of(".")), *why}, i);
      continue;
    }
    ours.push_back(name);
    which.push_back(i);
  }
  const std::vector<std::string> read = netsnmp.translate(ours, "-On");
  std::size_t wrong = 0;
  for (std::size_t k = 0; k < ours.size(); ++k) {
    const std::string expected = "." + mib::dotted(corpus.oids[which[k]]);
    if (read[k] != expected && ++wrong <= 20) {
      ADD_FAILURE() << ours[k] << " (from " << corpus.sources[which[k]] << ") is read by net-snmp as "
                    << (read[k].empty() ? "nothing (refused)" : read[k]) << ", not " << expected;
    }
  }
  EXPECT_EQ(wrong, 0u) << "of " << ours.size() << " names net-snmp should read";
  // The refused ones: net-snmp refuses them (one name of each column is asked),
  // never reads them as another OID.
  std::vector<std::string> samples;
  for (const auto& [key, i] : refusal_samples) samples.push_back(store->format(corpus.oids[i]));
  for (const std::string& name : samples) {
    EXPECT_EQ(netsnmp.translate({name}, "-On")[0], "") << name << ": net-snmp was expected to refuse it";
  }
  EXPECT_GT(compared, 40000u);
  RecordProperty("compared", static_cast<int>(compared));
  std::cout << "ours read by net-snmp: " << compared << " names of modules net-snmp knows, " << ours.size()
            << " exact, " << refused_by_reason[0] << " refused for hex bytes, " << refused_by_reason[1]
            << " refused for a string longer than its SIZE\n";

  // ---- net-snmp's, read by ours ----
  std::vector<std::string> numeric;
  for (const Arcs& oid : corpus.oids) numeric.push_back("." + mib::dotted(oid));
  for (const char* format : {"-OS", "-Os", "-Ob", "-OX"}) {
    SCOPED_TRACE(format);
    const std::vector<std::string> names = netsnmp.translate(numeric, format);
    std::size_t dots = 0, bad = 0;
    for (std::size_t i = 0; i < names.size(); ++i) {
      ASSERT_FALSE(names[i].empty()) << "net-snmp printed no name for " << numeric[i];
      const auto back = store->resolve(names[i]);
      if (back && *back == corpus.oids[i]) continue;
      if (back && differs_by_dots(corpus.oids[i], *back)) {
        ++dots;
        continue;
      }
      if (++bad <= 20) {
        ADD_FAILURE() << names[i] << " (net-snmp's name of " << numeric[i] << ", from " << corpus.sources[i]
                      << ") is read by ours as " << (back ? mib::dotted(*back) : "nothing");
      }
    }
    EXPECT_EQ(bad, 0u);
    std::cout << "net-snmp " << format << " read by ours: " << names.size() << " names, " << dots
              << " with bytes net-snmp shows as dots\n";
  }
}

}  // namespace
