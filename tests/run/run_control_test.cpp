// start_run, request_stop and finish_run driven by test workers on real,
// detached threads.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>
#include <string>
#include <vector>

#include "agents.h"
#include "ops/widen.h"
#include "recording_window.h"
#include "ops/outcome.h"
#include "run/controls.h"
#include "run/run_control.h"
#include "run/testing.h"

namespace {

using namespace std::chrono_literals;
using testsupport::narrow;
using testsupport::RecordingWindow;

// What the test workers saw.
struct Seen {
  // Stays empty until a worker starts, which is how the tests of refused settings prove that none
  // did.
  std::string worker;
  std::vector<std::string> args;  // the UTF-8 arguments, in order
  std::u16string masked;
  // Taken before the worker's first hand-over, so it shows what start_run left in all_lines.
  std::vector<std::u16string> all_lines_at_start;
  bool window_running = false;  // Start hidden, Stop shown and enabled when the worker began
  std::vector<bool> answers;    // what append_output answered
};
// Guards g_seen, which workers write on their own threads while the test reads it. g_blocks has no
// lock: change it only while no run is active.
std::mutex g_seen_mutex;
Seen g_seen;

// The blocks the "talking" workers hand over.
std::vector<std::u16string> g_blocks = {u"header\n", u"b1\nb2\n"};

// The window whose run control runs the test workers.
std::atomic<RecordingWindow*> g_window{nullptr};

// Runs on the worker's thread as its first step, so the window state it records is the one
// start_run set up, before any output. g_window must already point to the window under test, as it
// is dereferenced unchecked.
void note_start(const char* name, std::vector<std::string> args, const std::u16string& masked) {
  RecordingWindow* w = g_window.load();
  std::lock_guard<std::mutex> lock(g_seen_mutex);
  // Starting from an empty record drops the answers of an earlier run, so answers belongs to this
  // run alone.
  g_seen = Seen{};
  g_seen.worker = name;
  g_seen.args = std::move(args);
  g_seen.masked = masked;
  g_seen.all_lines_at_start = w->control().all_lines();
  g_seen.window_running = !w->visible(run::kStart) && !w->enabled(run::kStart) && w->visible(run::kStop) &&
                          w->control().run_active() && w->visible(run::kRunningPane) && !w->visible(run::kSelectablePane);
}

// Hands over every block whatever the answers are. A worker told to stop at its first block still
// delivers the second, which lets a test see that the next answer is false again.
void talk(ops::AppendOutput append_output) {
  for (const auto& block : g_blocks) {
    const bool answer = append_output(block);
    // Locked after append_output has returned, so the mutex is not held while the window takes the
    // block.
    std::lock_guard<std::mutex> lock(g_seen_mutex);
    g_seen.answers.push_back(answer);
  }
}

// Id makes a separate function for each slot of the table, so the recorded name tells which slot
// start_run picked. The SNMPv1 workers use the same signature and are the instances 4 to 6.
template <int Id>
void v2c_worker(std::string a, std::string p, std::string c, std::string t, std::string o,
                ops::AppendOutput append_output, ops::FinishRun finish_run, std::u16string masked) {
  // Indexed by Id, so the order must match the instances listed in kTestTable.
  static constexpr const char* kNames[] = {"get", "get_next", "get_bulk", "walk", "get_v1", "get_next_v1", "walk_v1"};
  note_start(kNames[Id], {a, p, c, t, o}, masked);
  talk(append_output);
  // Comes last, after everything is recorded, because a test reads the record once the run has
  // ended. The empty text decides no outcome, and such a run counts as failed.
  finish_run(u"");
}

// The SNMPv3 signature has five more texts behind the mask. They are recorded after the common
// five, so the indices 0 to 4 mean the same for both kinds of worker.
template <int Id>
void v3_worker(std::string a, std::string p, std::string c, std::string t, std::string o,
               ops::AppendOutput append_output, ops::FinishRun finish_run, std::u16string masked,
               std::string ap, std::string u, std::string apw, std::string pp, std::string ppw) {
  static constexpr const char* kNames[] = {"get_v3", "get_next_v3", "get_bulk_v3", "walk_v3"};
  note_start(kNames[Id], {a, p, c, t, o, ap, u, apw, pp, ppw}, masked);
  talk(append_output);
  finish_run(u"");
}

// Filled by position: Get, GetNext, GetBulk and Walk for v2c, the same four for v3, then Get,
// GetNext and Walk for v1, which has no GetBulk. A swapped entry would show up as a wrong worker
// name.
const run::WorkerTable kTestTable{&v2c_worker<0>, &v2c_worker<1>, &v2c_worker<2>, &v2c_worker<3>,
                                  &v3_worker<0>,  &v3_worker<1>,  &v3_worker<2>,  &v3_worker<3>,
                                  &v2c_worker<4>, &v2c_worker<5>, &v2c_worker<6>};

// Returns a copy made under the lock, so the caller can compare its fields without holding the
// mutex.
Seen seen() {
  std::lock_guard<std::mutex> lock(g_seen_mutex);
  return g_seen;
}

// Runs start_run with the recording workers in place of the real ones. SetUp publishes the window,
// installs the table and fills in a valid v2c form; a test then changes single settings, starts a
// run, waits until the window is idle, and compares the record of the worker with the state and
// call log of the window.
class RunControl : public ::testing::Test {
 protected:
  void SetUp() override {
    // Must precede any run, since the workers find the window through this pointer.
    g_window.store(&window_);
    window_.control().clear_stop_requested();
    window_.control().set_worker_table_for_testing(kTestTable);
    g_blocks = {u"header\n", u"b1\nb2\n"};
    {
      std::lock_guard<std::mutex> lock(g_seen_mutex);
      g_seen = Seen{};
    }
    window_.set_v2c_form();
  }
  void TearDown() override {
    // Waiting comes first: a worker may still use the window, so the pointer is cleared and the
    // table put back after the run is over.
    EXPECT_TRUE(window_.wait_idle());
    g_window.store(nullptr);
    window_.control().reset_worker_table_for_testing();
    window_.control().set_thread_creation_fails_for_testing(false);
  }

