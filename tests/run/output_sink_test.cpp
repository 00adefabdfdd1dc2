// append_output: cutting blocks into lines, keeping and showing them, and
// reporting a stop request exactly once.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "recording_window.h"
#include "run/controls.h"
#include "run/run_control.h"

namespace {

using testsupport::narrow;
using testsupport::RecordingWindow;

// Feeds blocks straight to append_output on a RecordingWindow, with no run and no worker, then
// compares what the block left in all_lines, in block_lines and in the panes. SetUp clears a
// pending stop, because the answer of append_output depends on it, and notes the size of all_lines
// so that new_lines can return the growth of this test alone.
class OutputSink : public ::testing::Test {
 protected:
  void SetUp() override {
    window_.control().clear_stop_requested();
    before_ = window_.control().all_lines().size();
  }
  void TearDown() override {}

  // The lines all_lines gained during this test.
  std::vector<std::string> new_lines() const {
    // One local copy supplies both begin and end, so the two iterators belong to the same
    // container.
    const auto all = window_.control().all_lines();
    return narrow(std::vector<std::u16string>(all.begin() + static_cast<long>(before_), all.end()));
  }

  RecordingWindow window_;
  std::size_t before_ = 0;
};

TEST_F(OutputSink, CutsAtLineFeedsAndTrimsEachLine) {
  struct Case {
    const char* name;
    std::u16string block;
    std::vector<std::string> lines;
  };
  // The first case, traced: cutting at the line feeds gives "first\r", "  second" and empty text;
  // trimming leaves "first" and "second", and what trims to nothing is dropped.
  const Case cases[] = {
      {"carriage return and indentation", u"first\r\n  second\n\n", {"first", "second"}},
      {"no line feed at all", u"one line", {"one line"}},
      {"text after the last line feed", u"a\nb", {"a", "b"}},
      {"empty block", u"", {}},
      {"blank lines only", u"  \n\n \t \n", {}},
      {"inner white space kept", u"\t Oid = 1.3  Value = x \r\n", {"Oid = 1.3  Value = x"}},
      {"lone carriage return stays inside", u"a\rb\n", {"a\rb"}},
      {"all trimmed characters", u"\v\f x \v\f\r\n", {"x"}},
      {"trailing space of an empty value", u"Oid = 1.3  Value = \n", {"Oid = 1.3  Value ="}},
      {"leading space of the community line", u" Community=p*******\n", {"Community=p*******"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one window whose panes and all_lines keep growing, so the sizes are taken
    // first and the tail behind them is compared.
    const std::size_t selectable_before = window_.pane(run::kSelectablePane).size();
    const std::size_t all_before = window_.control().all_lines().size();
    EXPECT_FALSE(window_.control().append_output(c.block));
    // block_lines is replaced by each call, so it is compared whole and needs no offset.
    EXPECT_EQ(narrow(window_.control().block_lines()), c.lines);
    const auto all = window_.control().all_lines();
    EXPECT_EQ(narrow(std::vector<std::u16string>(all.begin() + static_cast<long>(all_before), all.end())), c.lines);
    const auto pane = window_.pane(run::kSelectablePane);
    EXPECT_EQ(narrow(std::vector<std::u16string>(pane.begin() + static_cast<long>(selectable_before), pane.end())),
              c.lines);
  }
  EXPECT_EQ(window_.pane(run::kSelectablePane), window_.pane(run::kRunningPane));
}

TEST_F(OutputSink, SecondBlockFollowsTheFirstAndTakesTheSelection) {
  EXPECT_FALSE(window_.control().append_output(u"a1\na2\n"));
  EXPECT_EQ(window_.selection(run::kRunningPane), 0);
  EXPECT_FALSE(window_.control().append_output(u"b1\nb2\nb3\n"));
  const std::vector<std::string> both = {"a1", "a2", "b1", "b2", "b3"};
  EXPECT_EQ(narrow(window_.pane(run::kSelectablePane)), both);
  EXPECT_EQ(narrow(window_.pane(run::kRunningPane)), both);
  EXPECT_EQ(new_lines(), both);
  EXPECT_EQ(narrow(window_.control().block_lines()), (std::vector<std::string>{"b1", "b2", "b3"}));
  // The selection goes to the first line of the newest block: a1 and a2 take the indices 0 and 1,
  // so b1 is at 2.
  EXPECT_EQ(window_.selection(run::kRunningPane), 2);
  // A block that keeps no line changes no pane and no selection.
  EXPECT_FALSE(window_.control().append_output(u" \n"));
  EXPECT_TRUE(window_.control().block_lines().empty());
  EXPECT_EQ(window_.pane(run::kRunningPane).size(), 5u);
  EXPECT_EQ(window_.selection(run::kRunningPane), 2);
  // One trip to the window's thread per block.
  EXPECT_EQ(window_.hop_count(), 3);
}

TEST_F(OutputSink, StopIsReportedExactlyOnceAfterTheLinesAreShown) {
  window_.control().request_stop();
  EXPECT_TRUE(window_.control().stop_requested());
  EXPECT_FALSE(window_.enabled(run::kStop));
  EXPECT_FALSE(window_.enabled(run::kStart));
  // The call that reports the stop still keeps and shows its own two lines, and its report uses
  // the request up.
  EXPECT_TRUE(window_.control().append_output(u"x\ny\n"));
  EXPECT_EQ(window_.pane(run::kRunningPane).size(), 2u);
  EXPECT_FALSE(window_.control().stop_requested());
  EXPECT_FALSE(window_.control().append_output(u"z\n"));
  // The answer is formed after the block went to the window: a stop raised
  // while the window shows the block is reported by that same call.
  window_.set_hop_hook([this] { window_.control().request_stop(); });
  EXPECT_TRUE(window_.control().append_output(u"w\n"));
  // Left in place, the hook would raise a new stop during the next call and turn its answer to
  // true.
  window_.set_hop_hook(nullptr);
  EXPECT_FALSE(window_.control().append_output(u"v\n"));
  // A block without lines still reports a pending stop.
  window_.control().request_stop();
  EXPECT_TRUE(window_.control().append_output(u""));
  EXPECT_FALSE(window_.control().append_output(u""));
}

TEST_F(OutputSink, FullPanesLoseTheirCopyOnly) {
  window_.set_pane_additions_fail(true);
  // A pane that takes no more lines is no reason to stop: the answer stays false and all_lines
  // still gains both lines.
  EXPECT_FALSE(window_.control().append_output(u"kept\nas well\n"));
  EXPECT_EQ(new_lines(), (std::vector<std::string>{"kept", "as well"}));
  EXPECT_TRUE(window_.pane(run::kRunningPane).empty());
  // -1 means that no line is selected, as none reached the pane.
  EXPECT_EQ(window_.selection(run::kRunningPane), -1);
}

TEST_F(OutputSink, WindowGoneKeepsTheLinesAndTellsTheWorkerToStop) {
  window_.set_gone(true);
  // Nobody requested a stop here; the missing window alone makes the answer true.
  EXPECT_TRUE(window_.control().append_output(u"late line\n"));
  // Unlike a requested stop, this answer is not used up by being given once, and an empty block
  // gets it as well.
  EXPECT_TRUE(window_.control().append_output(u""));
  EXPECT_EQ(new_lines(), (std::vector<std::string>{"late line"}));
  EXPECT_TRUE(window_.pane(run::kRunningPane).empty());
}

}  // namespace
