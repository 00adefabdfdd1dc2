// The watch window's plot with a day of one-second samples for eight objects
// (8 x 86,400 points, a few gaps among them), drawn offscreen at 1200 x 700:
// a frame after a new sample of each object came in (every sample is gone
// through again, decimated to the pixels drawn), a frame as the mouse moves
// (the decimated columns are kept), and the last five minutes only. A frame
// should stay well under 16 ms.
//
//   <build>/bench/window_watch_plot_bench
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "watch/plot_widget.h"
#include "watch/watch_window.h"
#include "window_bench_main.h"

namespace {

constexpr int kSeries = 8;
constexpr int kPoints = 86'400;

std::uint64_t g_random = 12345;
std::vector<std::uint64_t> g_counters(kSeries);

// The next sample of series s: counters (even s) with rates that swing over
// the day, gauges (odd s); now and then a gap.
watch::Sample next_sample(int s, int i) {
  g_random = g_random * 6364136223846793005u + 1442695040888963407u;
  watch::Sample sample;
  sample.time = i + static_cast<double>(g_random >> 54) / 10240.0;  // up to 0.1 s of jitter
  sample.wall_ms = 1797415201250 + static_cast<std::int64_t>(sample.time * 1000);
  if (i % 9000 == 4500) {
    sample.text = "SNMP++: SNMP request timed out (-5)";
    return sample;
  }
  const double rate = 1e6 * (s + 1) * (1.5 + std::sin(i / 3600.0 + s)) + static_cast<double>(g_random >> 44);
  std::uint64_t& counter = g_counters[static_cast<std::size_t>(s)];
  counter += static_cast<std::uint64_t>(rate);
  sample.kind = s % 2 == 0 ? watch::ValueKind::counter64 : watch::ValueKind::gauge32;
  sample.number = s % 2 == 0 ? counter : static_cast<std::uint64_t>(rate) & 0xFFFFFFFFu;
  if (s % 2 == 0 && i > 0) sample.rate = rate;
  return sample;
}

int g_next = 0;

std::vector<std::unique_ptr<watch::Series>>& day() {
  static std::vector<std::unique_ptr<watch::Series>> series = [] {
    std::vector<std::unique_ptr<watch::Series>> all;
    for (int s = 0; s < kSeries; ++s) all.push_back(std::make_unique<watch::Series>());
    for (g_next = 0; g_next < kPoints; ++g_next) {
      for (int s = 0; s < kSeries; ++s) all[static_cast<std::size_t>(s)]->add(next_sample(s, g_next));
    }
    return all;
  }();
  return series;
}

app::PlotWidget& plot() {
  static app::PlotWidget* widget = [] {
    auto* w = new app::PlotWidget;
    std::vector<app::PlotLine> lines;
    for (int s = 0; s < kSeries; ++s) {
      lines.push_back({day()[static_cast<std::size_t>(s)].get(), QStringLiteral("ifHCInOctets.%1").arg(s + 1),
                       app::line_color(static_cast<std::size_t>(s)), 8, QStringLiteral("bits/s")});
    }
    w->set_lines(std::move(lines));
    w->resize(1200, 700);
    w->show();
    return w;
  }();
  return *widget;
}

void draw(QImage& image, std::optional<int> hover) {
  QPainter painter(&image);
  plot().draw(painter, image.rect(), hover);
  painter.end();
  benchmark::DoNotOptimize(image.constBits());
}

// As when watching: each frame follows a new sample of every object.
void BM_FrameAfterNewSamples(benchmark::State& state) {
  plot().set_span(0);
  QImage image(plot().size(), QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    for (int s = 0; s < kSeries; ++s) day()[static_cast<std::size_t>(s)]->add(next_sample(s, g_next));
    ++g_next;
    draw(image, std::nullopt);
  }
  state.counters["points"] = static_cast<double>(kSeries * day()[0]->size());
}

// The mouse moving over the plot: the values under it change, the samples do not.
void BM_FrameAsTheMouseMoves(benchmark::State& state) {
  plot().set_span(0);
  QImage image(plot().size(), QImage::Format_ARGB32_Premultiplied);
  int x = 100;
  for (auto _ : state) {
    draw(image, x);
    x = x >= 1100 ? 100 : x + 7;
  }
}

void BM_FrameLastFiveMinutes(benchmark::State& state) {
  plot().set_span(300);
  QImage image(plot().size(), QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    for (int s = 0; s < kSeries; ++s) day()[static_cast<std::size_t>(s)]->add(next_sample(s, g_next));
    ++g_next;
    draw(image, std::nullopt);
  }
  plot().set_span(0);
}

BENCHMARK(BM_FrameAfterNewSamples)->Unit(benchmark::kMillisecond)->Iterations(100);
BENCHMARK(BM_FrameAsTheMouseMoves)->Unit(benchmark::kMillisecond)->Iterations(100);
BENCHMARK(BM_FrameLastFiveMinutes)->Unit(benchmark::kMillisecond)->Iterations(100);

}  // namespace

int main(int argc, char** argv) {
  windowbench::offscreen_by_default();
  QApplication application(argc, argv);
  windowbench::run_benchmarks(argc, argv, [] {
    (void)plot();
    if (const char* path = std::getenv("WATCH_PLOT_IMAGE")) plot().image().save(QString::fromLocal8Bit(path));
  });
}