  // Starts a run and waits for its end.
  void run_once() {
    window_.control().start_run();
    // A failed ASSERT leaves this helper and not the test that called it, so the checks behind
    // run_once still execute after a timeout.
    ASSERT_TRUE(window_.wait_idle()) << "the run did not end";
  }

  // The state that every ended run must leave, however it ended: Start and the inputs usable, Stop
  // hidden and disabled, and the selectable pane in place of the running one. Call it after the
  // wait, not during a run.
  void expect_idle() {
    EXPECT_FALSE(window_.control().run_active());
    EXPECT_TRUE(window_.visible(run::kStart));
    EXPECT_TRUE(window_.enabled(run::kStart));
    EXPECT_FALSE(window_.visible(run::kStop));
    EXPECT_FALSE(window_.enabled(run::kStop));
    EXPECT_TRUE(window_.inputs_enabled());
    EXPECT_TRUE(window_.visible(run::kSelectablePane));
    EXPECT_FALSE(window_.visible(run::kRunningPane));
    EXPECT_TRUE(window_.scrolled_to_bottom(run::kSelectablePane));
  }

  RecordingWindow window_;
};

// What start_run does before it judges the settings, so accepted and refused runs both begin with
// it. The inputs are disabled before they are read. In these entries 1045 is the selectable pane
// and 1059 the running one.
const std::vector<std::string> kStartLog = {
    "disable_inputs",  "set_visible 1045 0", "set_visible 1059 1", "set_visible 1032 0", "read_text 1001",
    "read_text 1003",  "read_text 1006",     "read_text 1007",     "read_text 1015",     "read_text 1017",
    "read_text 1057",  "read_text 1047",     "read_text 1048",     "read_text 1010",     "read_text 1049",
    "read_text 1013",  "read_text 1014"};
// Stop (1061) goes before Start (1060) comes back, and the selectable pane is scrolled to its end
// before it is shown. The running pane is hidden last.
const std::vector<std::string> kFinishLog = {
    "set_enabled 1061 0", "set_visible 1061 0", "set_enabled 1060 1",      "set_visible 1060 1",
    "repaint",            "enable_inputs",      "scroll_pane_to_bottom 1045", "set_visible 1045 1",
    "set_visible 1059 0"};

// Takes a by value and extends that copy, so the shared log constants stay unchanged.
std::vector<std::string> concat(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST_F(RunControl, AcceptedRunGoesIdleRunningIdleWithEveryLineInBothPanes) {
  (void)window_.control().append_output(u"from an earlier run\n");
  // Drops the entries made by the earlier append, so that the comparison at the end begins with
  // start_run.
  window_.clear_log();
  run_once();

  const Seen s = seen();
  EXPECT_EQ(s.worker, "get");
  EXPECT_TRUE(s.window_running);
  // The earlier line is already gone when the worker begins, not just when the run ends.
  EXPECT_TRUE(s.all_lines_at_start.empty());
  const std::vector<std::string> lines = {"header", "b1", "b2"};
  EXPECT_EQ(narrow(window_.pane(run::kSelectablePane)), lines);
  EXPECT_EQ(narrow(window_.pane(run::kRunningPane)), lines);
  EXPECT_EQ(narrow(window_.control().all_lines()), lines);
  EXPECT_EQ(window_.selection(run::kRunningPane), 1);
  expect_idle();

  const std::vector<std::string> accepted = {"set_enabled 1060 0", "set_visible 1060 0", "set_enabled 1061 1",
                                             "set_visible 1061 1", "repaint", "clear_panes",
                                             "select_pane_line 1059 0", "select_pane_line 1059 1"};
  // The whole log is compared, so an added, missing or reordered call to the window fails here.
  EXPECT_EQ(window_.log(), concat(concat(kStartLog, accepted), kFinishLog));
}

TEST_F(RunControl, ARunThatKeepsNoLinesShowsThemAllAndLeavesAllLinesEmpty) {
  run_once();  // the window's run keeps its lines
  // These three lines give the next run something to empty; without them an empty all_lines at its
  // end would prove little.
  EXPECT_EQ(window_.control().all_lines().size(), 3u);
  window_.clear_log();
  run::RunOptions options;
  options.pause_before_worker = false;
  options.keep_lines = false;
  window_.control().start_run(options);
  ASSERT_TRUE(window_.wait_idle()) << "the run did not end";

  // all_lines is emptied at the start even by a run that will not keep its own lines.
  EXPECT_TRUE(seen().all_lines_at_start.empty());
  const std::vector<std::string> lines = {"header", "b1", "b2"};
  EXPECT_EQ(narrow(window_.pane(run::kSelectablePane)), lines);
  EXPECT_EQ(narrow(window_.pane(run::kRunningPane)), lines);
  EXPECT_TRUE(window_.control().all_lines().empty());
  // Not keeping lines does not look like a stop to the worker: both blocks are answered with
  // false.
  EXPECT_EQ(seen().answers, (std::vector<bool>{false, false}));
  expect_idle();
  // Everything the window sees is as in the window's own run.
  const std::vector<std::string> accepted = {"set_enabled 1060 0", "set_visible 1060 0", "set_enabled 1061 1",
                                             "set_visible 1061 1", "repaint", "clear_panes",
                                             "select_pane_line 1059 0", "select_pane_line 1059 1"};
  EXPECT_EQ(window_.log(), concat(concat(kStartLog, accepted), kFinishLog));

  run_once();  // and the next window's run keeps them again
  EXPECT_EQ(narrow(window_.control().all_lines()), lines);
}

TEST_F(RunControl, RefusedSettingsWarnReenableAndStartNothing) {
  (void)window_.control().append_output(u"kept line\n");
  const auto lines_before = window_.control().all_lines();
  // Two settings are wrong at once, to show that the check does not end at the first: one start
  // gives both warnings, the address before the OID.
  window_.set_text(run::kAddress, u"10.0.0");
  window_.set_text(run::kOid, u"");
  window_.clear_log();

  window_.control().start_run();

  // No button entry and no clear_panes follow the warnings, so a refused start costs the user no
  // output.
  EXPECT_EQ(window_.log(),
            concat(kStartLog, {"warn IP address is not valid!", "warn Missed OID value!", "enable_inputs"}));
  EXPECT_FALSE(window_.control().run_active());
  EXPECT_TRUE(window_.visible(run::kStart));
  EXPECT_TRUE(window_.enabled(run::kStart));
  EXPECT_FALSE(window_.visible(run::kStop));
  EXPECT_TRUE(window_.inputs_enabled());
  // The start sequence had already switched to the running pane, and without a run there is no
  // finish sequence to switch back.
  EXPECT_TRUE(window_.visible(run::kRunningPane));
  EXPECT_FALSE(window_.visible(run::kSelectablePane));
  EXPECT_EQ(narrow(window_.pane(run::kRunningPane)), (std::vector<std::string>{"kept line"}));
  EXPECT_EQ(window_.control().all_lines(), lines_before);
  EXPECT_EQ(window_.hop_count(), 1);  // only the append above: no worker ran
  EXPECT_TRUE(seen().worker.empty());
}

TEST_F(RunControl, VersionAndRequestTypePickTheWorkerAndItsArguments) {
  struct Case {
    const char16_t* version;
    const char16_t* type;
    const char* worker;
    std::size_t utf8_args;
  };
  // "V2C" in capitals is deliberate: the version is matched with its exact case, so this text is
  // not v2c and goes to the v3 worker.
  const Case cases[] = {
      {u"v2c", u"Get", "get", 5},           {u"v2c", u"GetNext", "get_next", 5},
      {u"v2c", u"GetBulk", "get_bulk", 5},  {u"v2c", u"Walk", "walk", 5},
      {u"v3", u"Get", "get_v3", 10},        {u"v3", u"GetNext", "get_next_v3", 10},
      {u"v3", u"GetBulk", "get_bulk_v3", 10}, {u"V2C", u"Walk", "walk_v3", 10},
      {u"v1", u"Get", "get_v1", 5},         {u"v1", u"GetNext", "get_next_v1", 5},
      {u"v1", u"Walk", "walk_v1", 5},
  };
  // Set for all the cases, though the v1 and v2c workers receive none of it: their records stay at
  // five arguments.
  window_.set_text(run::kAuthUser, u"admin");
  window_.set_text(run::kAuthPassword, u"secret-pass");
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.worker));
    window_.set_text(run::kVersion, c.version);
    window_.set_text(run::kRequestType, c.type);
    run_once();
    const Seen s = seen();
    EXPECT_EQ(s.worker, c.worker);
    // Fatal, because the lines below index into args and begin() + 5 needs at least five entries.
    ASSERT_EQ(s.args.size(), c.utf8_args);
    EXPECT_EQ(s.args[0], "127.0.0.1");
    EXPECT_EQ(s.args[1], "161");
    // An SNMPv3 worker sends no community: its third argument is the context.
    EXPECT_EQ(s.args[2], c.utf8_args == 10 ? "" : "public");
    EXPECT_EQ(s.args[3], "1");
    EXPECT_EQ(s.args[4], "1.3.6.1.2.1.1.1.0");
    // The mask still comes from "public" for the v3 workers, although they are not given the
    // community.
    EXPECT_EQ(s.masked, u"p*******");
    if (c.utf8_args == 10) {
      EXPECT_EQ(std::vector<std::string>(s.args.begin() + 5, s.args.end()),
                (std::vector<std::string>{"MD5", "admin", "secret-pass", "None", ""}));
    }
  }
}

