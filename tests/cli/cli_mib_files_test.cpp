// snmp-browser-cli and the MIB files it is given: files and folders that are no
// MIB source end the program, texts that crash the parser cost only
// themselves, names of modules that did not load say why, the built-in names
// need no file while --names lines wait for the files', and the reader's work
// folders do not outlive it.
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "agents.h"
#include "cli_process.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;
using clitest::CliResult;
using clitest::lines_of;
using clitest::run_cli;

const std::string data = BROWSER_SOURCE_DIR "/tests/mib/data";
// No default MIB folder: each run reads what the test names, no more.
const std::string no_defaults = "MIBDIRS=/nonexistent/mibs";

using testsupport::TempDir;

TEST(CliMibFiles, ANamedFileOrFolderThatIsNoMibSourceEndsWithStatus2) {
  const struct {
    std::vector<std::string> args;
    std::string line;
  } cases[] = {
      {{"--mib-dir", data + "/no-such-dir"}, "MIB: " + data + "/no-such-dir: no such folder"},
      {{"--mib-dir", data + "/vendor/BRELLIX-TEST-MIB.txt"}, "MIB: " + data + "/vendor/BRELLIX-TEST-MIB.txt: not a folder"},
      {{"--mib-file", data + "/no-such-file.txt"}, "MIB: " + data + "/no-such-file.txt: no such file"},
      {{"--mib-file", BROWSER_SOURCE_DIR "/README.md"}, "MIB: " BROWSER_SOURCE_DIR "/README.md: holds no MIB module"},
      {{"--mib-file", data + "/vendor"}, "MIB: " + data + "/vendor: not a MIB file: a folder"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    for (const char* text : {"sysName.0", "1.3.6.1.2.1.1.5.0"}) {
      std::vector<std::string> args = c.args;
      args.insert(args.end(), {"--translate", text});
      const CliResult result = run_cli(args, {no_defaults});
      EXPECT_EQ(result.status, 2);
      EXPECT_EQ(result.out, "");
      EXPECT_EQ(result.err, c.line + "\n");
    }
  }
  // Nothing is sent either.
  testsupport::SilentPeer device;
  const CliResult get = run_cli(
      {"--port", std::to_string(device.port()), "--mib-dir", data + "/no-such-dir", "127.0.0.1", "1.3.6.1.2.1.1.5.0"},
      {no_defaults, "SNMP_COMMUNITY=public"});
  EXPECT_EQ(get.status, 2);
  EXPECT_FALSE(device.wait_datagrams(1, std::chrono::milliseconds(200))) << "a request reached the device";
}

// What a folder holds besides MIB files is reported as the README says, also
// a link that leads out of it to a device, and a loop of links.
TEST(CliMibFiles, DevicesFifosAndLinkLoopsInAFolderAreReported) {
  TempDir dir;
  fs::copy_file(data + "/vendor/BRELLIX-TEST-MIB.txt", dir / "BRELLIX-TEST-MIB.txt");
  fs::create_symlink("/dev/zero", dir / "zero");
  fs::create_symlink("loop-b", dir / "loop-a");
  fs::create_symlink("loop-a", dir / "loop-b");
  ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
  const CliResult r = run_cli({"--mib-dir", dir.path(), "--translate", "brellixName.0"}, {no_defaults});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "MIB: " + (dir / "loop-a") + ": cannot read: Too many levels of symbolic links\n" +
                       "MIB: " + (dir / "loop-b") + ": cannot read: Too many levels of symbolic links\n" +
                       "MIB: " + (dir / "pipe") + ": not a MIB file: a FIFO\n" +
                       "MIB: " + (dir / "zero") + ": not a MIB file: a character device\n");
}

TEST(CliMibFiles, TextsThatCrashTheParserCostOnlyThemselves) {
  const std::string crashers = data + "/crashers";
  std::vector<std::vector<std::string>> runs = {{"--mib-dir", crashers}};
  for (const auto& entry : fs::directory_iterator(crashers)) runs.push_back({"--mib-file", entry.path().string()});
  for (std::vector<std::string> args : runs) {
    SCOPED_TRACE(args.back());
    const std::string named = args.back();
    args.insert(args.end(), {"--mib-file", data + "/vendor/BRELLIX-TEST-MIB.txt", "--translate", "brellixName.0"});
    const CliResult result = run_cli(args, {no_defaults});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "1.3.6.1.4.1.99999.1.1.0\n");
    EXPECT_NE(result.err.find("MIB: " + named), std::string::npos) << result.err;
  }
  const CliResult crash = run_cli({"--mib-file", crashers + "/tc-cut-off.txt", "--translate", "sysName.0"}, {no_defaults});
  EXPECT_EQ(crash.status, 0);
  EXPECT_EQ(crash.out, "1.3.6.1.2.1.1.5.0\n");
  EXPECT_EQ(crash.err, "MIB: " + crashers + "/tc-cut-off.txt: MIB parser failed (crash)\n");
}

TEST(CliMibFiles, ANameOfAModuleThatDidNotLoadSaysWhy) {
  const std::string broken = data + "/bad/BROKEN-MIB.txt";
  const CliResult result = run_cli({"--mib-file", broken, "--translate", "BROKEN-MIB::brokenFirst.0"}, {no_defaults});
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.out, "");
  EXPECT_NE(result.err.find("snmp-browser-cli: unknown OID or object name: BROKEN-MIB::brokenFirst.0; BROKEN-MIB could "
                            "not be read: " +
                            broken + ":28: syntax error"),
            std::string::npos)
      << result.err;
}

