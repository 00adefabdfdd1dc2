/*
 * Supplies the two clocks a sender of notifications needs: the engine's identity with its boots
 * and start, and the process's uptime. The engine comes from a state file that is advanced on each
 * call, so start_local_engine() belongs once at the start of a run, while uptime() reads /proc
 * afresh and keeps nothing.
 */
#include "trapsend/engine.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#include "notify/engine_state.h"

namespace trapsend {

std::string local_engine_path() { return notify::state_file_path("sender-engine"); }

ops::LocalEngine start_local_engine(std::string& warning) {
  const notify::EngineState state = notify::advance_engine_state(local_engine_path(), warning, "sender");
  ops::LocalEngine engine;
  engine.engine_id = state.engine_id;
  engine.boots = state.boots;
  // A steady clock, so that setting the system's time does not move the engine time.
  engine.started = std::chrono::steady_clock::now();
  return engine;
}

std::uint32_t uptime() {
  // The process's start in clock ticks after boot (/proc/self/stat, field 22,
  // after the parenthesised name), and the seconds since boot (/proc/uptime).
  std::ifstream stat("/proc/self/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  // The last parenthesis, because the process name may itself hold spaces and parentheses.
  const auto close = text.rfind(')');
  std::ifstream up("/proc/uptime");
  double since_boot = 0;
  const long ticks = ::sysconf(_SC_CLK_TCK);
  if (close == std::string::npos || !(up >> since_boot) || ticks <= 0) return 0;
  std::istringstream fields(text.substr(close + 1));
  std::string field;
  unsigned long long start = 0;
  for (int i = 3; i <= 22 && fields >> field; ++i) {
    if (i == 22) start = std::strtoull(field.c_str(), nullptr, 10);
  }
  const double seconds = since_boot - static_cast<double>(start) / static_cast<double>(ticks);
  // Up 1000.5 s with a start at tick 90000 and 100 ticks a second gives 100.5 s, so 10050. The
  // clamp keeps the cast in range: after some 497 days the value stays at its maximum.
  return static_cast<std::uint32_t>(std::clamp(seconds * 100.0, 0.0, 4294967295.0));
}

}  // namespace trapsend
