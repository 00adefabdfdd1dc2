/*
 * Checks how an argument list and an environment become a CommandLine: the action chosen, the
 * settings filled in, or the exact text of a usage error. Nearly every test goes through parse(),
 * which hands the arguments and a map of environment values to the parser, so no request is sent
 * and the real environment plays no part. Secrets come from that map or from files written for the
 * test. The accepted forms are checked field by field, the refused ones in tables of arguments and
 * messages. Two tests near the end compare the help text with the manual page and with the shell
 * completion, so a new option or exit status has to be added to each of them.
 */
#include "cli/command_line.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <chrono>
#include <map>
#include <set>
#include <sstream>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using cli::CommandLine;

// Holds the variables a test wants the parser to see. Variables such as SNMP_COMMUNITY that are
// set in the shell running the tests do not reach the parser through it.
struct Env {
  std::map<std::string, std::string> values;
  // The returned function keeps a pointer to this Env, so the Env must live as long as the lookup
  // is used.
  cli::EnvLookup lookup() const {
    return [this](const char* name) -> std::optional<std::string> {
      auto it = values.find(name);
      // A variable that is not set gives nullopt, which differs from one set to an empty string.
      if (it == values.end()) return std::nullopt;
      return it->second;
    };
  }
};

// The default Env is a temporary that lives until the end of the calling expression, long enough
// for the lookup used inside the call.
CommandLine parse(const std::vector<std::string>& args, const Env& env = {}) {
  return cli::parse_command_line(args, env.lookup());
}

