// snmp-browser-cli's snapshots against real peers: a walk of snmpd saved with
// --save-snmprec and served again by snmpsimd (v2c, and v3 through snmpsim's
// own user), a file from snmpwalk -On opened with --snapshot, and --compare of
// two walks before and after a Set.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "agents.h"
#include "cli_process.h"
#include "mib/store.h"
#include "mib/load.h"

namespace {

namespace fs = std::filesystem;
using clitest::CliResult;
using clitest::lines_of;
using clitest::run_cli;

// The binding lines of a run's output ("Oid = ...  Value = ..." and the rest
// of a value that spans lines), without the header, community and totals.
std::vector<std::string> binding_lines(const std::string& out) {
  std::vector<std::string> kept;
  for (const std::string& line : lines_of(out)) {
    // rfind with position 0 can match only at the start of the line, so each test here is a prefix
    // test. The securityName line of an SNMPv3 run is not in the list and comes through as a
    // binding; a caller comparing a v3 run has to drop it.
    if (line.rfind("SNMP++ ", 0) == 0 || line.rfind(" Community=", 0) == 0 || line.rfind("Community=", 0) == 0 ||
        line.rfind("Total # of ", 0) == 0 || line == "End of MIB Reached") {
      continue;
    }
    kept.push_back(line);
  }
  return kept;
}

// A directory of the test's own that disappears with everything in it when the object goes out of
// scope. Declare it before whatever works inside it: locals are destroyed in reverse order, so a
// Snmpsim declared later is stopped before its data is removed.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "cli-snapshot-XXXXXX").string();
    // mkdtemp replaces the six X in place, so it needs the writable buffer of a non-const string.
    // The directory it makes is open to its owner alone, which is why the permissions are widened
    // afterwards.
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
    // snmpsimd reads its data as nobody.
    fs::permissions(path_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec);
  }
  ~TempDir() { fs::remove_all(path_); }
  std::string file(const std::string& name) const { return (fs::path(path_) / name).string(); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// snmpsimd on 127.0.0.1 serving DIR (a recording's file name is its v2c
// community and its SNMPv3 context), with snmpsim's default SNMPv3 user
// "simulator" (MD5 "auctoritas", DES "privatus").
class Snmpsim {
 public:
  // Starts the simulator and returns only when it has answered a request; otherwise it throws with
  // the simulator's log in the message. The probe asks as community public, so a recording of that
  // name has to be in data_dir before the object is made.
  explicit Snmpsim(const std::string& data_dir) {
    port_ = testsupport::free_udp_port();
    cache_ = data_dir + "/cache";
    fs::create_directories(cache_);
    // The cache directory is created by the test's user but used by a daemon told to run as
    // nobody, so it must be writable by others.
    fs::permissions(cache_, fs::perms::all);
    const std::string log = data_dir + "/snmpsim.log";
    pid_ = ::fork();
    if (pid_ == 0) {
      ::setpgid(0, 0);
      // The child opens the log and puts it on both standard output and standard error before
      // exec, so whatever the simulator prints at start-up can be quoted if it never answers.
      const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (fd >= 0) {
        ::dup2(fd, 1);
        ::dup2(fd, 2);
      }
      // These strings are named locals because execl takes bare pointers into them; a temporary
      // would be gone before the call.
      const std::string data = "--data-dir=" + data_dir;
      const std::string endpoint = "--agent-udpv4-endpoint=127.0.0.1:" + std::to_string(port_);
      const std::string cache = "--cache-dir=" + cache_;
      ::execl("/usr/bin/python3", "python3", "/usr/bin/snmpsimd", data.c_str(), endpoint.c_str(), cache.c_str(),
              "--process-user=nobody", "--process-group=nogroup", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    // Ready once it answers.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Each probe is one request without retries and with a timeout of half a second. A status of 0
    // from snmpget ends the wait at once, and a simulator that stays silent is given up after 30
    // seconds.
    while (std::chrono::steady_clock::now() < deadline) {
      int status = 1;
      testsupport::run_command({"snmpget", "-v2c", "-c", "public", "-r", "0", "-t", "0.5", "-On",
                                "127.0.0.1:" + std::to_string(port_), "1.3.6.1.2.1.1.1.0"},
                               &status);
      if (status == 0) return;
    }
    std::ifstream in(log);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The destructor does not run for an object whose constructor throws, so the child has to be
    // stopped here or it would outlive the test.
    stop();
    throw std::runtime_error("snmpsimd did not answer: " + text);
  }
  ~Snmpsim() { stop(); }
  int port() const { return port_; }

 private:
  void stop() {
    // Covers a second call and a failed fork, both of which leave -1. A pid of 0 must not get past
    // this either: kill would then signal the test's own process group.
    if (pid_ <= 0) return;
    ::kill(-pid_, SIGTERM);
    int status = 0;
    // Polls for up to 50 times 100 ms, five seconds, for the child to end after SIGTERM. The
    // SIGKILL that follows goes to the whole process group, so helpers the simulator left there
    // end too. If the loop has already reaped the child, the last waitpid just fails and changes
    // nothing.
    for (int i = 0; i < 50 && ::waitpid(pid_, &status, WNOHANG) == 0; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ::kill(-pid_, SIGKILL);
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
  }
  int port_ = 0;
  pid_t pid_ = -1;
  std::string cache_;
};

std::vector<std::string> v2c_env(const std::string& community) { return {"SNMP_COMMUNITY=" + community}; }

// One agent serves all tests of this fixture, so they may only read from it. The comparison test
// further down changes a value and therefore starts an agent of its own.
class CliSnapshot : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    testsupport::SnmpdOptions options;
    options.limited_view = true;  // the system group and the interfaces
    agent_ = new testsupport::SnmpdAgent(options);
  }
  static void TearDownTestSuite() {
    delete agent_;
    agent_ = nullptr;
  }
  // Extra options go between the port and the address. No OID follows the address and no request
  // is named, so the run is a walk from the default starting point.
  static std::vector<std::string> walk_args(const std::vector<std::string>& more = {}) {
    std::vector<std::string> args = {"--port", std::to_string(agent_->port())};
    args.insert(args.end(), more.begin(), more.end());
    args.push_back("127.0.0.1");
    return args;
  }
  static testsupport::SnmpdAgent* agent_;
};
testsupport::SnmpdAgent* CliSnapshot::agent_ = nullptr;

// The live walk's own output is the reference, not a second walk of the agent: the recording holds
// the values of that one moment, so even sysUpTime has to match when the simulator plays it back.
TEST_F(CliSnapshot, SavedWalkServedBySnmpsimGivesTheSameLines) {
  TempDir dir;
  fs::create_directories(dir.file("data"));
  fs::permissions(dir.file("data"), fs::perms::all);
  // The file name is part of the test. It makes the simulator answer to community public, which
  // the v2c walk and the readiness probe use, and to the SNMPv3 context public.
  const std::string saved = dir.file("data/public.snmprec");
  const CliResult first = run_cli(walk_args({"--save-snmprec", saved}), v2c_env("public"));
  ASSERT_EQ(first.status, 0) << first.err;
  ASSERT_TRUE(fs::exists(saved));
  fs::permissions(saved, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                             fs::perms::others_read);
  const std::vector<std::string> expected = binding_lines(first.out);
  // Without a minimum, two runs that both printed next to nothing would compare equal and the test
  // would pass.
  ASSERT_GT(expected.size(), 20u);

  Snmpsim sim(dir.file("data"));
  const std::vector<std::string> port = {"--port", std::to_string(sim.port())};
  const CliResult v2c = run_cli({"--port", std::to_string(sim.port()), "127.0.0.1"}, v2c_env("public"));
  ASSERT_EQ(v2c.status, 0) << v2c.err;
  EXPECT_EQ(binding_lines(v2c.out), expected);

  const CliResult v3 = run_cli({"--port", std::to_string(sim.port()), "--snmp-version", "v3", "--user", "simulator",
                                "--auth-protocol", "MD5", "--priv-protocol", "DES", "--context", "public",
                                "127.0.0.1"},
                               {"SNMP_AUTH_PASSWORD=auctoritas", "SNMP_PRIV_PASSWORD=privatus"});
  ASSERT_EQ(v3.status, 0) << v3.err;
  std::vector<std::string> v3_lines = binding_lines(v3.out);
  // The v3 walk's own security line is not a binding.
  std::erase_if(v3_lines, [](const std::string& l) { return l.rfind("securityName=", 0) == 0; });
  EXPECT_EQ(v3_lines, expected);

  // No secret in the file: the community is nowhere in it.
  std::ifstream in(saved);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // This holds only as long as no value the agent serves contains the word public.
  EXPECT_EQ(text.find("public"), std::string::npos);
}

TEST_F(CliSnapshot, RedactReplacesNamesPlacesPeople) {
  TempDir dir;
  const std::string saved = dir.file("redacted.snmprec");
  const CliResult r = run_cli(walk_args({"--save-snmprec", saved, "--redact"}), v2c_env("public"));
  ASSERT_EQ(r.status, 0) << r.err;
  // The lines still print as they came.
  EXPECT_NE(r.out.find(testsupport::SnmpdAgent::kSysContact), std::string::npos);
  std::ifstream in(saved);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A record is OID, type tag and value, with tag 4 for OCTET STRING. Redaction keeps the first
  // two and replaces the value; the newline in the pattern makes sure that nothing of the old
  // value follows.
  EXPECT_NE(text.find("1.3.6.1.2.1.1.4.0|4|redacted\n"), std::string::npos);
  EXPECT_NE(text.find("1.3.6.1.2.1.1.5.0|4|redacted\n"), std::string::npos);
  EXPECT_NE(text.find("1.3.6.1.2.1.1.6.0|4|redacted\n"), std::string::npos);
  EXPECT_EQ(text.find(testsupport::SnmpdAgent::kSysContact), std::string::npos);
  EXPECT_EQ(text.find(testsupport::SnmpdAgent::kSysLocation), std::string::npos);
  EXPECT_EQ(text.find(testsupport::SnmpdAgent::kSysName), std::string::npos);
}

// The objects whose values move by themselves between two walks.
bool moves(const std::string& line) {
  // The space at the end closes the OID, so a longer one that merely begins with these numbers
  // does not match.
  static const std::vector<std::string> kMoving = {"Oid = 1.3.6.1.2.1.1.3.0 "};
  if (line.rfind(kMoving[0], 0) == 0) return true;
  // Columns 9 to 20 of ifTable run from ifLastChange to ifOutErrors. The dot after the number
  // keeps one column from matching another that starts with the same digits. The prefixes are
  // numeric, so lines printed with --names are not recognised.
  for (int column = 9; column <= 20; ++column) {
    if (line.rfind("Oid = 1.3.6.1.2.1.2.2.1." + std::to_string(column) + ".", 0) == 0) return true;
  }
  return false;
}

TEST_F(CliSnapshot, SnmpwalkOutputServedGivesTheLiveLines) {
  TempDir dir;
  // Without MIB files snmpwalk prints every value by its type alone.
  const std::string walk = testsupport::run_command(
      {"snmpwalk", "-v2c", "-c", "public", "-On", "-m", "", "127.0.0.1:" + std::to_string(agent_->port()), ".1"});
  const std::string file = dir.file("walk.txt");
  // The temporary stream is closed at the end of this statement, so the text is on disk before the
  // next program opens the file.
  std::ofstream(file) << walk;
  const CliResult live = run_cli(walk_args(), v2c_env("public"));
  ASSERT_EQ(live.status, 0) << live.err;

  for (const char* request : {"Walk", "GetBulk", "GetNext", "Get"}) {
    SCOPED_TRACE(request);
    // Get needs an instance, here sysDescr.0, while the other requests start from the system group
    // above it.
    const std::string oid = std::string(request) == "Get" ? "1.3.6.1.2.1.1.1.0" : "1.3.6.1.2.1.1";
    const CliResult served = run_cli({"--snapshot", file, "--request", request, oid});
    const CliResult device = run_cli({"--port", std::to_string(agent_->port()), "--request", request, "127.0.0.1", oid},
                                     v2c_env("public"));
    ASSERT_EQ(served.status, 0) << served.err;
    ASSERT_EQ(device.status, 0) << device.err;
    std::vector<std::string> a = binding_lines(served.out);
    std::vector<std::string> b = binding_lines(device.out);
    // Both sides lose their moving lines entirely, so this loop does not check that those objects
    // are present. The full walk below does, by comparing their OIDs.
    std::erase_if(a, moves);
    std::erase_if(b, moves);
    EXPECT_EQ(a, b);
  }
  // The whole walk, object for object; values but those that move on their own.
  const CliResult served = run_cli({"--snapshot", file});
  ASSERT_EQ(served.status, 0) << served.err;
  EXPECT_EQ(lines_of(served.out)[0], "SNMP++ snmpWalk to 127.0.0.1 SNMPV2 Retries=1 Timeout=1000ms");
  std::vector<std::string> a = binding_lines(served.out);
  std::vector<std::string> b = binding_lines(live.out);
  // The loop below indexes b by the size of a, so unequal sizes have to end the test here.
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (moves(a[i])) {
      // Cuts both lines before the value: of "Oid = 1.3.6.1.2.1.1.3.0  Value = ..." only "Oid =
      // 1.3.6.1.2.1.1.3.0" is compared.
      EXPECT_EQ(a[i].substr(0, a[i].find("  Value")), b[i].substr(0, b[i].find("  Value")));
    } else {
      EXPECT_EQ(a[i], b[i]);
    }
  }
  // --table and --names on the file.
  const CliResult table = run_cli({"--snapshot", file, "--table", "IF-MIB::ifTable"});
  ASSERT_EQ(table.status, 0) << table.err;
  EXPECT_EQ(lines_of(table.out)[0].rfind("index  ifIndex  ifDescr", 0), 0u);
  const CliResult named = run_cli({"--snapshot", file, "--names", "--request", "Get", "sysDescr.0"});
  EXPECT_NE(named.out.find(std::string("Oid = SNMPv2-MIB::sysDescr.0  Value = ") +
                           testsupport::SnmpdAgent::kSysDescr),
            std::string::npos)
      << named.out;
}

TEST_F(CliSnapshot, BadSnapshotIsRefusedWithFileAndLine) {
  TempDir dir;
  const std::string file = dir.file("bad.snmprec");
  // The first record is good and the second has the unknown tag, so the 2 in the message shows
  // that lines are really counted, from 1.
  std::ofstream(file) << "1.3.6.1.2.1.1.1.0|4|fine\n1.3.6.1.2.1.1.2.0|99|what\n";
  const CliResult r = run_cli({"--snapshot", file});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "snmp-browser-cli: " + file + ":2: unknown tag \"99\"\n");
  EXPECT_EQ(r.out, "");
  const CliResult c = run_cli({"--compare", file, file});
  EXPECT_EQ(c.status, 2);
  EXPECT_EQ(c.err, "snmp-browser-cli: " + file + ":2: unknown tag \"99\"\n");
}