TEST_F(RunControl, ContextLeadsCommunityAndMaskAsUtf8) {
  window_.set_text(run::kContext, u"\u00e9ctx");
  window_.set_text(run::kCommunity, u"pub\u20ac");
  run_once();
  const Seen s = seen();
  ASSERT_EQ(s.args.size(), 5u);
  // Context and community are joined by "@". The literal is split behind \xa9 because a hex escape
  // takes every hex digit that follows, and the c of "ctx" would be one.
  EXPECT_EQ(s.args[2], "\xc3\xa9" "ctx@pub\xe2\x82\xac");
  // The mask keeps the first character of the joined text and puts seven asterisks behind it,
  // whatever the length, so it does not tell how long the text is.
  EXPECT_EQ(s.masked, u"\u00e9*******");
}

TEST_F(RunControl, SnmpV3WorkersGetTheContextAloneAndTheSameMask) {
  window_.set_text(run::kVersion, u"v3");
  window_.set_text(run::kRequestType, u"GetBulk");
  window_.set_text(run::kAuthUser, u"admin");
  window_.set_text(run::kAuthPassword, u"secret-pass");
  // The context has an "@" of its own, which must arrive unchanged: the v3 worker gets "ctx@vlan"
  // behind the first letter, with no community added.
  window_.set_text(run::kContext, u"\u00e9ctx@vlan");
  window_.set_text(run::kCommunity, u"pub\u20ac");
  run_once();
  const Seen s = seen();
  ASSERT_EQ(s.args.size(), 10u);
  EXPECT_EQ(s.args[2], "\xc3\xa9" "ctx@vlan");
  EXPECT_EQ(s.masked, u"\u00e9*******");
}