// A file that exists as long as the object does. Keep it in a named variable until parse() has
// returned, since the destructor removes the file.
class TempFile {
 public:
  explicit TempFile(const std::string& content) {
    // The process id separates test programs that run at the same time; the counter separates the
    // files within one of them.
    path_ = std::filesystem::temp_directory_path() /
            ("cli-secret-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++));
    // Binary mode keeps "\r\n" as written. The unnamed stream is closed at the end of the
    // statement, so the content is in the file before a test parses.
    std::ofstream(path_, std::ios::binary) << content;
  }
  ~TempFile() { std::filesystem::remove(path_); }
  std::string path() const { return path_.string(); }

 private:
  static inline int counter_ = 0;
  std::filesystem::path path_;
};

// With an empty Env and no options, each field shows its default. Port and timeout are text in the
// settings, not numbers.
TEST(CommandLine, AddressAloneGivesTheWindowDefaults) {
  const CommandLine c = parse({"192.0.2.1"});
  ASSERT_EQ(c.action, CommandLine::Action::kRun) << c.error;
  const run::RequestSettings& s = c.settings;
  EXPECT_EQ(s.address, u"192.0.2.1");
  EXPECT_EQ(s.port, u"161");
  EXPECT_EQ(s.version, u"v2c");
  EXPECT_EQ(s.request_type, u"Walk");
  EXPECT_EQ(s.timeout, u"1");
  EXPECT_EQ(s.auth_protocol, u"MD5");
  EXPECT_EQ(s.priv_protocol, u"None");
  EXPECT_EQ(s.oid, u"");
  EXPECT_EQ(s.context, u"");
  EXPECT_EQ(s.auth_user, u"");
  // The secrets stay empty instead of raising an error: the parser does not insist on a community
  // or pass phrase.
  EXPECT_EQ(s.community, u"");
  EXPECT_EQ(s.auth_password, u"");
  EXPECT_EQ(s.priv_password, u"");
}

// Mixes "--name value" with "--name=value" in one call. The three secrets come from the
// environment, the rest from the arguments.
TEST(CommandLine, EveryOptionFillsItsField) {
  Env env{{{"SNMP_COMMUNITY", "pub"}, {"SNMP_AUTH_PASSWORD", "authpass1"}, {"SNMP_PRIV_PASSWORD", "privpass1"}}};
  const CommandLine c = parse({"--port", "1161", "--snmp-version=v3", "--request", "GetBulk", "--timeout=30",
                               "--context", "ctx", "--auth-protocol", "HMAC384SHA512", "--user", "operator",
                               "--priv-protocol", "IDEA", "10.0.0.1", "1.3.6.1.2.1.1"},
                              env);
  ASSERT_EQ(c.action, CommandLine::Action::kRun) << c.error;
  const run::RequestSettings& s = c.settings;
  EXPECT_EQ(s.address, u"10.0.0.1");
  // The first argument that is not an option is the address, the second the OID.
  EXPECT_EQ(s.oid, u"1.3.6.1.2.1.1");
  EXPECT_EQ(s.port, u"1161");
  EXPECT_EQ(s.version, u"v3");
  EXPECT_EQ(s.request_type, u"GetBulk");
  EXPECT_EQ(s.timeout, u"30");
  EXPECT_EQ(s.context, u"ctx");
  EXPECT_EQ(s.auth_protocol, u"HMAC384SHA512");
  EXPECT_EQ(s.auth_user, u"operator");
  EXPECT_EQ(s.priv_protocol, u"IDEA");
  EXPECT_EQ(s.community, u"pub");
  EXPECT_EQ(s.auth_password, u"authpass1");
  EXPECT_EQ(s.priv_password, u"privpass1");
}

// Only the names are judged here. No user or pass phrase is given and the version stays at its
// default, yet each call is accepted.
TEST(CommandLine, AcceptsEveryProtocolNameOfTheTables) {
  for (const char* name : {"MD5", "SHA1", "HMAC128SHA224", "HMAC192SHA256", "HMAC256SHA384", "HMAC384SHA512", "None"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(parse({"--auth-protocol", name, "10.0.0.1"}).action, CommandLine::Action::kRun);
  }
  for (const char* name : {"None", "DES", "3DES", "IDEA", "AES128", "AES192", "AES256", "AES192B", "AES256B"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(parse({"--priv-protocol", name, "10.0.0.1"}).action, CommandLine::Action::kRun);
  }
  // Other names of the AES protocols with the triple-DES key extension.
  EXPECT_EQ(parse({"--priv-protocol", "AES192C", "10.0.0.1"}).settings.priv_protocol, u"AES192");
  // The alias is replaced by the table's own name, so code that reads the settings meets one
  // spelling for each protocol.
  EXPECT_EQ(parse({"--priv-protocol=AES256C", "10.0.0.1"}).settings.priv_protocol, u"AES256");
  // Aliases are case sensitive, as the table names are.
  EXPECT_EQ(parse({"--priv-protocol", "aes192c", "10.0.0.1"}).action, CommandLine::Action::kUsageError);
}

// Covers the three tools' own options first, then the combinations that are refused.
TEST(CommandLine, SnmpV3ToolsTakeTheirOptionsAndTheNewPassPhrases) {
  // One new pass phrase comes from the environment and the other from a file, which shows that the
  // two sources can be mixed in one call.
  Env env;
  env.values["SNMP_NEW_AUTH_PASSWORD"] = "new-auth-pass";
  const TempFile priv("new-priv-pass\n");
  const CommandLine check = parse({"--check", "--try-protocols", "--user", "u", "10.0.0.1", "sysName.0"});
  ASSERT_EQ(check.action, CommandLine::Action::kV3Tool) << check.error;
  EXPECT_TRUE(check.v3_tools.check);
  EXPECT_TRUE(check.v3_tools.try_protocols);
  // The default without a tool is v2c. An explicit v2c together with a tool is refused in the
  // table below.
  EXPECT_EQ(check.settings.version, u"v3");  // implied
  EXPECT_EQ(check.settings.oid, u"sysName.0");
  const CommandLine change =
      parse({"--change-password", "--new-priv-password-file", priv.path(), "--user", "u", "10.0.0.1"}, env);
  ASSERT_EQ(change.action, CommandLine::Action::kV3Tool) << change.error;
  EXPECT_EQ(change.v3_tools.new_auth_password, "new-auth-pass");
  EXPECT_EQ(change.v3_tools.new_priv_password, "new-priv-pass");
  const CommandLine clone = parse({"--clone-user", "new", "--clone-from=tmpl", "--yes", "10.0.0.1"});
  ASSERT_EQ(clone.action, CommandLine::Action::kV3Tool) << clone.error;
  EXPECT_EQ(clone.v3_tools.clone_user, "new");
  EXPECT_EQ(clone.v3_tools.clone_from, "tmpl");
  EXPECT_TRUE(clone.v3_tools.yes);

  // Each row pairs arguments with the whole message, so rewording a message in the parser means
  // changing it here as well.
  const std::pair<std::vector<std::string>, std::string> refused[] = {
      {{"--try-protocols", "10.0.0.1"}, "--try-protocols, --clone-from, --yes and the new pass phrase files go with "
                                        "--check, --change-password, --clone-user or --delete-user"},
      {{"--check", "--delete-user", "x", "10.0.0.1"},
       "one of --check, --change-password, --clone-user and --delete-user at a time"},
      {{"--change-password", "--try-protocols", "10.0.0.1"}, "--try-protocols goes with --check"},
      {{"--check", "--table", "10.0.0.1", "ifTable"},
       "--table does not go with --check, --change-password, --clone-user or --delete-user"},
      {{"--check", "--send-trap", "coldStart", "10.0.0.1"},
       "--send-trap does not go with --check, --change-password, --clone-user or --delete-user"},
      {{"--check", "--snmp-version", "v2c", "10.0.0.1"}, "these SNMPv3 tools need --snmp-version v3"},
      {{"--check"}, "ADDRESS is missing"},
      {{"--delete-user", "x", "10.0.0.1", "sysName.0"}, "only --check takes an OID after ADDRESS"},
      {{"--check", "--yes", "10.0.0.1"}, "--yes goes with --clone-user or --delete-user"},
      {{"--clone-user"}, "--clone-user needs a value"},
  };
  // The rows are parsed with an empty environment, so no new pass phrase is present that could
  // change the outcome.
  for (const auto& [args, error] : refused) {
    SCOPED_TRACE(args.front());
    const CommandLine c = parse(args);
    EXPECT_EQ(c.action, CommandLine::Action::kUsageError);
    EXPECT_EQ(c.error, error);
  }
}

// Covers three endings: "\r\n" with a further line, which is ignored, a plain "\n", and no line
// end at all.
TEST(CommandLine, SecretFileGivesItsFirstLineWithoutLineEnd) {
  const TempFile crlf("s3cret-one\r\nsecond line\n");
  const TempFile lf("two\n");
  const TempFile bare("three");
  Env env{{{"SNMP_COMMUNITY", "from-env"}}};
  const CommandLine c = parse({"--community-file", crlf.path(), "--auth-password-file=" + lf.path(),
                               "--priv-password-file", bare.path(), "10.0.0.1"},
                              env);
  ASSERT_EQ(c.action, CommandLine::Action::kRun) << c.error;
  EXPECT_EQ(c.settings.community, u"s3cret-one");  // the file wins over the environment
  EXPECT_EQ(c.settings.auth_password, u"two");
  EXPECT_EQ(c.settings.priv_password, u"three");
}

// A secret handed over through a FIFO (as <(command) does) is read while its
// program writes it; a folder is refused, and a device without line ends
// gives a line too long for the field, never a read without end.
TEST(CommandLine, SecretFileFromAFifoOrADeviceNeverWaitsWithoutEnd) {
  // This name has no counter at its end, so it cannot clash with the name of a TempFile of the
  // same process.
  const std::string fifo = std::filesystem::temp_directory_path() / ("cli-secret-" + std::to_string(::getpid()));
  // Without the FIFO, the writer's ofstream would create an ordinary file and the test would no
  // longer show what it is for, hence the ASSERT.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // The writer comes a little after the reading began.
  std::thread writer([&fifo] {
    // The delay lets parse() reach the FIFO first. A reader that took "no writer yet" for an empty
    // file would return an empty secret here.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // Opening a FIFO for writing waits until it has a reader, so this thread ends only once
    // parse() has opened it.
    std::ofstream(fifo) << "piped-secret\n";
  });
  const CommandLine piped = parse({"--community-file", fifo, "10.0.0.1"});
  // The join comes before the ASSERT: a failed ASSERT leaves the function, and destroying a thread
  // that is still joinable ends the whole program.
  writer.join();
  std::filesystem::remove(fifo);
  ASSERT_EQ(piped.action, CommandLine::Action::kRun) << piped.error;
  EXPECT_EQ(piped.settings.community, u"piped-secret");
  EXPECT_EQ(parse({"--community-file", "/tmp", "10.0.0.1"}).error, "--community-file: cannot read /tmp");
  // The device delivers zero bytes without end. The reading has to stop at the length limit, which
  // makes this a usage error.
  EXPECT_EQ(parse({"--community-file", "/dev/zero", "10.0.0.1"}).action, CommandLine::Action::kUsageError);
}

// The limit is 79 units. Counting bytes would refuse text that fits, and counting characters would
// accept text that does not.
TEST(CommandLine, LengthIsCountedInUtf16UnitsUpToTheFieldLimit) {
  // 79 of these letters take 158 bytes in UTF-8 but 79 units in UTF-16, so they just fit.
  std::string accented;
  for (int i = 0; i < 79; ++i) accented += "\xC3\xA9";  // U+00E9, one unit each
  // 40 of these characters make 80 units, one too many, although there are only 40 characters.
  std::string astral;
  for (int i = 0; i < 40; ++i) astral += "\xF0\x9F\x98\x80";  // U+1F600, two units each
  EXPECT_EQ(parse({"--context", accented, "10.0.0.1"}).action, CommandLine::Action::kRun);
  EXPECT_EQ(parse({"--context", std::string(79, 'c'), "10.0.0.1"}).settings.context.size(), 79u);
  EXPECT_EQ(parse({"--context", std::string(80, 'c'), "10.0.0.1"}).action, CommandLine::Action::kUsageError);
  EXPECT_EQ(parse({"--user", astral, "10.0.0.1"}).action, CommandLine::Action::kUsageError);
  // substr(4) drops one four-byte character; the 39 that remain make 78 units.
  EXPECT_EQ(parse({"--user", astral.substr(4), "10.0.0.1"}).settings.auth_user.size(), 78u);
}

TEST(CommandLine, OidIsTakenWholeForValidationToJudge) {
  // The text starts with 17 characters and grows by 11 at a time, so the loop stops at 17 + 108 *
  // 11 = 1205, far above the 79 allowed for other fields.
  std::string oid = "1.3.6.1.4.1.99999";
  while (oid.size() < 1200) oid += ".4294967295";
  const CommandLine c = parse({"--request", "Get", "10.0.0.1", oid});
  ASSERT_EQ(c.action, CommandLine::Action::kRun) << c.error;
  // The OID is plain ASCII, so its count of UTF-16 units equals its count of bytes. A shortened
  // OID would show here.
  EXPECT_EQ(c.settings.oid.size(), oid.size());
  // Not an OID, and over the limit of the other fields: still taken, so that
  // validation refuses it with its own warning (exit status 2).
  EXPECT_EQ(parse({"10.0.0.1", std::string(80, 'x')}).settings.oid, std::u16string(80, u'x'));
  // The byte C3 announces a second byte that "(" cannot be. Such text has no UTF-16 form to store,
  // so the parser refuses it and does not leave it to validation.
  EXPECT_EQ(parse({"10.0.0.1", "\xC3("}).action, CommandLine::Action::kUsageError);  // not UTF-8
}

// A user who asks for help gets it even when the rest of the line is wrong, wherever --help stands
// before a "--".
TEST(CommandLine, HelpWinsOverEverythingElse) {
  EXPECT_EQ(parse({"--help"}).action, CommandLine::Action::kHelp);
  // The unknown option comes first and would be an error on its own.
  EXPECT_EQ(parse({"--bogus", "-h"}).action, CommandLine::Action::kHelp);
  EXPECT_EQ(parse({"--", "--help"}).action, CommandLine::Action::kRun);  // an address after "--"
  EXPECT_EQ(parse({"--version", "--help"}).action, CommandLine::Action::kHelp);
}

// The same rule one step lower: --version hides the other errors but gives way to --help, as the
// previous test shows.
TEST(CommandLine, VersionWinsOverAnythingButHelp) {
  EXPECT_EQ(parse({"--version"}).action, CommandLine::Action::kVersion);
  // Both the unknown option and port 0 would be refused without --version.
  EXPECT_EQ(parse({"--bogus", "--port", "0", "--version"}).action, CommandLine::Action::kVersion);
  EXPECT_EQ(parse({"10.0.0.1", "--", "--version"}).action, CommandLine::Action::kRun);  // the OID after "--"
}

// The flags may stand before, between or after the other arguments.
TEST(CommandLine, TableAndCsvAreFlags) {
  const struct {
    std::vector<std::string> args;
    bool table;
    bool csv;
  } cases[] = {
      {{"10.0.0.1", "ifTable"}, false, false},
      {{"--table", "10.0.0.1", "ifTable"}, true, false},
      {{"10.0.0.1", "--table", "--csv", "ifTable"}, true, true},
      {{"--csv", "--request", "Walk", "--table", "10.0.0.1", "ifTable"}, true, true},
  };
  for (const auto& c : cases) {
    const CommandLine result = parse(c.args);
    ASSERT_EQ(result.action, CommandLine::Action::kRun) << result.error;
    EXPECT_EQ(result.table, c.table);
    EXPECT_EQ(result.csv, c.csv);
    EXPECT_EQ(result.settings.oid, u"ifTable");
    // Guards against --table or --csv taking the next argument as its value, which would move the
    // address and the OID by one place.
    EXPECT_EQ(result.settings.address, u"10.0.0.1");
  }
}

TEST(CommandLine, SubtreeIsAFlagOfTheWalk) {
  EXPECT_FALSE(parse({"10.0.0.1", "ifTable"}).subtree);
  // One row leaves the request at its default and the other names Walk, with the flag between the
  // address and the OID. Both have to give the same result.
  for (const auto& args : {std::vector<std::string>{"--subtree", "10.0.0.1", "ifTable"},
                           std::vector<std::string>{"10.0.0.1", "--request", "Walk", "--subtree", "ifTable"}}) {
    const CommandLine result = parse(args);
    ASSERT_EQ(result.action, CommandLine::Action::kRun) << result.error;
    EXPECT_TRUE(result.subtree);
  }
}

// Each row must be refused with some message; the exact texts of several of them are checked in
// other tests. The valid address in most rows leaves the option under test as the reason for the
// refusal.
TEST(CommandLine, RefusesWhatTheWindowCouldNotHold) {
  // 80 characters, one more than a field holds. The same text serves as the secret that must not
  // appear in a message.
  const std::string long_secret(80, 'k');
  // The line end is not part of the secret, so the file is refused for its 80 characters and not
  // for an 81st.
  const TempFile long_file(long_secret + "\n");
  const struct {
    std::vector<std::string> args;
    Env env;
  } cases[] = {
      {{}, {}},
      {{"10.0.0.1", "1.3", "extra"}, {}},
      {{"--bogus", "10.0.0.1"}, {}},
      {{"--community", "public", "10.0.0.1"}, {}},  // secrets never on the command line
      {{"-c" + long_secret, "10.0.0.1"}, {}},       // another tool's style; the value is not echoed
      {{"--community=" + long_secret, "10.0.0.1"}, {}},
      {{"10.0.0.1", "--port"}, {}},
      {{"--port", "0", "10.0.0.1"}, {}},
      {{"--port", "65536", "10.0.0.1"}, {}},
      {{"--port", "16x", "10.0.0.1"}, {}},
      {{"--port", "", "10.0.0.1"}, {}},
      {{"--timeout", "0", "10.0.0.1"}, {}},
      {{"--timeout", "201", "10.0.0.1"}, {}},
      {{"--timeout", "-1", "10.0.0.1"}, {}},
      {{"--snmp-version", "V2C", "10.0.0.1"}, {}},
      {{"--snmp-version", "v4", "10.0.0.1"}, {}},
      {{"--request", "walk", "10.0.0.1"}, {}},
      {{"--request", "Set", "10.0.0.1"}, {}},
      {{"--auth-protocol", "sha1", "10.0.0.1"}, {}},
      {{"--auth-protocol", "SHA", "10.0.0.1"}, {}},
      {{"--auth-protocol", "", "10.0.0.1"}, {}},
      {{"--priv-protocol", "AES", "10.0.0.1"}, {}},
      {{"--priv-protocol", "des", "10.0.0.1"}, {}},
      {{"--context", std::string(80, 'c'), "10.0.0.1"}, {}},  // ADDRESS is taken whole, for its validation
      {{"--context", "\xC3(", "10.0.0.1"}, {}},  // not UTF-8
      {{"--community-file", "/nonexistent/community", "10.0.0.1"}, {}},
      {{"10.0.0.1"}, Env{{{"SNMP_AUTH_PASSWORD", long_secret}}}},
      {{"--priv-password-file", long_file.path(), "10.0.0.1"}, {}},
      {{"--auth-password-file", "/dev/zero", "10.0.0.1"}, {}},  // no line end, ever
      {{"--csv", "10.0.0.1", "1.3.6"}, {}},                       // --csv only with --table
      {{"--table", "10.0.0.1"}, {}},                              // a table needs its OID
      {{"--table", "--request", "Get", "10.0.0.1", "1.3.6"}, {}},  // a table is walked
      {{"--subtree", "--request", "Get", "10.0.0.1", "1.3.6"}, {}},  // only a Walk has a subtree to end at
  };
  for (const auto& c : cases) {
    std::string joined;
    // The brackets make an empty argument visible in the trace, as in the rows that give --port or
    // --auth-protocol an empty value.
    for (const auto& a : c.args) joined += "[" + a + "]";
    SCOPED_TRACE(joined);
    const CommandLine result = parse(c.args, c.env);
    EXPECT_EQ(result.action, CommandLine::Action::kUsageError);
    EXPECT_FALSE(result.error.empty());
    // A message may name the option but must not repeat the secret, since error output often ends
    // up in logs. In rows without the secret this holds anyway.
    EXPECT_EQ(result.error.find(long_secret), std::string::npos);
  }
}

}  // namespace

namespace {

// Covers options that collect values instead of keeping the last one, and an action that works
// without an address.
TEST(CommandLine, MibOptionsAreRepeatableAndTranslateNeedsNoAddress) {
  const CommandLine run = parse({"--mib-dir", "/a", "--mib-file=/b/X-MIB", "--mib-dir=/c", "--names",
                                 "--mib-warnings", "127.0.0.1", "sysName.0"});
  ASSERT_EQ(run.action, CommandLine::Action::kRun) << run.error;
  // The folders keep the order of the command line, whichever of the two forms gave them.
  EXPECT_EQ(run.mib_dirs, (std::vector<std::string>{"/a", "/c"}));
  EXPECT_EQ(run.mib_files, (std::vector<std::string>{"/b/X-MIB"}));
  EXPECT_TRUE(run.names);
  EXPECT_TRUE(run.mib_warnings);
  // The name is stored as typed; the parser does not turn it into numbers.
  EXPECT_EQ(run.settings.oid, u"sysName.0");

  const CommandLine translate = parse({"--mib-file", "/b/X-MIB", "--translate", "ifIndex.3"});
  ASSERT_EQ(translate.action, CommandLine::Action::kTranslate) << translate.error;
  // The argument that would otherwise be the address is taken as a text to translate.
  EXPECT_EQ(translate.translate, (std::vector<std::string>{"ifIndex.3"}));
  // Any number of TEXTs, "-" among them.
  const CommandLine several = parse({"--translate", "sysName.0", "1.3.6.1", "-"});
  ASSERT_EQ(several.action, CommandLine::Action::kTranslate) << several.error;
  // A lone "-" counts as an ordinary argument, not as an option.
  EXPECT_EQ(several.translate, (std::vector<std::string>{"sysName.0", "1.3.6.1", "-"}));
  EXPECT_EQ(translate.mib_files, (std::vector<std::string>{"/b/X-MIB"}));

  // In turn: no text to translate, no value for an option, an unknown option after a valid text,
  // and an empty file name.
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"--translate"}, {"--mib-dir"}, {"--translate", "sysName.0", "--bogus"}, {"--mib-file=", "127.0.0.1"}}) {
    EXPECT_EQ(parse(args).action, CommandLine::Action::kUsageError) << args.front();
  }
}

}  // namespace

