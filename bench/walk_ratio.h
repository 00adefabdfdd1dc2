// Our walk against another tool's walk of the same agent, alternated: the
// medians of their wall times and the ratio of ours to theirs (below 1.0: ours
// is faster) as a benchmark's counters. Medians, because an agent now and then
// refills its caches in the middle of a walk, whoever is walking then.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <vector>

namespace benchwalk {

// A walk; answers the number of lines it gave.
using Walk = std::size_t (*)();

inline double seconds_of(Walk walk, std::size_t& lines) {
  const auto start = std::chrono::steady_clock::now();
  lines = walk();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

inline double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// One of ours and one of theirs per iteration; counters ours_ms, theirs_ms,
// ratio, our_lines and their_lines.
inline void walk_ratio(benchmark::State& state, Walk ours_walk, Walk theirs_walk) {
  std::vector<double> ours;
  std::vector<double> theirs;
  std::size_t our_lines = 0;
  std::size_t their_lines = 0;
  for (auto _ : state) {
    ours.push_back(seconds_of(ours_walk, our_lines));
    theirs.push_back(seconds_of(theirs_walk, their_lines));
  }
  state.counters["ours_ms"] = median(ours) * 1000;
  state.counters["theirs_ms"] = median(theirs) * 1000;
  state.counters["ratio"] = median(theirs) > 0 ? median(ours) / median(theirs) : 0;
  state.counters["our_lines"] = static_cast<double>(our_lines);
  state.counters["their_lines"] = static_cast<double>(their_lines);
}

}  // namespace benchwalk
