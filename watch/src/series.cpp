/*
 * Keeps the latest samples of one object for plotting and lookup. add() splits a sample over
 * times_, plotted_ and points_, which share one index and must grow and shrink together; at()
 * joins the parts again. Texts live apart in texts_, numbered from the start of the series, and
 * trim() lets go of old samples and then of texts no longer needed.
 */
#include "watch/series.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "watch/format.h"

namespace watch {

Series::Series(std::size_t capacity) : capacity_(std::max<std::size_t>(capacity, 1)) {}

void Series::add(const Sample& sample) {
  Point p{};
  p.wall_ms = sample.wall_ms;
  p.number = sample.number;
  // NaN stands for a missing rate; at() turns it back into an empty one.
  p.rate = sample.rate ? *sample.rate : std::numeric_limits<double>::quiet_NaN();
  p.kind = sample.kind;
  p.note = sample.note;
  p.text = kNoText;
  if (!is_number(sample.kind)) {
    // Consecutive equal texts share one entry; a text that returns after a different one is stored
    // again.
    if (texts_.empty() || texts_.back() != sample.text) texts_.push_back(sample.text);
    // A running number, not an index: with first_text_ 5 and three texts stored, the newest is 7.
    // It stays valid when older texts are popped, and at() subtracts first_text_.
    p.text = first_text_ + texts_.size() - 1;
  }
  float plotted = std::numeric_limits<float>::quiet_NaN();
  if (is_counter(sample.kind)) {
    if (sample.rate) plotted = static_cast<float>(*sample.rate);
  } else if (is_number(sample.kind)) {
    plotted = static_cast<float>(number_value(sample.kind, sample.number));
  }
  times_.push_back(sample.time);
  plotted_.push_back(plotted);
  points_.push_back(p);
  trim();
}

// With capacity 800, the series grows to 900; sample 901 drops 101 and leaves 800.
void Series::trim() {
  // Let go of an eighth of the capacity at a time, so that adding stays cheap.
  if (times_.size() <= capacity_ + capacity_ / 8) return;
  const std::size_t drop = times_.size() - capacity_;
  points_.erase(points_.begin(), points_.begin() + static_cast<std::ptrdiff_t>(drop));
  times_.erase(times_.begin(), times_.begin() + static_cast<std::ptrdiff_t>(drop));
  plotted_.erase(plotted_.begin(), plotted_.begin() + static_cast<std::ptrdiff_t>(drop));
  dropped_ += drop;
  // Texts are stored in the order of their samples: the first kept sample
  // with a text holds the oldest one still needed.
  std::uint64_t keep_from = first_text_ + texts_.size();
  for (const Point& p : points_) {
    if (p.text != kNoText) {
      keep_from = p.text;
      break;
    }
  }
  while (first_text_ < keep_from && !texts_.empty()) {
    texts_.pop_front();
    ++first_text_;
  }
}

Sample Series::at(std::size_t i) const {
  const Point& p = points_[i];
  Sample s;
  s.time = times_[i];
  s.wall_ms = p.wall_ms;
  s.kind = p.kind;
  s.number = p.number;
  if (!std::isnan(p.rate)) s.rate = p.rate;
  s.note = p.note;
  if (p.text != kNoText) {
    s.text = texts_[p.text - first_text_];
  } else {
    s.text = format_value(number_binding(p.kind, p.number));
  }
  return s;
}

// The index of the first sample at or after t, or the sample count if there is none. The times
// must be ascending.
std::size_t Series::lower_bound(double t) const {
  return static_cast<std::size_t>(std::lower_bound(times_.begin(), times_.end(), t) - times_.begin());
}

}  // namespace watch