namespace {

// Covers saving a walk, serving a saved one and comparing two, then the combinations these refuse.
TEST(CommandLine, SnapshotOptions) {
  CommandLine c = parse({"--save-snmprec", "out.snmprec", "--redact", "192.0.2.1", "system"});
  ASSERT_EQ(c.action, CommandLine::Action::kRun) << c.error;
  EXPECT_EQ(c.save_snmprec, "out.snmprec");
  EXPECT_TRUE(c.redact);
  EXPECT_EQ(c.settings.address, u"192.0.2.1");

  // The file stands in place of the address: what follows is the OID.
  c = parse({"--snapshot", "device.snmprec", "--request", "Get", "sysName.0"});
  ASSERT_EQ(c.action, CommandLine::Action::kRun) << c.error;
  EXPECT_EQ(c.snapshot, "device.snmprec");
  // With --snapshot there is no address, so the first free argument becomes the OID. Were it still
  // read as an address, "sysName.0" would land in this field.
  EXPECT_EQ(c.settings.address, u"");
  EXPECT_EQ(c.settings.oid, u"sysName.0");

  // --compare is a flag that gives the free arguments a new meaning. That is why its files need
  // not follow it directly, as the loop below shows.
  c = parse({"--all-changes", "--moving", "1.3.6.1.2.1.2.2.1.9", "--compare", "a.snmprec", "b.snmprec"});
  ASSERT_EQ(c.action, CommandLine::Action::kCompare) << c.error;
  EXPECT_EQ(c.compare, (std::vector<std::string>{"a.snmprec", "b.snmprec"}));
  EXPECT_TRUE(c.all_changes);
  EXPECT_EQ(c.moving, (std::vector<std::string>{"1.3.6.1.2.1.2.2.1.9"}));
  // The options may come between --compare and its files, in any order.
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"--compare", "--all-changes", "a.snmprec", "b.snmprec"},
           {"--compare", "a.snmprec", "--all-changes", "b.snmprec"},
           {"--compare", "a.snmprec", "b.snmprec", "--all-changes"}}) {
    c = parse(args);
    ASSERT_EQ(c.action, CommandLine::Action::kCompare) << c.error;
    EXPECT_EQ(c.compare, (std::vector<std::string>{"a.snmprec", "b.snmprec"}));
    EXPECT_TRUE(c.all_changes);
  }

  // Too few files and a second --compare with two more get the same message, while a third free
  // argument is reported as an address or OID. With --snapshot, a second free argument is already
  // too many.
  const struct {
    std::vector<std::string> args;
    const char* error;
  } refused[] = {
      {{"--compare", "a.snmprec"}, "--compare needs two files, A and B"},
      {{"--compare", "a", "b", "192.0.2.1"}, "--compare takes no ADDRESS or OID"},
      {{"--compare", "--all-changes", "a"}, "--compare needs two files, A and B"},
      {{"--compare", "a", "b", "--compare", "c", "d"}, "--compare needs two files, A and B"},
      {{"--units", "192.0.2.1"}, "--units goes with --names"},
      {{"--names", "--units", "--table", "192.0.2.1", "ifTable"},
       "--units is for the result lines of a request: not with --listen, --table, --watch or --translate"},
      {{"--redact", "192.0.2.1"}, "--redact needs --save-snmprec"},
      {{"--all-changes", "192.0.2.1"}, "--all-changes and --moving go with --compare"},
      {{"--save-snmprec", "x", "--request", "Get", "192.0.2.1", "1.3"}, "--save-snmprec saves a walk: --request must be Walk"},
      {{"--snapshot", "f", "--snmp-version", "v3"}, "--snapshot serves SNMPv2c: --snmp-version must be v2c"},
      {{"--snapshot", "f", "1.3", "1.4"}, "too many arguments"},
      {{"--port", "1161", "--snapshot", "f"}, "--snapshot serves the file itself: --port does not apply"},
      {{"--snapshot"}, "--snapshot needs a value"},
  };
  for (const auto& r : refused) {
    SCOPED_TRACE(r.error);
    c = parse(r.args);
    EXPECT_EQ(c.action, CommandLine::Action::kUsageError);
    EXPECT_EQ(c.error, r.error);
  }
}

