/*
 * Checks the command-line window that stands in for a GUI window during a run, and the bulk
 * name/OID translation. Most tests build a window over two streams, add lines to its panes
 * directly, in a waited-for block or in a posted one, and then read the streams back to compare
 * bytes. Streams opened on a device that is always full exercise the failure path, where a write
 * error has to reach the stop callback and, through run control, the worker. The streams and
 * whatever the callbacks capture are declared before the window, so they outlive it.
 */
#include "cli/console_window.h"
#include "cli/names.h"
#include "mib/load.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "run/controls.h"
#include "run/run_control.h"
#include "run/settings.h"
#include "run/testing.h"

namespace {

struct FileCloser {
  // unique_ptr skips its deleter for a null pointer, so a File may hold a failed fopen() and the
  // test can still return through ASSERT_TRUE(out).
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Flushes first so that buffered text counts as written. Reading on to end of file leaves the
// position at the end and lets the stream switch back to writing, so a test can call this between
// two writes and the next text is appended.
std::string contents(std::FILE* f) {
  std::fflush(f);
  std::rewind(f);
  std::string text;
  char buffer[256];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) text.append(buffer, n);
  return text;
}

// No two fields share a value, so a field read from the wrong place shows up in the comparison.
// community_sent is left unset because it is derived when the settings are read.
run::RequestSettings sample_fields() {
  run::RequestSettings s;
  s.address = u"127.0.0.1";
  s.port = u"1161";
  s.version = u"v3";
  s.community = u"public";
  s.context = u"ctx";
  s.auth_protocol = u"SHA1";
  s.auth_user = u"operator";
  s.auth_password = u"auth-pass";
  s.priv_protocol = u"AES128";
  s.priv_password = u"priv-pass";
  s.timeout = u"3";
  s.request_type = u"Get";
  s.oid = u"1.3.6.1.2.1.1.1.0";
  return s;
}

TEST(ConsoleWindow, RunControlReadsTheCommandLineFields) {
  File out(std::tmpfile()), err(std::tmpfile());
  cli::ConsoleWindow window(sample_fields(), out.get(), err.get(), nullptr);
  const run::RequestSettings read = run::read_request_settings(window);
  const run::RequestSettings expected = sample_fields();
  EXPECT_EQ(read.address, expected.address);
  EXPECT_EQ(read.port, expected.port);
  EXPECT_EQ(read.version, expected.version);
  EXPECT_EQ(read.community, expected.community);
  EXPECT_EQ(read.context, expected.context);
  EXPECT_EQ(read.auth_protocol, expected.auth_protocol);
  EXPECT_EQ(read.auth_user, expected.auth_user);
  EXPECT_EQ(read.auth_password, expected.auth_password);
  EXPECT_EQ(read.priv_protocol, expected.priv_protocol);
  EXPECT_EQ(read.priv_password, expected.priv_password);
  EXPECT_EQ(read.timeout, expected.timeout);
  EXPECT_EQ(read.request_type, expected.request_type);
  EXPECT_EQ(read.oid, expected.oid);
  // Derived from two fields: context "ctx" and community "public" are joined with an @. It is
  // compared with a literal because sample_fields() does not fill it.
  EXPECT_EQ(read.community_sent, u"ctx@public");
  EXPECT_EQ(window.read_text(run::kSelectablePane), u"");
}

TEST(ConsoleWindow, PrintsTheSelectablePaneOnlyAsUtf8Lines) {
  File out(std::tmpfile()), err(std::tmpfile());
  cli::ConsoleWindow window(sample_fields(), out.get(), err.get(), nullptr);
  EXPECT_TRUE(window.add_pane_line(run::kSelectablePane, u"first"));
  EXPECT_TRUE(window.add_pane_line(run::kRunningPane, u"first"));
  // Covers three UTF-8 cases: é takes two bytes, the emoji is a surrogate pair that must become
  // one four-byte sequence, and the lone surrogate D800 has no encoding and becomes U+FFFD, the
  // bytes EF BF BD. The full stop ends the hex escape and shows that the text after the bad unit
  // survives.
  EXPECT_TRUE(window.add_pane_line(run::kSelectablePane, u"caf\u00e9 \U0001F600 \xD800."));
  EXPECT_EQ(window.pane_count(run::kSelectablePane), 2);
  EXPECT_EQ(window.pane_count(run::kRunningPane), 1);
  // "first" appears once although both panes received it: the running pane counts its lines but
  // prints none.
  EXPECT_EQ(contents(out.get()), "first\ncaf\xC3\xA9 \xF0\x9F\x98\x80 \xEF\xBF\xBD.\n");
  EXPECT_EQ(contents(err.get()), "");
  EXPECT_TRUE(window.output_ok());
  window.clear_panes();
  EXPECT_EQ(window.pane_count(run::kRunningPane), 0);
}

TEST(ConsoleWindow, InTableModeOnlyTheLinesOfAProblemAreShownOnStandardError) {
  File out(std::tmpfile()), err(std::tmpfile());
  cli::ConsoleWindow window(sample_fields(), out.get(), err.get(), nullptr);
  window.set_table_mode(true);
  // Three of these ten lines are problems. The header and the last line both begin with "SNMP++
  // snmpWalk", so that prefix alone must not decide; "End of MIB Reached" is an ordinary end and
  // stays hidden.
  for (const char16_t* line : {u"Invalid Address or DNS Name, 1.2.3",
                               u"SNMP++ snmpWalk to 127.0.0.1 SNMPV2 Retries=1 Timeout=1000ms",
                               u"Community=p*******",
                               u"securityName= user, securityLevel= 3, securityModel= 3",
                               u"Oid = 1.3.6.1.2.1.2.2.1.1.1  Value = 1",
                               u"Received a reportPdu: SNMPv3: USM: Unknown SecurityName",
                               u"End of MIB Reached",
                               u"Total # of Requests = 2",
                               u"Total # of Objects  = 13",
                               u"SNMP++ snmpWalk Error, SNMP++: SNMP request timed out"}) {
    // One block each, as run control hands them over.
    EXPECT_TRUE(window.on_window_thread([&] { EXPECT_TRUE(window.add_pane_line(run::kSelectablePane, line)); }));
  }
  // A value over two lines, in one block: its second line is no problem.
  EXPECT_TRUE(window.on_window_thread([&] {
    EXPECT_TRUE(window.add_pane_line(run::kSelectablePane, u"Oid = 1.3.6.1.4.1.1.1  Value = 00 01 02"));
    EXPECT_TRUE(window.add_pane_line(run::kSelectablePane, u"03 04                 ....."));
  }));
  // The block after the two-line value is judged afresh, so an error following hidden lines is
  // still shown.
  EXPECT_TRUE(window.on_window_thread(
      [&] { EXPECT_TRUE(window.add_pane_line(run::kSelectablePane, u"SNMP++ snmpWalk Error, again")); }));
  EXPECT_EQ(contents(out.get()), "");
  EXPECT_EQ(contents(err.get()),
            "Invalid Address or DNS Name, 1.2.3\n"
            "Received a reportPdu: SNMPv3: USM: Unknown SecurityName\n"
            "SNMP++ snmpWalk Error, SNMP++: SNMP request timed out\n"
            "SNMP++ snmpWalk Error, again\n");
  // Table text bypasses the pane filter and goes to standard output as given; the caller supplies
  // the newline.
  window.print_text("index  a\n");
  EXPECT_EQ(contents(out.get()), "index  a\n");
  EXPECT_TRUE(window.output_ok());
}

TEST(ConsoleWindow, AFailedWriteIsRemembered) {
  // /dev/full opens normally but refuses data with a "no space" error. A short text would at first
  // only fill the stdio buffer, so output_ok() can turn false after one line only if that line has
  // been pushed out to the device.
  File out(std::fopen("/dev/full", "w")), err(std::tmpfile());
  ASSERT_TRUE(out);
  cli::ConsoleWindow window(sample_fields(), out.get(), err.get(), nullptr);
  EXPECT_TRUE(window.output_ok());
  // The return value does not report the write error; output_ok() does.
  EXPECT_TRUE(window.add_pane_line(run::kSelectablePane, u"first"));
  EXPECT_FALSE(window.output_ok());
  EXPECT_EQ(window.pane_count(run::kSelectablePane), 1);  // the pane keeps counting
}

TEST(ConsoleWindow, ABlockCarriedOverIsWrittenWholeWhenItsGroupEnds) {
  File out(std::tmpfile()), err(std::tmpfile());
  cli::ConsoleWindow window(sample_fields(), out.get(), err.get(), nullptr);
  EXPECT_TRUE(window.on_window_thread([&] {
    EXPECT_TRUE(window.add_pane_line(run::kSelectablePane, u"first"));
    EXPECT_TRUE(window.add_pane_line(run::kRunningPane, u"first"));
    EXPECT_TRUE(window.add_pane_line(run::kSelectablePane, u"caf\u00e9"));
    EXPECT_EQ(window.pane_count(run::kSelectablePane), 2);
    // contents() flushes before it reads, so text merely waiting in the stdio buffer would be
    // caught here too.
    EXPECT_EQ(contents(out.get()), "");  // nothing is written before the block is whole
  }));
  EXPECT_EQ(contents(out.get()), "first\ncaf\xC3\xA9\n");
  EXPECT_TRUE(window.on_window_thread([&] { EXPECT_TRUE(window.add_pane_line(run::kSelectablePane, u"next")); }));
  EXPECT_EQ(contents(out.get()), "first\ncaf\xC3\xA9\nnext\n");
  EXPECT_TRUE(window.output_ok());
}

TEST(ConsoleWindow, EveryBlockThatCannotBeWrittenAsksForAStop) {
  File out(std::fopen("/dev/full", "w")), err(std::tmpfile());
  ASSERT_TRUE(out);
  int stops = 0;
  cli::ConsoleWindow window(sample_fields(), out.get(), err.get(), nullptr, [&] { ++stops; });
  EXPECT_TRUE(window.on_window_thread([&] { (void)window.add_pane_line(run::kSelectablePane, u"header"); }));
  EXPECT_FALSE(window.output_ok());
  EXPECT_EQ(stops, 1);
  EXPECT_TRUE(window.on_window_thread([] {}));  // a block without lines prints nothing
  EXPECT_EQ(stops, 1);
  // The stop request is not a one-time signal: each block that fails to print raises the count
  // again, here from 1 to 2.
  EXPECT_TRUE(window.on_window_thread([&] { (void)window.add_pane_line(run::kSelectablePane, u"line"); }));
  EXPECT_EQ(stops, 2);
  EXPECT_EQ(window.pane_count(run::kSelectablePane), 2);
}

// Blocks are written by a thread of their own while the worker goes on; a
// group the worker waits for runs after every block posted before it.
TEST(ConsoleWindow, PostedBlocksAreWrittenInOrderBeforeAWaitingGroup) {
  File out(std::tmpfile()), err(std::tmpfile());
  std::string expected;
  {
    cli::ConsoleWindow window(sample_fields(), out.get(), err.get(), nullptr);
    window.write_apart(true);
    for (int i = 0; i < 200; ++i) {
      // The letters run from A to Z and start over, so i = 0 gives "line A" and i = 27 gives "line
      // B". Neighbouring lines always differ, and a swapped pair breaks the comparison.
      const std::u16string line = u"line " + std::u16string(1, static_cast<char16_t>(u'A' + i % 26));
      expected += "line " + std::string(1, static_cast<char>('A' + i % 26)) + "\n";
      // The line is captured by value because the block may run after this loop pass has ended and
      // its string is gone.
      EXPECT_TRUE(window.post_to_window_thread([&window, line] { (void)window.add_pane_line(run::kSelectablePane, line); }));
    }
    int seen = 0;
    // Capturing seen by reference is fine here, since the call returns only after the group has
    // run.
    EXPECT_TRUE(window.on_window_thread([&] { seen = window.pane_count(run::kSelectablePane); }));
    EXPECT_EQ(seen, 200);
    EXPECT_TRUE(window.post_to_window_thread([&window] { (void)window.add_pane_line(run::kSelectablePane, u"last"); }));
    expected += "last\n";
  }  // the window writes what still waits before it goes
  EXPECT_EQ(contents(out.get()), expected);
}

TEST(ConsoleWindow, ABlockWrittenApartThatCannotBeWrittenAsksForAStop) {
  File out(std::fopen("/dev/full", "w")), err(std::tmpfile());
  ASSERT_TRUE(out);
  // Atomic because the callback can run on the writing thread while the test reads the count on
  // its own.
  std::atomic<int> stops = 0;
  cli::ConsoleWindow window(sample_fields(), out.get(), err.get(), nullptr, [&] { ++stops; });
  window.write_apart(true);
  EXPECT_TRUE(window.post_to_window_thread([&] { (void)window.add_pane_line(run::kSelectablePane, u"line"); }));
  // An empty group serves as a barrier: without it, output_ok() and stops could be read before the
  // posted block was tried.
  EXPECT_TRUE(window.on_window_thread([] {}));  // after the block
  EXPECT_FALSE(window.output_ok());
  EXPECT_EQ(stops, 1);
  // Nothing more is taken once the output failed: the worker is told to stop.
  EXPECT_FALSE(window.post_to_window_thread([] {}));
}

// A walk-like worker: a header whose answer it ignores, then blocks until one
// answers that the run is to stop (at most 100, so a broken test ends).
std::vector<bool> g_answers;
// The worker table takes a plain function, which cannot capture, so the answers go into a
// namespace-scope vector. The test clears it before the run and reads it only after the finish
// callback has fulfilled the promise. finish_run must be reached on both ways out of the loop, or
// the test waits until its time limit.
void walk_like(std::string, std::string, std::string, std::string, std::string, ops::AppendOutput append_output,
               ops::FinishRun finish_run, std::u16string) {
  g_answers.push_back(append_output(u"header\n"));
  for (int i = 0; i < 100; ++i) {
    g_answers.push_back(append_output(u"line 1\nline 2\n"));
    if (g_answers.back()) break;
  }
  finish_run(u"");
}

TEST(ConsoleWindow, OutputThatCannotBeWrittenEndsTheRunAsStopWould) {
  File out(std::fopen("/dev/full", "w")), err(std::tmpfile());
  ASSERT_TRUE(out);
  run::RequestSettings fields = sample_fields();
  fields.version = u"v2c";
  fields.request_type = u"Walk";
  run::WorkerTable table = run::default_worker_table();
  table.walk = &walk_like;
  g_answers.clear();
  std::promise<void> finished;
  // The window needs its stop callback before run control exists, and run control needs the
  // window. The pointer breaks that circle: it starts null, the callback checks it, and it must be
  // set before start_run() or a stop request would be lost.
  std::atomic<run::RunControl*> stopper{nullptr};
  cli::ConsoleWindow window(fields, out.get(), err.get(), [&] { finished.set_value(); }, [&] {
    if (run::RunControl* c = stopper.load()) c->request_stop();
  });
  run::RunControl control(window);
  stopper.store(&control);
  control.set_worker_table_for_testing(table);
  run::RunOptions options;
  options.pause_before_worker = false;
  // Makes run control keep no lines, which is why all_lines() is empty at the end even though
  // blocks were appended.
  options.keep_lines = false;
  control.start_run(options);
  // The time limit turns a run that never ends into a failure instead of a hang.
  ASSERT_EQ(finished.get_future().wait_for(std::chrono::minutes(2)), std::future_status::ready);
  EXPECT_EQ(window.warnings(), 0);
  EXPECT_FALSE(window.output_ok());
  // The header's stop goes unheeded, as any stop would; the first block's ends the run.
  EXPECT_EQ(g_answers, (std::vector<bool>{true, true}));
  EXPECT_TRUE(control.all_lines().empty());
}

TEST(ConsoleWindow, EnablingTheInputsEndsOnlyARunThatWasNotRefused) {
  File out(std::tmpfile()), err(std::tmpfile());
  int finished = 0;
  cli::ConsoleWindow accepted(sample_fields(), out.get(), err.get(), [&] { ++finished; });
  accepted.disable_inputs();
  EXPECT_TRUE(accepted.on_window_thread([&] { accepted.enable_inputs(); }));
  EXPECT_EQ(finished, 1);

  // Both windows share one counter, so it staying at 1 shows that enabling the inputs after a
  // warning did not call the finish callback.
  cli::ConsoleWindow refused(sample_fields(), out.get(), err.get(), [&] { ++finished; });
  refused.warn(u"IP address is not valid!");
  refused.warn(u"Missed OID value!");
  refused.enable_inputs();
  EXPECT_EQ(finished, 1);
  EXPECT_EQ(refused.warnings(), 2);
  EXPECT_EQ(contents(err.get()), "IP address is not valid!\nMissed OID value!\n");
  EXPECT_EQ(contents(out.get()), "");
}

}  // namespace