TEST_F(RunControl, WorkersGetTheOidInPlainDottedForm) {
  const std::pair<std::u16string, std::string> cases[] = {
      {u".1.3.6.1.2.1.1.5.0", "1.3.6.1.2.1.1.5.0"},
      {u"1.3.06.1", "1.3.6.1"},
  };
  for (const auto& [typed, sent] : cases) {
    // The leading dot is dropped, and each number is written without leading zeros, so 06 arrives
    // as 6.
    window_.set_text(run::kOid, typed);
    run_once();
    const Seen s = seen();
    ASSERT_EQ(s.args.size(), 5u);
    EXPECT_EQ(s.args[4], sent);
  }
  // A walk from the start keeps its empty text.
  window_.set_text(run::kRequestType, u"Walk");
  // Empty text is accepted for Walk, while the same text with Get is refused as a missing OID.
  window_.set_text(run::kOid, u"");
  run_once();
  EXPECT_EQ(seen().args.at(4), "");
}

TEST_F(RunControl, MistypedOidIsRefusedAndNoWorkerStarts) {
  // Three kinds of mistake: a letter, an empty part between two dots, and 4294967296, which is one
  // more than the largest 32-bit part, 4294967295.
  for (const char16_t* oid : {u"1.3.6.1.2.1.x", u"1.3..6.1", u"1.3.6.1.4294967296"}) {
    window_.set_text(run::kOid, oid);
    window_.clear_log();
    window_.control().start_run();
    EXPECT_EQ(window_.log(), concat(kStartLog, {"warn OID value is not valid!", "enable_inputs"}));
    EXPECT_FALSE(window_.control().run_active());
  }
  // Checked once behind the loop: a worker started by any of the three texts would have left its
  // name.
  EXPECT_TRUE(seen().worker.empty());
}