// --send-trap and --send-inform: OID TYPE VALUE before ADDRESS (none at all
// too), the receiver's port 162 unless one is given.
TEST(CommandLine, SendTakesTriplesBeforeTheAddress) {
  // Seven free arguments follow: two triples and then the address. The last one is set apart first
  // and the other six are read in threes. The "--" keeps "-5" from being read as an option.
  const CommandLine trap = parse({"--send-trap", "IF-MIB::linkDown", "--index", "3", "ifAdminStatus.3", "=", "down",
                                  "--", "1.3.6.1.4.1.99999.1.0", "i", "-5", "192.0.2.10"});
  ASSERT_EQ(trap.action, CommandLine::Action::kRun) << trap.error;
  EXPECT_FALSE(trap.send.inform);
  EXPECT_EQ(trap.send.notification, "IF-MIB::linkDown");
  EXPECT_EQ(trap.send.index, "3");
  EXPECT_EQ(trap.settings.address, u"192.0.2.10");
  // Requests go to 161 by default, notifications to 162. The inform below shows that an explicit
  // --port still wins.
  EXPECT_EQ(trap.settings.port, u"162");
  // The objects of a notification are kept in set_arguments alone. With --request Set, the first
  // object is also copied to the OID field.
  EXPECT_TRUE(trap.settings.oid.empty());
  ASSERT_EQ(trap.set_arguments.size(), 2u);
  EXPECT_EQ(trap.set_arguments[0].object, "ifAdminStatus.3");
  EXPECT_EQ(trap.set_arguments[1].value, "-5");

  const CommandLine inform = parse({"--send-inform", "coldStart", "--port", "1162", "--force", "--values-from",
                                    "core-switch", "192.0.2.10"});
  ASSERT_EQ(inform.action, CommandLine::Action::kRun) << inform.error;
  EXPECT_TRUE(inform.send.inform);
  EXPECT_EQ(inform.settings.port, u"1162");
  EXPECT_TRUE(inform.force);
  EXPECT_EQ(inform.send.values_from, "core-switch");
  // A single free argument is the address, so a notification without any objects is valid.
  EXPECT_TRUE(inform.set_arguments.empty());
  // --device takes the place of the address here; the same call without it is the first one
  // refused below.
  EXPECT_EQ(parse({"--device", "nms", "--send-trap", "coldStart"}).action, CommandLine::Action::kRun);

  // In the second row the last argument is taken as the address, which leaves two words where
  // three are needed. The last two rows use options of a notification without sending one.
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"--send-trap", "coldStart"},                                    // no ADDRESS
           {"--send-trap", "coldStart", "sysContact.0", "s", "192.0.2.10"},  // not in threes
           {"--send-trap", "coldStart", "sysContact.0", "S", "x", "192.0.2.10"},
           {"--send-trap", "coldStart", "--send-inform", "linkUp", "192.0.2.10"},
           {"--send-trap", "coldStart", "--request", "Get", "192.0.2.10"},
           {"--send-trap", "coldStart", "--table", "192.0.2.10"},
           {"--send-trap", "coldStart", "--listen"},
           {"--index", "3", "192.0.2.10"},  // without a notification
           {"--agent-address", "192.0.2.1", "192.0.2.10"},
       }) {
    std::string joined;
    for (const auto& a : args) joined += "[" + a + "]";
    // These rows check that there is a message, not its wording, so the arguments are added to the
    // output to tell the rows apart.
    const CommandLine refused = parse(args);
    EXPECT_EQ(refused.action, CommandLine::Action::kUsageError) << joined;
    EXPECT_FALSE(refused.error.empty()) << joined;
  }
}