namespace {

// --translate TEXT...: one answer line each, in order; "-" reads standard input.
TEST(Translate, EveryTextInOrderAndStandardInput) {
  const auto store = mib::builtin();
  std::FILE* in = std::tmpfile();
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  ASSERT_TRUE(in && out && err);
  std::fputs("ifDescr.3\r\n\n  1.3.6.1.2.1.4.34.1.3.1.4.127.0.0.1 \nnoSuchName\n", in);
  std::rewind(in);
  const int status = cli::translate_all(
      *store, {"sysName.0", "-", "SNMP-VIEW-BASED-ACM-MIB::vacmGroupName.3.\"test-user\"", "iso.3.6.1.2.1.1.5.0"}, in,
      out, err);
  // Reads a stream and closes it, so it may be called once per file; that is why only in is closed
  // at the end.
  const auto text_of = [](std::FILE* f) {
    std::rewind(f);
    std::string s;
    for (int c = std::fgetc(f); c != EOF; c = std::fgetc(f)) s.push_back(static_cast<char>(c));
    std::fclose(f);
    return s;
  };
  // One unknown name is enough for status 2, yet the texts after it are still answered.
  EXPECT_EQ(status, 2);
  EXPECT_EQ(text_of(out),
            "1.3.6.1.2.1.1.5.0\n"
            "1.3.6.1.2.1.2.2.1.2.3\n"
            "IP-MIB::ipAddressIfIndex.ipv4.\"127.0.0.1\"\n"
            "1.3.6.1.6.3.16.1.2.1.3.3.9.116.101.115.116.45.117.115.101.114\n"
            "1.3.6.1.2.1.1.5.0\n");
  EXPECT_EQ(text_of(err), "snmp-browser-cli: unknown OID or object name: noSuchName\n");
  std::fclose(in);
}

}  // namespace