TEST_F(RunControl, NewRunEmptiesAllLinesButClearDoesNot) {
  run_once();
  // Empties the panes but not all_lines, which still holds the three lines of the first run.
  window_.clear_panes();  // the Clear button
  EXPECT_EQ(window_.control().all_lines().size(), 3u);
  // The first run has ended, so no worker reads g_blocks while it is replaced.
  g_blocks = {u"second run\n"};
  run_once();
  EXPECT_TRUE(seen().all_lines_at_start.empty());
  EXPECT_EQ(narrow(window_.control().all_lines()), (std::vector<std::string>{"second run"}));
}

TEST_F(RunControl, StopLeftOverFromEarlierRunIsReportedByTheNextRunsFirstCall) {
  run_once();
  // No worker is left to take this request, and start_run does not clear it, so it waits for the
  // next run.
  window_.control().request_stop();  // after the worker's last append_output
  EXPECT_TRUE(window_.control().stop_requested());
  run_once();
  // The first block reports the stop and uses it up, so the second is answered with false. The
  // test worker ignores both answers and delivers everything.
  EXPECT_EQ(seen().answers, (std::vector<bool>{true, false}));
}

// A worker that hands over three lines, then empty blocks until it is told to
// stop (the bound only keeps a broken test from spinning for ever).
void until_stopped(std::string, std::string, std::string, std::string, std::string, ops::AppendOutput append_output,
                   ops::FinishRun finish_run, std::u16string) {
  for (long i = 0; i < 100'000'000L; ++i) {
    // The values 0, 1 and 2 of i give three kept lines. The empty blocks after them add nothing
    // but still ask for the answer, which is how the loop learns of a stop.
    if (append_output(i < 3 ? u"line\n" : u"")) break;
  }
  finish_run(u"");
}