// --request Set takes OID TYPE VALUE, once or more, after ADDRESS; a value
// that starts with "-" goes after "--".
TEST(CommandLine, SetTakesTriples) {
  // Set is accepted with v1 too. Unlike a notification, it has the address first and the triples
  // after it.
  const CommandLine one = parse({"--request", "Set", "--snmp-version", "v1", "10.0.0.1", "sysContact.0", "s", "ops"});
  ASSERT_EQ(one.action, CommandLine::Action::kRun) << one.error;
  EXPECT_EQ(one.settings.version, u"v1");
  EXPECT_EQ(one.settings.request_type, u"Set");
  // The OID field gets the object of the first triple, although the triple itself is in
  // set_arguments.
  EXPECT_EQ(one.settings.oid, u"sysContact.0");
  ASSERT_EQ(one.set_arguments.size(), 1u);
  EXPECT_EQ(one.set_arguments[0].object, "sysContact.0");
  EXPECT_EQ(one.set_arguments[0].type, "s");
  EXPECT_EQ(one.set_arguments[0].value, "ops");
  EXPECT_FALSE(one.force);

  // The "--" stands between the two triples. It ends the options but not the list of free
  // arguments, so the second triple is still collected.
  const CommandLine two = parse({"--force", "--request=Set", "10.0.0.1", "ifAdminStatus.3", "=", "down", "--",
                                 "1.3.6.1.4.1.99999.1.0", "i", "-5"});
  ASSERT_EQ(two.action, CommandLine::Action::kRun) << two.error;
  EXPECT_TRUE(two.force);
  ASSERT_EQ(two.set_arguments.size(), 2u);
  EXPECT_EQ(two.set_arguments[1].object, "1.3.6.1.4.1.99999.1.0");
  EXPECT_EQ(two.set_arguments[1].value, "-5");

  // The third row has four words after the address: one whole triple and one left over. The type
  // must be exactly one known letter, so both "S" and "ss" are refused.
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"--request", "Set", "10.0.0.1", "sysContact.0"},
           {"--request", "Set", "10.0.0.1", "sysContact.0", "s"},
           {"--request", "Set", "10.0.0.1", "sysContact.0", "s", "a", "sysLocation.0"},
           {"--request", "Set", "10.0.0.1", "sysContact.0", "S", "ops"},  // not a TYPE letter
           {"--request", "Set", "10.0.0.1", "sysContact.0", "ss", "ops"},
           {"--request", "Set", "10.0.0.1", "sysContact.0", "s", "\xC3("},  // not UTF-8
           {"--force", "10.0.0.1", "sysContact.0"},                            // --force goes with Set
           {"--request", "Set", "--snapshot", "walk.snmprec", "sysContact.0", "s", "x"},
       }) {
    std::string joined;
    for (const auto& a : args) joined += "[" + a + "]";
    const CommandLine refused = parse(args);
    EXPECT_EQ(refused.action, CommandLine::Action::kUsageError) << joined;
    EXPECT_FALSE(refused.error.empty()) << joined;
  }
}

