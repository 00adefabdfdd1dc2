// The SNMPv2c workers started by run control, as the window starts them, with
// Stop pressed at chosen moments.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "agents.h"
#include "recording_window.h"
#include "run/controls.h"
#include "run/run_control.h"
#include "v2c_capture.h"

namespace {

using testsupport::narrow;
using testsupport::RecordingWindow;

struct StopCase {
  const char* name;
  const char16_t* request_type;
  int stop_at_hop;  // the hand-over during which Stop is pressed (1: the first); 0: never
  std::size_t lines;  // lines in the panes at the end
  bool totals;
};

TEST(V2cRunControl, StopEndsAWalkAfterTheBlockInFlightOnly) {
  // 8 typed and 32 string objects: four full answers, then the end.
  testsupport::ScriptedAgent agent("normal", 32);
  const StopCase cases[] = {
      {"no stop", u"Walk", 0, 2 + 40 + 3, true},
      {"stop during the second answer's hand-over", u"Walk", 3, 2 + 20, false},
      {"stop before the header hand-over is consumed by it", u"Walk", 1, 2 + 40 + 3, true},
      {"stop during a Get is consumed by its one hand-over", u"Get", 1, 2 + 3, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingWindow window;
    window.set_v2c_form(c.request_type, testsupport::widen(std::to_string(agent.port())));
    window.set_text(run::kOid, c.request_type == std::u16string(u"Get") ? u"1.3.6.1.4.1.99999.1.1.1.0"
                                                                        : u"1.3.6.1.4.1.99999");
    int hops = 0;
    window.set_hop_hook([&] {
      if (++hops == c.stop_at_hop) window.control().request_stop();
    });
    window.control().clear_stop_requested();

    window.control().start_run();
    ASSERT_TRUE(window.wait_idle()) << "the run did not end";

    const auto lines = narrow(window.control().all_lines());
    EXPECT_EQ(lines.size(), c.lines);
    EXPECT_EQ(narrow(window.pane(run::kSelectablePane)), lines);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[1], "Community=p*******");
    EXPECT_EQ(lines.back() == "Total # of Objects  = 41", c.totals) << lines.back();
    EXPECT_FALSE(window.control().stop_requested());
    EXPECT_TRUE(window.visible(run::kStart));
    EXPECT_FALSE(window.visible(run::kStop));
  }
}

}  // namespace