TEST_F(RunControl, StopGreysBothButtonsAndTheWorkerEndsTheRun) {
  run::WorkerTable table = kTestTable;
  // Replaces the Get slot in a copy of the table; the form asks for Get, so this worker is the one
  // that runs.
  table.get = &until_stopped;
  window_.control().set_worker_table_for_testing(table);
  // Stop is pressed between two of the worker's hand-overs, as the window's
  // thread would take it; the state is read before the worker can go on.
  int hops = 0;
  bool stopping = false;
  window_.set_hop_hook([&] {
    // Hops 1 to 3 carry the lines, 4 and 5 are empty blocks. The stop is raised inside hop 5, so
    // the same append_output reports it and the worker goes straight on to finish_run, hop 6.
    if (++hops != 5) return;
    window_.control().request_stop();
    stopping = !window_.enabled(run::kStart) && !window_.visible(run::kStart) && !window_.enabled(run::kStop) &&
               window_.visible(run::kStop);
  });
  window_.control().start_run();
  ASSERT_TRUE(window_.wait_idle());
  EXPECT_TRUE(stopping);
  EXPECT_EQ(hops, 6);  // the hand-over that reported the stop, then finish_run
  EXPECT_EQ(window_.control().all_lines().size(), 3u);
  // The worker's last append_output took the request, so nothing is left over for a later run.
  EXPECT_FALSE(window_.control().stop_requested());
  expect_idle();
}

// Workers that fail in the ways a worker should not.
void throws_before_finish(std::string, std::string, std::string, std::string, std::string,
                          ops::AppendOutput append_output, ops::FinishRun, std::u16string) {
  (void)append_output(u"before\n");
  // The text of the exception ends up in the output: it follows "The run ended with an internal
  // error: " as a line of its own.
  throw std::runtime_error("broken worker");
}
void throws_after_finish(std::string, std::string, std::string, std::string, std::string,
                         ops::AppendOutput append_output, ops::FinishRun finish_run, std::u16string) {
  (void)append_output(u"before\n");
  finish_run(u"");
  // An int is no std::exception, so it has no message to show. The run has already ended by then,
  // and no line is added for it.
  throw 42;
}
// Returns without ending its run, which start_run's thread must then do in its place, without
// adding a line.
void never_finishes(std::string, std::string, std::string, std::string, std::string,
                    ops::AppendOutput append_output, ops::FinishRun, std::u16string) {
  (void)append_output(u"before\n");
}