// The listening port is a number in its own field, apart from the text port of the request
// settings.
TEST(CommandLine, ListenTakesItsOwnOptions) {
  const CommandLine plain = parse({"--listen"});
  ASSERT_EQ(plain.action, CommandLine::Action::kListen);
  // Without options it listens on the standard trap port on all IPv4 interfaces, with no file of
  // users.
  EXPECT_EQ(plain.listen_port, 162);
  EXPECT_EQ(plain.listen_address, "0.0.0.0");
  EXPECT_EQ(plain.trap_users, "");
  // --listen-port comes before --listen here: whether the option is allowed is decided after the
  // whole line has been read.
  const CommandLine full = parse({"--listen-port=1162", "--listen", "--listen-address", "127.0.0.1", "--trap-users",
                                  "users.txt", "--names", "--mib-dir", "mibs"});
  ASSERT_EQ(full.action, CommandLine::Action::kListen) << full.error;
  EXPECT_EQ(full.listen_port, 1162);
  EXPECT_EQ(full.listen_address, "127.0.0.1");
  EXPECT_EQ(full.trap_users, "users.txt");
  EXPECT_TRUE(full.names);
  EXPECT_EQ(full.mib_dirs, std::vector<std::string>{"mibs"});
  // The highest port there is; the next test refuses 65536.
  EXPECT_EQ(parse({"--listen", "--listen-port", "65535"}).listen_port, 65535);
}