TEST(CliMibFiles, AnObjectWithoutAPlaceIsUnknownAndNothingIsSentForIt) {
  const CliResult translate = run_cli({"--mib-dir", data + "/orphan", "--translate", "ORPHAN-MIB::orphanTable"},
                                      {no_defaults});
  EXPECT_EQ(translate.status, 2);
  EXPECT_EQ(translate.out, "");
  EXPECT_NE(translate.err.find("ORPHAN-MIB::orphanMib and the 4 objects below it left out"), std::string::npos)
      << translate.err;

  testsupport::SilentPeer device;
  const CliResult get = run_cli(
      {"--port", std::to_string(device.port()), "--mib-dir", data + "/orphan", "127.0.0.1", "ORPHAN-MIB::orphanValue.1"},
      {no_defaults, "SNMP_COMMUNITY=public"});
  EXPECT_EQ(get.status, 2);
  EXPECT_FALSE(device.wait_datagrams(1, std::chrono::milliseconds(200))) << "a request reached the device";
}

TEST(CliMibFiles, TheBuiltInNamesDoNotWaitForTheFiles) {
  // A default folder with a module, and a reader that never answers: a run
  // that waited for the files would wait for the reader's time limit.
  TempDir home;
  fs::create_directories(home / ".snmp/mibs");
  fs::copy_file(data + "/vendor/BRELLIX-TEST-MIB.txt", home / ".snmp/mibs/BRELLIX-TEST-MIB.txt");
  {
    std::ofstream script(home / "reader.sh");
    script << "#!/bin/sh\nexec sleep 60\n";
  }
  fs::permissions(home / "reader.sh", fs::perms::owner_all);
  const std::vector<std::string> env{"HOME=" + home.path(), "SNMP_BROWSER_MIB_READER=" + home / "reader.sh"};
  for (const auto& [text, answer] : std::vector<std::pair<std::string, std::string>>{
           {"sysName.0", "1.3.6.1.2.1.1.5.0"},
           {"SNMPv2-MIB::sysName.0", "1.3.6.1.2.1.1.5.0"},
           {"1.3.6.1.2.1.2.2.1.8.3", "IF-MIB::ifOperStatus.3"}}) {
    SCOPED_TRACE(text);
    const CliResult result = run_cli({"--translate", text}, env, std::chrono::seconds(15));
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, answer + "\n");
  }
}

// A typed OID the built-in names answer starts the run at once; the --names
// lines wait for the files' names and show the values as those modules
// describe them (a device of the test's own: a snapshot served on 127.0.0.1).
TEST(CliMibFiles, NamesLinesTakeTheFilesNamesReadWhileTheRunStarts) {
  TempDir home;
  fs::create_directories(home / ".snmp/mibs");
  fs::copy_file(data + "/vendor/BRELLIX-TEST-MIB.txt", home / ".snmp/mibs/BRELLIX-TEST-MIB.txt");
  std::ofstream(home / "device.snmprec") << "1.3.6.1.4.1.99999.1.1.0|4|probe-7\n"
                                            "1.3.6.1.4.1.99999.1.2.1.5.0.26.43.60.77.94.7|2|1\n";
  const CliResult result = run_cli({"--snapshot", home / "device.snmprec", "--names", "1.3.6.1.4.1"},
                                   {"HOME=" + home.path(), "XDG_CACHE_HOME=" + home / "cache"});
  EXPECT_EQ(result.status, 0) << result.err;
  const std::vector<std::string> lines = lines_of(result.out);
  ASSERT_GE(lines.size(), 4u) << result.out;
  EXPECT_EQ(lines[2], "Oid = BRELLIX-TEST-MIB::brellixName.0  Value = probe-7");
  EXPECT_EQ(lines[3], "Oid = BRELLIX-TEST-MIB::brellixSensorEnabled.00:1a:2b:3c:4d:5e.7  Value = true(1)");
}

TEST(CliMibFiles, WorkFoldersOfAnEarlierCrashAreRemovedAtTheNextStart) {
  TempDir tmp;
  // A process that is gone, one that lives (this one), and an earlier version's
  // folder (no process named) from two hours ago.
  const pid_t gone = ::fork();
  if (gone == 0) _exit(0);
  ASSERT_GT(gone, 0);
  ::waitpid(gone, nullptr, 0);
  const std::string stale = tmp / ("snmp-browser-mib-" + std::to_string(gone) + "-Ab12Cd");
  const std::string living = tmp / ("snmp-browser-mib-" + std::to_string(::getpid()) + "-Ef34Gh");
  const std::string old = tmp / "snmp-browser-mib-Ij56Kl";
  for (const std::string& d : {stale, living, old}) {
    fs::create_directories(d + "/builtin");
    std::ofstream(d + "/builtin/SNMPv2-SMI") << "SNMPv2-SMI DEFINITIONS ::= BEGIN END\n";
  }
  fs::last_write_time(old, fs::file_time_type::clock::now() - std::chrono::hours(2));

  for (const std::string& file : {data + "/vendor/BRELLIX-TEST-MIB.txt", data + "/crashers/tc-cut-off.txt"}) {
    const CliResult result = run_cli({"--mib-file", file, "--translate", "sysName.0"}, {no_defaults, "TMPDIR=" + tmp.path()});
    EXPECT_EQ(result.status, 0) << result.err;
  }
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(tmp.path())) left.push_back(e.path().string());
  EXPECT_EQ(left, std::vector<std::string>{living});
}

}  // namespace