TEST_F(RunControl, AbnormalEndsStillReturnTheWindowToIdle) {
  struct Case {
    const char* name;
    ops::V2cWorker worker;
    const char16_t* type;
    bool thread_fails;
    std::vector<std::string> lines;
  };
  // The "Set" case installs a worker too, but its line "before" is not expected, which proves that
  // no worker ran. The lines of the last case are left empty because its message is checked by its
  // beginning.
  const Case cases[] = {
      {"worker throws", &throws_before_finish, u"Get", false,
       {"before", "The run ended with an internal error: broken worker"}},
      {"worker throws after finish_run", &throws_after_finish, u"Get", false, {"before"}},
      {"worker returns without finish_run", &never_finishes, u"Get", false, {"before"}},
      {"unknown request type", &never_finishes, u"Set", false,
       {"Unknown request type \"Set\": no request was sent."}},
      {"no thread", &never_finishes, u"Get", true, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    run::WorkerTable table = kTestTable;
    table.get = c.worker;
    window_.control().set_worker_table_for_testing(table);
    window_.control().set_thread_creation_fails_for_testing(c.thread_fails);
    window_.set_text(run::kRequestType, c.type);
    run_once();
    auto lines = narrow(window_.control().all_lines());
    if (c.thread_fails) {
      ASSERT_EQ(lines.size(), 1u);
      // rfind with position 0 matches at the start alone, so this asks for a prefix. The rest of
      // the message is the reason for the failure and is not fixed here.
      EXPECT_EQ(lines[0].rfind("Could not start the request: ", 0), 0u) << lines[0];
    } else {
      EXPECT_EQ(lines, c.lines);
    }
    EXPECT_EQ(narrow(window_.pane(run::kSelectablePane)), lines);
    expect_idle();
  }
}

TEST_F(RunControl, WindowClosedDuringRunStillEndsIt) {
  run::WorkerTable table = kTestTable;
  table.get = &until_stopped;
  window_.control().set_worker_table_for_testing(table);
  window_.control().start_run();
  // All three lines must be shown before the window goes. A window gone earlier would end the
  // worker at its next hand-over, and all_lines would hold fewer than three.
  ASSERT_TRUE(window_.wait_until([&] { return window_.pane(run::kRunningPane).size() >= 3; }, 60s));
  window_.set_gone(true);
  // No stop is requested: the worker ends because append_output answers true for a missing window,
  // and the run must still reach idle without one.
  ASSERT_TRUE(window_.wait_idle());
  EXPECT_EQ(window_.control().all_lines().size(), 3u);
}

// SNMPv1 has no GetBulk: Start refuses it, as it refuses any setting, and
// nothing is sent.
TEST_F(RunControl, GetBulkOverV1IsRefused) {
  window_.set_text(run::kVersion, u"v1");
  // The worker table has no slot for this pair, so the refusal has to come before a worker is
  // picked.
  window_.set_text(run::kRequestType, u"GetBulk");
  window_.clear_log();
  window_.control().start_run();
  EXPECT_EQ(window_.log(), concat(kStartLog, {"warn GetBulk does not exist in SNMPv1!", "enable_inputs"}));
  EXPECT_FALSE(window_.control().run_active());
  EXPECT_TRUE(seen().worker.empty());
}

// Reading the values a Set will change goes through Start's states, quietly:
// the panes, the kept lines and the pane in view stay as they were.
TEST_F(RunControl, ValueReadLeavesThePanesAlone) {
  (void)window_.control().append_output(u"kept line\n");
  window_.set_text(run::kPort, ops::widen(std::to_string(testsupport::free_udp_port())));  // nobody answers
  window_.clear_log();
  // Stays empty until the callback runs, which tells a read that never reported from one that
  // reported a failure.
  std::optional<ops::ReadResult> result;
  ASSERT_TRUE(window_.control().start_value_read({snmp::Oid("1.3.6.1.2.1.1.4.0")}, [&](ops::ReadResult r) { result = std::move(r); }));
  // The result arrives through the callback during the read, so it is looked at after the window
  // is idle again.
  ASSERT_TRUE(window_.wait_idle());
  ASSERT_TRUE(result);
  // A timeout is still delivered as a result: answered is false, and problem carries the text for
  // the user.
  EXPECT_FALSE(result->answered);
  EXPECT_EQ(narrow(result->problem), "SNMP++ Get Error, SNMP++: SNMP request timed out (-5)\n");
  // Looks for the ids of the two panes, 1045 and 1059, so hiding, showing, scrolling or selecting
  // in either one would be caught.
  for (const std::string& entry : window_.log()) {
    EXPECT_EQ(entry.find("1045"), std::string::npos) << entry;
    EXPECT_EQ(entry.find("1059"), std::string::npos) << entry;
    EXPECT_EQ(entry.find("clear_panes"), std::string::npos) << entry;
  }
  EXPECT_EQ(narrow(window_.control().all_lines()), (std::vector<std::string>{"kept line"}));
  EXPECT_FALSE(window_.control().run_active());

  // Refused settings: the warning, and no read.
  result.reset();
  window_.set_text(run::kAddress, u"10.0.0");
  // A refusal shows in the return value alone; the callback is not called, so the caller must not
  // wait for it.
  EXPECT_FALSE(window_.control().start_value_read({snmp::Oid("1.3.6.1.2.1.1.4.0")}, [&](ops::ReadResult r) { result = std::move(r); }));
  EXPECT_FALSE(result);
  EXPECT_FALSE(window_.control().run_active());
}

}  // namespace