// Files that are not what they seem: a FIFO never hangs the reading, a
// byte-order mark is no error, /dev/full says what happened and stays the
// device, and a link to a file writes that file and stays a link.
TEST_F(CliSnapshot, FifosDevicesLinksAndByteOrderMarks) {
  TempDir dir;
  const std::string fifo = dir.file("walk.fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Nothing opens the FIFO for writing, so an ordinary open for reading would block for good;
  // hence the time passed to run_cli.
  const CliResult from_fifo = run_cli({"--snapshot", fifo}, {}, std::chrono::seconds(20));
  EXPECT_EQ(from_fifo.status, 2);
  EXPECT_EQ(from_fifo.err, "snmp-browser-cli: " + fifo + ": a FIFO, not a file\n");

  const std::string bom = dir.file("bom.snmprec");
  // The literal is split because a hex escape takes in every hex digit after it: joined up, the 1
  // that starts the OID would become part of the last escape.
  std::ofstream(bom) << "\xEF\xBB\xBF" "1.3.6.1.2.1.1.5.0|4|marked\n";
  const CliResult marked = run_cli({"--snapshot", bom, "1.3.6.1.2.1.1"});
  EXPECT_EQ(marked.status, 0) << marked.err;
  EXPECT_NE(marked.out.find("Value = marked"), std::string::npos) << marked.out;

  // /dev/full can be opened, but each write to it fails for lack of space, so this reaches the
  // error path of the writing itself.
  const CliResult full = run_cli(walk_args({"--save-snmprec", "/dev/full"}), v2c_env("public"));
  EXPECT_EQ(full.status, 1);
  EXPECT_NE(full.err.find("/dev/full: No space left on device"), std::string::npos) << full.err;
  struct stat st {};
  ASSERT_EQ(::stat("/dev/full", &st), 0);
  // A save that wrote a new file and renamed it over the path would leave a regular file where the
  // device was.
  EXPECT_TRUE(S_ISCHR(st.st_mode));

  const std::string target = dir.file("kept.snmprec");
  const std::string link = dir.file("link.snmprec");
  std::ofstream(target) << "old\n";
  fs::create_symlink(target, link);
  const CliResult through = run_cli(walk_args({"--save-snmprec", link}), v2c_env("public"));
  EXPECT_EQ(through.status, 0) << through.err;
  // Replacing the path instead of writing through it would turn the link into a regular file and
  // leave "old" in the target; this line and the check of the target's content rule out both.
  EXPECT_TRUE(fs::is_symlink(link));
  std::ifstream in(target);
  const std::string saved((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(saved.find("1.3.6.1.2.1.1.1.0|4|"), std::string::npos) << saved.substr(0, 200);
}

TEST(CliSnapshotCompare, TwoWalksDifferOnlyInWhatMovesUntilASet) {
  testsupport::SnmpdOptions options;
  options.limited_view = true;
  options.writable_system = true;
  options.extra_config = {"rwcommunity private 127.0.0.1 -V testview"};
  testsupport::SnmpdAgent agent(options);
  TempDir dir;
  const std::vector<std::string> port = {"--port", std::to_string(agent.port())};
  // The ASSERT inside returns from the lambda only, so after a failed walk the test records the
  // failure and carries on with the next step.
  auto walk_to = [&](const std::string& file) {
    const CliResult r = run_cli({"--port", std::to_string(agent.port()), "--save-snmprec", file, "127.0.0.1"},
                                v2c_env("public"));
    ASSERT_EQ(r.status, 0) << r.err;
  };
  walk_to(dir.file("a.snmprec"));
  // sysUpTime counts hundredths of a second, so 300 ms is about 30 ticks and --all-changes is sure
  // to have something to report.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // sysUpTime moves meanwhile
  walk_to(dir.file("b.snmprec"));

  CliResult r = run_cli({"--compare", dir.file("a.snmprec"), dir.file("b.snmprec")});
  // The exit status works as diff's does: 0 for no differences to report, 1 for some, and 2 when a
  // file cannot be read. The moving values have changed here too, but without --all-changes they
  // are left out.
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.out, "");

  r = run_cli({"--all-changes", "--compare", dir.file("a.snmprec"), dir.file("b.snmprec")});
  EXPECT_EQ(r.status, 1);
  const auto names = mib::builtin();
  ASSERT_FALSE(lines_of(r.out).empty());
  for (const std::string& line : lines_of(r.out)) {
    ASSERT_EQ(line.rfind("~ ", 0), 0u) << line;
    // Takes the name between the "~ " and the value. In "~ SNMPv2-MIB::sysContact.0  Value = ..."
    // the marker is found at 26, so 26 - 2 = 24 characters are taken from position 2.
    const auto oid = names->resolve(line.substr(2, line.find("  Value = ") - 2));
    ASSERT_TRUE(oid) << line;
    if (*oid == mib::Arcs{1, 3, 6, 1, 2, 1, 1, 3, 0}) continue;  // sysUpTime.0, whatever name it prints by
    const mib::Node* node = names->lookup(*oid).node;
    ASSERT_NE(node, nullptr) << line;
    EXPECT_TRUE(node->syntax == "Counter32" || node->syntax == "Counter64" || node->syntax == "TimeTicks") << line;
  }

  int status = -1;
  testsupport::run_command({"snmpset", "-v2c", "-c", "private", "127.0.0.1:" + std::to_string(agent.port()),
                            "1.3.6.1.2.1.1.4.0", "s", "changed@example.org"},
                           &status);
  ASSERT_EQ(status, 0);
  walk_to(dir.file("c.snmprec"));
  r = run_cli({"--compare", dir.file("a.snmprec"), dir.file("c.snmprec")});
  EXPECT_EQ(r.status, 1);
  // sysUpTime has moved as well since the first walk, so a single line shows both that the Set is
  // reported and that the moving values stay hidden.
  ASSERT_EQ(lines_of(r.out).size(), 1u) << r.out;
  EXPECT_EQ(lines_of(r.out)[0].rfind("~ SNMPv2-MIB::sysContact.0  Value = ", 0), 0u) << r.out;
  EXPECT_NE(r.out.find(" -> changed@example.org"), std::string::npos);
}

}  // namespace