TEST(CommandLine, ListenRefusesWhatDoesNotBelong) {
  // The address must be a bare IPv4 or IPv6 one. A host name, brackets with a port, a transport
  // prefix and an incomplete address are refused by the parser, before any socket is opened.
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"--listen", "127.0.0.1"}, "--listen takes no ADDRESS or OID"},
      {{"--listen", "--table"}, "--listen cannot be combined with --table, --csv or --translate"},
      {{"--listen", "--translate", "sysName"}, "--listen cannot be combined with --table, --csv or --translate"},
      {{"--listen", "--listen-port", "0"}, "--listen-port: not an accepted value"},
      {{"--listen", "--listen-port", "65536"}, "--listen-port: not an accepted value"},
      {{"--listen", "--listen-port", "16x"}, "--listen-port: not an accepted value"},
      {{"--listen", "--listen-address", "localhost"}, "--listen-address: not an IPv4 or IPv6 address"},
      {{"--listen", "--listen-address", "[::1]:162"}, "--listen-address: not an IPv4 or IPv6 address"},
      {{"--listen", "--listen-address", "udp6:::1"}, "--listen-address: not an IPv4 or IPv6 address"},
      {{"--listen", "--listen-address", "10.0.0"}, "--listen-address: not an IPv4 or IPv6 address"},
      {{"--listen", "--trap-users"}, "--trap-users needs a value"},
      {{"--listen-port", "1162", "127.0.0.1"}, "--listen-port, --listen-address, --trap-users and --trap-communities need --listen"},
      {{"--trap-users", "u", "127.0.0.1"}, "--listen-port, --listen-address, --trap-users and --trap-communities need --listen"},
  };
  for (const auto& [args, error] : cases) {
    // The trace shows the last argument, because the first is --listen in most rows.
    SCOPED_TRACE(args.back());
    const CommandLine c = parse(args);
    EXPECT_EQ(c.action, CommandLine::Action::kUsageError);
    EXPECT_EQ(c.error, error);
  }
}

}  // namespace