namespace {

void answers(std::string, std::string, std::string, std::string, std::string, ops::AppendOutput append_output,
             ops::FinishRun finish_run, std::u16string) {
  (void)append_output(u"line\n");
  // A test worker tells its outcome to finish_run (run/testing.h).
  finish_run(u"answered");
}

TEST_F(RunControl, TheRunsOutcomeIsWhatItsWorkerDecided) {
  const struct {
    const char* name;
    ops::V2cWorker worker;
    ops::RunOutcome outcome;
  } cases[] = {
      {"answered", &answers, ops::RunOutcome::answered},
      {"nothing decided", &v2c_worker<0>, ops::RunOutcome::failed},
      {"an internal error", &throws_before_finish, ops::RunOutcome::failed},
      // What a worker decided does not carry over to the next run of its thread.
      {"nothing decided after an answer", &never_finishes, ops::RunOutcome::failed},
  };
  // The order of the cases matters: "nothing decided" runs right after "answered" on the same
  // window, so an outcome that was not reset would show up there as answered.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    run::WorkerTable table = kTestTable;
    table.get = c.worker;
    window_.control().set_worker_table_for_testing(table);
    window_.set_text(run::kRequestType, u"Get");
    run_once();
    EXPECT_EQ(window_.control().last_run_outcome(), c.outcome);
  }
}

// A window that notes when it is deleted.
class NotedWindow : public RecordingWindow {
 public:
  // Keeps a reference to a flag owned by the caller, since the flag is read when the window no
  // longer exists. It must outlive the window.
  explicit NotedWindow(std::atomic<bool>& deleted) : deleted_(deleted) {}
  ~NotedWindow() override {
    // Called here, while this class is still whole, and before the flag is set: once the base
    // destructor runs, virtual calls no longer reach this class. A set flag therefore means that
    // the control had ended first.
    end_control();
    deleted_.store(true);
  }

 private:
  std::atomic<bool>& deleted_;
};

// A window goes with its run control, which stops the run on its way and
// waits for its thread: no worker outlives the window it reports to.
TEST_F(RunControl, AWindowThatGoesEndsItsRunAndItsThreadFirst) {
  // Declared before the window that refers to it, so it is destroyed after it even if an ASSERT
  // leaves the test early.
  std::atomic<bool> deleted{false};
  auto busy = std::make_unique<NotedWindow>(deleted);
  NotedWindow& window = *busy;
  g_window.store(&window);
  window.set_v2c_form();
  run::WorkerTable table = kTestTable;
  table.get = &until_stopped;
  window.control().set_worker_table_for_testing(table);
  window.set_text(run::kRequestType, u"Get");
  window.control().start_run();
  // Three shown lines prove that the worker is in its loop of empty blocks, so the window is
  // deleted in the middle of a run.
  ASSERT_TRUE(window.wait_until([&] { return window.pane(run::kRunningPane).size() >= 3; }, 60s));
  // Nothing asked the worker to stop before this point. The delete has to do that itself and
  // return once the thread is done; window refers to nothing afterwards.
  busy.reset();
  EXPECT_TRUE(deleted.load());
  // The global pointer still held the deleted window, so it goes back to the one of the fixture.
  g_window.store(&window_);
}

}  // namespace
