// The samples of one watched object, kept compactly: a day of one-second
// samples for eight objects fits in a few tens of megabytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "watch/rates.h"

namespace watch {

// One object's sample of one poll.
struct Sample {
  double time = 0;           // seconds since the watch began, monotonic: when the answer arrived
  std::int64_t wall_ms = 0;  // the wall clock at that moment, milliseconds since 1970
  ValueKind kind = ValueKind::none;  // none: a gap
  std::uint64_t number = 0;  // a number kind's value
  std::optional<double> rate;  // per second, for counters when computable
  Note note = Note::none;
  std::string text;  // the value as format_value shows it; for a gap, the reason
};

class Series {
 public:
  // Two days of one-second samples; older ones are let go beyond that.
  static constexpr std::size_t kDefaultCapacity = 2 * 86'400;

  explicit Series(std::size_t capacity = kDefaultCapacity);

  void add(const Sample& sample);
  std::size_t size() const { return times_.size(); }
  bool empty() const { return times_.empty(); }
  // How many of the oldest samples were let go to stay within the capacity.
  std::uint64_t dropped() const { return dropped_; }

  // Sample i, its text included (numbers are formatted anew by format_value).
  Sample at(std::size_t i) const;
  double time(std::size_t i) const { return times_[i]; }
  ValueKind kind(std::size_t i) const { return points_[i].kind; }
  // What a plot shows at i, to a float's precision: a counter's rate,
  // another number's value; NaN for a gap, a text and a counter sample
  // without a rate.
  float plotted(std::size_t i) const { return plotted_[i]; }
  // The first sample at or after time t (size() when none).
  std::size_t lower_bound(double t) const;

 private:
  // The times and the plotted values apart from the rest, so that a plot of
  // many samples reads as little memory as it can.
  struct Point {
    std::int64_t wall_ms;
    std::uint64_t number;
    double rate;           // NaN: none
    std::uint64_t text;    // id in texts_, or kNoText
    ValueKind kind;
    Note note;
  };
  static constexpr std::uint64_t kNoText = ~std::uint64_t{0};

  void trim();

  std::size_t capacity_;
  std::vector<double> times_;
  std::vector<float> plotted_;
  std::vector<Point> points_;
  std::uint64_t dropped_ = 0;
  // Texts of texts and gaps, in the order of their samples; a text equal to
  // the one before is stored once.
  std::deque<std::string> texts_;
  std::uint64_t first_text_ = 0;  // id of texts_.front()
};

}  // namespace watch