namespace {

// A file that cannot be opened gives an empty string. The comparisons with the manual then fail,
// since they expect entries.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The lines of the manual page's section `name` (".SH name" up to the next ".SH").
std::vector<std::string> manual_section(const std::string& name) {
  // BROWSER_SOURCE_DIR has to be a string literal set by the build, as it is joined to the path at
  // compile time. The page read is the template in the source tree, so nothing needs to be
  // installed.
  std::istringstream page(read_file(BROWSER_SOURCE_DIR "/packaging/man/snmp-browser-cli.1.in"));
  std::vector<std::string> lines;
  bool inside = false;
  for (std::string line; std::getline(page, line);) {
    // Each .SH line switches the collecting on or off, and the heading itself is not returned. The
    // title must match in full; for an unknown one the result is empty.
    if (line.rfind(".SH ", 0) == 0) inside = line == ".SH " + name;
    else if (inside) lines.push_back(line);
  }
  return lines;
}

// Three places have to agree: the parser's table of exit statuses, the help text and the manual
// page. The group titles of the options are compared in the same way.
TEST(CommandLine, HelpListsTheExitStatusesAndGroupsOfTheManual) {
  const std::string help(cli::usage_text());
  std::vector<int> listed;
  for (const cli::ExitStatus& s : cli::exit_statuses()) {
    listed.push_back(s.code);
    // The space after the number matters: without it, the search for status 1 would also be
    // satisfied by the line for 130.
    EXPECT_NE(help.find("\n  " + std::to_string(s.code) + " "), std::string::npos) << s.code;
  }
  // The order counts too. The sorted list from the manual is compared with this one below, so the
  // table must be in ascending order.
  EXPECT_EQ(listed, (std::vector<int>{0, 1, 2, 3, 64, 130}));

  // The manual: ".TP" then ".B N" for each status.
  std::vector<int> documented;
  const auto status_lines = manual_section("EXIT STATUS");
  // Writing i + 1 < size() keeps the look at the next line in range, and is also right for an
  // empty section, where size() - 1 would wrap round to a huge number.
  for (std::size_t i = 0; i + 1 < status_lines.size(); ++i) {
    // Requiring the pair leaves out bold text elsewhere in the section. From ".B 64", substr(3)
    // gives "64".
    if (status_lines[i] == ".TP" && status_lines[i + 1].rfind(".B ", 0) == 0)
      documented.push_back(std::stoi(status_lines[i + 1].substr(3)));
  }
  // The manual may list the statuses in another order; only the set of numbers has to match.
  std::sort(documented.begin(), documented.end());
  EXPECT_EQ(documented, listed);

  std::vector<std::string> sections;
  for (const std::string& line : manual_section("OPTIONS")) {
    if (line.rfind(".SS ", 0) == 0) sections.push_back(line.substr(4));
  }
  // Same titles in the same order, so moving a group in the manual means moving it in the program
  // as well.
  EXPECT_EQ(cli::help_groups(), sections);
  for (const std::string& title : cli::help_groups()) {
    // A title ends either with a colon and a line end or with a remark in brackets. Both forms
    // require it to start a line.
    EXPECT_TRUE(help.find("\n" + title + ":\n") != std::string::npos ||
                help.find("\n" + title + " (") != std::string::npos)
        << title;
  }
}

// Every option --help lists is one Tab completes, and the other way round.
TEST(CommandLine, CompletionOffersTheOptionsOfTheHelp) {
  const std::string help(cli::usage_text());
  std::set<std::string> in_help;
  std::istringstream lines(help);
  for (std::string line; std::getline(lines, line);) {
    // Option lines start with two spaces and a dash. Continuation lines and group titles do not,
    // so they are passed over.
    if (line.rfind("  -", 0) != 0) continue;
    std::istringstream words(line);
    // Reads the option names at the start of the line and stops at the first word without a dash.
    // A line starting "  -h, --help" gives "-h" and "--help", the comma being cut off.
    for (std::string word; words >> word && word[0] == '-';) {
      if (word.back() == ',') word.pop_back();
      in_help.insert(word);
    }
  }
  const std::string script = cli::completion_script();
  const std::size_t list = script.rfind("compgen -W '--");  // the last: the program's own options
  ASSERT_NE(list, std::string::npos);
  // The 12 is the length of "compgen -W '" up to and including the quote, so the text starts at
  // the first "--" and runs to the closing quote. A change to that phrase in the script needs a
  // new number here.
  std::istringstream offered_words(script.substr(list + 12, script.find('\'', list + 12) - list - 12));
  std::set<std::string> offered;
  for (std::string word; offered_words >> word;) offered.insert(word);
  // Comparing sets finds an option missing on either side, whatever the order.
  EXPECT_EQ(offered, in_help);
  // Two empty sets would also be equal, so a few known options prove that the reading found
  // something.
  EXPECT_TRUE(in_help.count("--snmp-version") && in_help.count("-h") && in_help.count("--compare"));
}

// CLI11 reads the options; the forms the manual describes hold as before.
TEST(CommandLine, ValuesAfterAnEqualsSignOrAsTheNextArgument) {
  // An empty value after "=" is valid for a context, which may be empty. For --port and --mib-dir
  // the table below refuses it.
  const CommandLine empty = parse({"--context=", "10.0.0.1", "1.3.6"});
  ASSERT_EQ(empty.action, CommandLine::Action::kRun) << empty.error;
  EXPECT_EQ(empty.settings.context, u"");  // not the next argument
  EXPECT_EQ(empty.settings.address, u"10.0.0.1");
  // A value that looks like an option is still the value.
  const CommandLine dashed = parse({"--context", "-ctx", "10.0.0.1"});
  ASSERT_EQ(dashed.action, CommandLine::Action::kRun) << dashed.error;
  // The option takes the next argument whatever it looks like, so "-ctx" is not reported as an
  // unknown option.
  EXPECT_EQ(dashed.settings.context, u"-ctx");
  // Given twice, the last one holds.
  EXPECT_EQ(parse({"--port", "1161", "--port=1162", "10.0.0.1"}).settings.port, u"1162");

  // In the two rows with SECRET the message names the option without the text attached to it,
  // since that text may be a password. The last row shows that each value of a repeatable option
  // is checked, not just the first.
  const std::pair<std::vector<std::string>, std::string> refused[] = {
      {{"--table=yes", "10.0.0.1", "ifTable"}, "--table takes no value"},
      {{"--compare=a", "b"}, "--compare takes no value"},
      {{"--port=", "10.0.0.1"}, "--port: not an accepted value"},
      {{"--port", "99999", "10.0.0.1"}, "--port: not an accepted value"},
      {{"--user", std::string(80, 'u'), "10.0.0.1"}, "--user: longer than 79 characters"},
      {{"--timeout"}, "--timeout needs a value"},
      {{"-cSECRET", "10.0.0.1"}, "unknown option -c"},
      {{"--bogus=SECRET", "10.0.0.1"}, "unknown option --bogus"},
      {{"--watch", "0", "10.0.0.1", "1.3"}, "--watch: not an accepted value"},
      {{"--mib-dir", "a", "--mib-dir="}, "--mib-dir: not an accepted value"},
  };
  for (const auto& [args, error] : refused) {
    SCOPED_TRACE(args.front());
    const CommandLine c = parse(args);
    EXPECT_EQ(c.action, CommandLine::Action::kUsageError);
    // The texts are compared in full, so they must not change with the wording of the library that
    // reads the options.
    EXPECT_EQ(c.error, error);
  }
}

}  // namespace
